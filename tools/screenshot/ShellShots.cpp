#include "ShellShots.h"

#include "Edition.h"
#include "Edition2013.h"
#include "KorvexEdition.h"
#include "Main.h"
#include "MainViewPresenter.h"
#include "ModelU.h"
#include "Slider.h"

#include <QCoreApplication>
#include <QDir>

namespace {

constexpr int OptionsPanel = 0;
constexpr int LoadPanel = 1;
constexpr int AboutPanel = 2;

// The model comes first and goes last, as in the program; its settings file is one that does
// not exist, so the window shows the defaults whatever the current folder holds.
struct TModelHolder {
    explicit TModelHolder(const TEdition &edition)
        : Model(std::make_unique<TModelDM>(
              QDir::temp().filePath(QStringLiteral("korvex-screenshot-no-such-folder/") + edition.ConfigurationFile),
              edition.CreateProgrammator))
    {
    }

    std::unique_ptr<TModelDM> Model;
};

class TStagedMainWindow : private TModelHolder, public TdlgMain {
public:
    explicit TStagedMainWindow(const TEdition &edition) : TModelHolder(edition), TdlgMain(edition) {}

    // Brings in the panel at index with the arrows, as a user would, and lets the slide end.
    void ShowPanel(int index)
    {
        TMainViewPresenter &presenter = Presenter();
        while (presenter.Slider().ItemIndex() != index) {
            if (presenter.Slider().ItemIndex() > index)
                presenter.MoveToRight();
            else
                presenter.MoveToLeft();
            while (presenter.Slider().Sliding())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
};

TShot MainWindowShowing(const QString &fileName, const std::function<TEdition()> &edition, int panel)
{
    return {fileName, [edition, panel] {
                auto window = std::make_unique<TStagedMainWindow>(edition());
                window->ShowPanel(panel);
                return std::unique_ptr<QWidget>(std::move(window));
            }};
}

} // namespace

TShotList ShellShots()
{
    return {
        MainWindowShowing(QStringLiteral("main-1-load.png"), KorvexEdition, LoadPanel),
        MainWindowShowing(QStringLiteral("main-2-options.png"), KorvexEdition, OptionsPanel),
        MainWindowShowing(QStringLiteral("main-3-about.png"), KorvexEdition, AboutPanel),
        MainWindowShowing(QStringLiteral("korvex2013-1-load.png"), Edition2013, LoadPanel),
        MainWindowShowing(QStringLiteral("korvex2013-3-about.png"), Edition2013, AboutPanel),
    };
}
