#include "ShellShots.h"

#include "Main.h"
#include "MainViewPresenter.h"
#include "ModelU.h"
#include "Slider.h"

#include <QCoreApplication>
#include <QDir>

namespace {

// The model comes first and goes last, as in the program; its settings file is one that does
// not exist, so the window shows the defaults whatever the current folder holds.
struct TModelHolder {
    std::unique_ptr<TModelDM> Model = std::make_unique<TModelDM>(
        QDir::temp().filePath(QStringLiteral("korvex-screenshot-no-such-folder/Config.xml")));
};

class TStagedMainWindow : private TModelHolder, public TdlgMain {
public:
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

std::unique_ptr<QWidget> MainWindowShowing(int panel)
{
    auto window = std::make_unique<TStagedMainWindow>();
    window->ShowPanel(panel);
    return window;
}

} // namespace

TShotList ShellShots()
{
    return {
        {QStringLiteral("main-1-load.png"), [] { return MainWindowShowing(1); }},
        {QStringLiteral("main-2-options.png"), [] { return MainWindowShowing(0); }},
        {QStringLiteral("main-3-about.png"), [] { return MainWindowShowing(2); }},
    };
}
