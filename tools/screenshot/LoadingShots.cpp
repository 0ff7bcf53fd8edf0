/*
 * Stages pictures of the Load panel by clicking its own controls while a scripted presenter stands
 * in for a module, so no device or file is needed. The presenter keeps a status and pushes it to
 * the panel after a change. LoadingShots only returns a list of functions; a panel is built when
 * one of them is called, and each call makes its own panel and presenter, so shots share no state.
 * Within a shot the port must be opened before connecting, or the status stays unconnected.
 */
#include "tools/screenshot/LoadingShots.h"

#include "loading/Loading.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

namespace {

// Answers like a module on a working line: the port opens, the connect succeeds, and each file
// dialog returns a typical name. Enough of a presenter to walk the panel through its states.
class TScriptedPresenter : public ILoadingViewPresenterInterface {
public:
    // Pushes the default status at once, while the panel does not yet have this presenter;
    // SetPresenter is called only after construction.
    explicit TScriptedPresenter(ILoadingViewInterface *view)
        : View(view)
    {
        UpdateView();
    }

    void SelectMcu(quint8) override {}
    void Connect() override
    {
        // Connecting succeeds only with the port open, so a shot that skips the port click stays
        // unconnected.
        Status.Connected = PortOpen;
        UpdateView();
    }
    void Disconnect() override
    {
        Status.Connected = false;
        UpdateView();
    }
    void OpenApplicationFile() override
    {
        Status.AppFileName = QStringLiteral("/home/ann/firmware/PumpController_2_4.xml");
        View->SetAppFileName(Status.AppFileName);
        View->SetAppFileSummary(
            QStringLiteral("An application of 29,936 bytes, CRC 3A7C, for a data segment of 512 bytes (word 2)."));
        UpdateView();
    }
    void WriteApplication() override {}
    void OpenDataFile() override
    {
        Status.DataFileName = QStringLiteral("/home/ann/firmware/PumpController_DSEG.bin");
        View->SetDataFileName(Status.DataFileName);
        UpdateView();
    }
    void ReadData() override {}
    void WriteData() override {}
    // Changes to Status reach the panel only through this call. PortOpen is not part of Status;
    // the panel can learn it from the return value of OpenPort or from IsPortOpened.
    void UpdateView() override { View->ApplyStatus(Status); }
    void DescribeModuleChoice() override {}
    // An assignment, not a comparison: it marks the port open and returns true.
    bool OpenPort() override { return PortOpen = true; }
    bool ClosePort() override
    {
        PortOpen = false;
        return true;
    }
    bool IsPortOpened() override { return PortOpen; }
    // Agrees with the COM3 named in the example sentences below.
    int GetPortNumber() override { return 3; }
    bool CloseWhenIdle(const std::function<void()> &) override { return false; }

private:
    // Not owned. The panel is created first and handed to the presenter as a raw pointer, so the
    // presenter must not use it once the panel is gone.
    ILoadingViewInterface *View;
    TStatusView Status;
    bool PortOpen = false;
};

std::unique_ptr<TdlgLoading> PanelWithPresenter()
{
    auto panel = std::make_unique<TdlgLoading>();
    panel->SetPresenter(std::make_shared<TScriptedPresenter>(panel.get()));
    return panel;
}

// The panel in a state with the status line telling how the last action ended. The sentences
// are examples of what the presenter says in that state, about module "ID #2".
TShot StatusShot(const QString &fileName, int steps, const QString &told)
{
    // Captured by value, because the function runs after StatusShot has returned.
    return {fileName, [steps, told] {
                auto panel = PanelWithPresenter();
                panel->cbMCU->setCurrentIndex(2);
                // Steps add up: 0 leaves the port closed, 1 opens it, 2 also connects and 3 also
                // opens the application file. So steps 2 passes the first two tests and stops
                // there.
                if (steps > 0)
                    panel->chbHoldPort->click();
                if (steps > 1)
                    panel->btnConnect->click();
                if (steps > 2)
                    panel->btnOpenAppFile->click();
                // Set after the clicks, so that no status update they cause can replace the
                // sentence.
                panel->SetStatusText({.Shown = told});
                return panel;
            }};
}

} // namespace

// Status shots with 0 steps are those whose sentence says the port was not opened or went away;
// the others start from a connected panel, with the file opened where the sentence is about a
// write.
TShotList LoadingShots()
{
    return {
        {QStringLiteral("load-1-port-closed.png"), [] { return PanelWithPresenter(); }},
        {QStringLiteral("load-2-port-open.png"),
         [] {
             auto panel = PanelWithPresenter();
             panel->chbHoldPort->click();
             return panel;
         }},
        {QStringLiteral("load-3-connected.png"),
         [] {
             auto panel = PanelWithPresenter();
             panel->chbHoldPort->click();
             panel->btnConnect->click();
             panel->btnOpenAppFile->click();
             panel->btnOpenDataFile->click();
             return panel;
         }},
        StatusShot(QStringLiteral("status-1-no-permission.png"), 0,
                   QStringLiteral("COM1 not opened: COM1 (/dev/ttyS0): this user may not open the device; join its "
                                  "group dialout with `sudo usermod -aG dialout $USER`, then log in again")),
        StatusShot(QStringLiteral("status-2-connected.png"), 2,
                   QStringLiteral("Connected to ID #2 on COM3: it holds an application of 29,936 bytes, CRC 3A7C")),
        StatusShot(QStringLiteral("status-3-written.png"), 3,
                   QStringLiteral("PumpController_2_4.xml written to ID #2 on COM3: every frame acknowledged and "
                                  "the descriptor read back, 603 frames, 00:00:38")),
        StatusShot(QStringLiteral("status-4-port-gone.png"), 0,
                   QStringLiteral("Write error: The application of ID #2 is incomplete and must be written again. "
                                  "The port went away during body frame 260 of 599; check that the adapter is still "
                                  "plugged in (or the simulator still runs), then open the port again")),
        StatusShot(QStringLiteral("status-5-read-back.png"), 3,
                   QStringLiteral("Write error: The application of ID #2 does not hold what was written and must be "
                                  "written again. Verify: the descriptor reads 0000 FFFF 0200 ECB2, written 74F0 3A7C "
                                  "0200 FD32")),
    };
}
