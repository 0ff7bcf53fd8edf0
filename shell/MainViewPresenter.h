#pragma once
// Builds the three panels of the main window (Options, Load, About, in that order) with their
// presenters, puts them in the slider and shows the Load panel; keeps the header's title in
// step with the panel shown.
//
// The panels are children of the host panel and die with it; each holds its own presenter,
// which holds the service it works with (the configuration, the loader). So the services live
// exactly as long as the panels that use them.

#include "shell/MainViewPresenterIntf.h"

#include <memory>

struct TEdition;
class IMainViewInterface;
class QWidget;
class TSlider;
class TdlgAbout;
class TdlgLoading;
class TdlgOptions;

class TMainViewPresenter : public IMainViewPresenterInterface {
public:
    // Takes the configuration and the loader from the model (ModelDM), which must exist, and
    // makes the Load and About panels that `edition` (not kept) describes.
    TMainViewPresenter(QWidget *panel, IMainViewInterface *view, const TEdition &edition);
    ~TMainViewPresenter() override;

    void MoveToLeft() override;
    void MoveToRight() override;

    TSlider &Slider() const { return *FSlider; }
    TdlgOptions *OptionsView() const { return FOptionsView; }
    TdlgLoading *LoadingView() const { return FLoadingView; }
    TdlgAbout *AboutView() const { return FAboutView; }

private:
    void SliderChange(TSlider *sender);
    // The caption of the panel at `index`, empty where there is none.
    QString CaptionAt(int index) const;

    IMainViewInterface *const View;
    QWidget *const Panel;
    const std::unique_ptr<TSlider> FSlider;
    TdlgOptions *FOptionsView = nullptr;   // owned by Panel
    TdlgLoading *FLoadingView = nullptr;   // owned by Panel
    TdlgAbout *FAboutView = nullptr;       // owned by Panel
};
