/*
 * Wires each panel to its presenter and service, then lets the slider drive the window. An arrow
 * click becomes a slider move to a neighbouring index, and the slider's change callback passes the
 * new title and the neighbours' captions to the view. The slider's item index is the only record
 * of which panel is shown.
 */
#include "shell/MainViewPresenter.h"

#include "devicelink/Loader.h"
#include "editions/Edition.h"
#include "loading/Loading.h"
#include "loading/LoadingViewPresenter.h"
#include "platform/widgets/AccessibleRoles.h"
#include "shell/AboutU.h"
#include "shell/MainViewIntf.h"
#include "shell/ModelU.h"
#include "shell/OptionsU.h"
#include "shell/OptionsUPresenter.h"
#include "shell/Slider.h"
#include "storage/ConfigurationU.h"

#include <QWidget>

#include <initializer_list>

namespace {

// Counts from 0 in the order the constructor adds the forms, so reordering them changes what this
// selects.
constexpr int LoadPanel = 1;

} // namespace

TMainViewPresenter::TMainViewPresenter(QWidget *panel, IMainViewInterface *view, const TEdition &edition)
    : View(view), Panel(panel), FSlider(std::make_unique<TSlider>())
{
    FOptionsView = new TdlgOptions(Panel);
    // The model gives up its reference here: a second take yields null, which the Options
    // presenter would dereference at once.
    auto options = std::make_shared<TOptionsUPresenter>(FOptionsView, ModelDM->TakeConfiguration());
    FOptionsView->SetPresenter(options);

    FLoadingView = edition.CreateLoadingPanel(Panel);
    auto loading = std::make_shared<TLoadingViewPresenter>(FLoadingView, ModelDM->TakeLoader(), edition.Link);
    FLoadingView->SetPresenter(loading);
    // The Options panel tells a pick of another port that the held one stays open. Both
    // presenters live exactly as long as the window's panels.
    options->HeldPort = [presenter = loading.get()] { return presenter->HeldPortNumber(); };

    FAboutView = edition.CreateAboutPanel(Panel);

    FSlider->Width = Panel->width();
    FSlider->Height = Panel->height();
    for (QWidget *form : std::initializer_list<QWidget *>{FOptionsView, FLoadingView, FAboutView}) {
        form->hide();   // a panel appears when the slider brings it in
        ShowAsPanel(form, form->windowTitle());
        FSlider->AddForm(form);
    }
    // Connected before the first selection, so that a change reported by SetItemIndex already
    // reaches the view.
    FSlider->OnChange = [this](TSlider *sender) { SliderChange(sender); };
    FSlider->SetItemIndex(LoadPanel);
}

TMainViewPresenter::~TMainViewPresenter() = default;

// Later panels have higher indexes: from Load (1) this asks for About (2).
void TMainViewPresenter::MoveToLeft() { FSlider->MoveToLeft(FSlider->ItemIndex() + 1); }

void TMainViewPresenter::MoveToRight() { FSlider->MoveToRight(FSlider->ItemIndex() - 1); }

void TMainViewPresenter::SliderChange(TSlider *sender)
{
    View->SetFormCaption(sender->Current()->windowTitle());
    View->PanelArrived(sender->Current(), CaptionAt(sender->ItemIndex() - 1), CaptionAt(sender->ItemIndex() + 1));
}

QString TMainViewPresenter::CaptionAt(int index) const
{
    // Must keep the slider's order, as `index` is a slider position. From Options (0) the previous
    // index is -1, from About (2) the next is 3; both give an empty caption.
    const QWidget *panels[] = {FOptionsView, FLoadingView, FAboutView};
    return index >= 0 && index < int(std::size(panels)) ? panels[index]->windowTitle() : QString();
}
