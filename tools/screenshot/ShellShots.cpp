#include "tools/screenshot/ShellShots.h"

#include "editions/Edition.h"
#include "editions/Korvex/KorvexEdition.h"
#include "editions/Korvex2013/Edition2013.h"
#include "shell/Main.h"
#include "shell/MainViewPresenter.h"
#include "shell/ModelU.h"
#include "shell/OptionsU.h"
#include "shell/Slider.h"

#include <QCoreApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListView>

namespace {

constexpr int OptionsPanel = 0;
constexpr int LoadPanel = 1;
constexpr int AboutPanel = 2;

// The model comes first and goes last, as in the program; its settings file is one that does
// not exist, so the window shows the defaults whatever the current folder holds.
struct TModelHolder {
    explicit TModelHolder(const TEdition &edition)
        : Model(std::make_unique<TModelDM>(
              QDir::temp().filePath(QStringLiteral("korvex-screenshot-no-such-folder/") + edition.Link.ConfigurationFile),
              edition.Link.CreateProgrammator))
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

// The Options panel with its list open, three ports marked as leading to a device: a serial
// port this user may not open, a simulator's terminal and a USB adapter. The list is drawn in
// place of its pop-up, which is a window of its own and not part of the panel's picture.
TShot OptionsListWithPresentPorts()
{
    return {QStringLiteral("options-present-ports.png"), [] {
                auto window = std::make_unique<TStagedMainWindow>(KorvexEdition());
                window->ShowPanel(OptionsPanel);
                TdlgOptions *options = window->Presenter().OptionsView();
                options->SetPresenter(nullptr);   // shows the ports below, not this machine's
                options->MarkPresentPorts(
                    {{.Number = 1,
                      .Description = QStringLiteral("16550A serial port, /dev/ttyS0"),
                      .Refusal = QStringLiteral("this user may not open the device; join its group dialout with "
                                                "`sudo usermod -aG dialout $USER`, then log in again")},
                     {.Number = 3,
                      .Description = QStringLiteral("pseudo-terminal /dev/pts/3 (a simulated module)"),
                      .Refusal = {}},
                     {.Number = 5,
                      .Description = QStringLiteral("FTDI FT232R USB UART (USB 0403:6001), /dev/ttyUSB0"),
                      .Refusal = {}}});
                options->SetPortIndex(2);
                options->SetPortDescription(QStringLiteral("COM3 is the link com3 to /dev/pts/3"));
                auto *list = new QListView(options);
                list->setModel(options->cbPort->model());
                list->setIconSize(options->cbPort->iconSize());
                list->setGeometry(QRect(options->cbPort->geometry().bottomLeft() + QPoint(0, 1), QSize(140, 150)));
                list->setCurrentIndex(options->cbPort->model()->index(2, 0));
                list->show();
                options->lbPortDescription->move(options->lbPortDescription->x() + 150, options->lbPortDescription->y());
                return std::unique_ptr<QWidget>(std::move(window));
            }};
}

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
        OptionsListWithPresentPorts(),
        MainWindowShowing(QStringLiteral("main-3-about.png"), KorvexEdition, AboutPanel),
        MainWindowShowing(QStringLiteral("korvex2013-1-load.png"), Edition2013, LoadPanel),
        MainWindowShowing(QStringLiteral("korvex2013-3-about.png"), Edition2013, AboutPanel),
    };
}
