#pragma once
// The two sides of the Load panel's seam for tests: a panel of either edition against a fake
// presenter, and a view that only keeps the last status. Link the loading library to use them.

#include "devicelink/McuIndex.h"
#include "loading/Loading.h"
#include "loading/LoadingViewIntf.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QStringList>

#include <memory>

// Behaves like the real presenter where the panel can see it (the status it applies, the port
// it reports) and records each call in order.
class TFakeLoadingPresenter : public ILoadingViewPresenterInterface {
public:
    explicit TFakeLoadingPresenter(ILoadingViewInterface *view) : View(view) {}

    QStringList Calls;
    bool PortOpens = true;      // what the port does when opened
    bool PortOpen = false;
    int PortNumber = 1;
    int ModuleAtConnect = -1;   // CurrentMcuIndex as the Connect command would read it
    TStatusView Status;

    void SelectMcu(quint8 index) override { Calls << QStringLiteral("SelectMcu %1").arg(index); }
    void Connect() override
    {
        Calls << QStringLiteral("Connect");
        ModuleAtConnect = CurrentMcuIndex.Index;
        Status.Connected = PortOpen;
        View->ApplyStatus(Status);
    }
    void Disconnect() override
    {
        Calls << QStringLiteral("Disconnect");
        Status.Connected = false;
        View->ApplyStatus(Status);
    }
    void OpenApplicationFile() override
    {
        Calls << QStringLiteral("OpenApplicationFile");
        Status.AppFileName = QStringLiteral("/firmware/app.xml");
        View->SetAppFileName(Status.AppFileName);
        View->ApplyStatus(Status);
    }
    void WriteApplication() override { Calls << QStringLiteral("WriteApplication"); }
    void OpenDataFile() override
    {
        Calls << QStringLiteral("OpenDataFile");
        Status.DataFileName = QStringLiteral("/data/dseg.bin");
        View->SetDataFileName(Status.DataFileName);
        View->ApplyStatus(Status);
    }
    void ReadData() override { Calls << QStringLiteral("ReadData"); }
    void WriteData() override { Calls << QStringLiteral("WriteData"); }
    void UpdateView() override
    {
        Calls << QStringLiteral("UpdateView");
        View->ApplyStatus(Status);
    }
    // Asked for whenever the module list takes the focus, so counted apart from the actions.
    void DescribeModuleChoice() override { ++ModuleDescribed; }
    int ModuleDescribed = 0;
    bool OpenPort() override
    {
        Calls << QStringLiteral("OpenPort");
        PortOpen = PortOpens;
        return PortOpen;
    }
    bool ClosePort() override
    {
        Calls << QStringLiteral("ClosePort");
        PortOpen = false;
        return true;
    }
    bool IsPortOpened() override
    {
        Calls << QStringLiteral("IsPortOpened");
        return PortOpen;
    }
    int GetPortNumber() override
    {
        Calls << QStringLiteral("GetPortNumber");
        return PortNumber;
    }
    bool CloseWhenIdle(const std::function<void()> &) override { return false; }

private:
    ILoadingViewInterface *View;
};

// A panel with the fake presenter set, as the program sets the real one.
template <class TPanel>
struct TLoadingPanelFixture {
    TPanel Panel;
    std::shared_ptr<TFakeLoadingPresenter> Presenter = std::make_shared<TFakeLoadingPresenter>(&Panel);
    TLoadingPanelFixture() { Panel.SetPresenter(Presenter); }
};

// A panel with the fake presenter in a window shown and active, after a control of the
// window's own that takes the focus, as the header's arrows do: so that the focus moves as a
// user meets it, and a focus that wrongly leaves the panel lands on that control.
template <class TPanel>
struct TPanelInAWindow {
    QWidget Window;
    QToolButton *Arrow = new QToolButton(&Window);
    TPanel *Panel = new TPanel(&Window);
    std::shared_ptr<TFakeLoadingPresenter> Presenter = std::make_shared<TFakeLoadingPresenter>(Panel);

    TPanelInAWindow()
    {
        Arrow->setObjectName(QStringLiteral("arrow"));
        Arrow->setFocusPolicy(Qt::StrongFocus);
        Panel->move(0, 41);
        Panel->SetPresenter(Presenter);
        Window.show();
        Window.activateWindow();
    }

    // The port line goes away, as the presenter then tells the panel.
    void LoseTheLine()
    {
        Presenter->PortOpen = false;
        Presenter->Status.Connected = false;
        Panel->SetPortHeld(false);
        Panel->ApplyStatus(Presenter->Status);
    }
};

// The controls a user can operate that are enabled, in the order the state table lists them;
// the edit boxes are here too so that a box that wrongly becomes enabled shows up. A panel
// without the port box has none to list.
inline QStringList EnabledControls(const TdlgLoading &panel)
{
    const QWidget *controls[] = {panel.chbHoldPort, panel.cbMCU, panel.btnConnect,
                                 panel.btnDisconnect, panel.btnOpenAppFile,
                                 panel.btnOpenDataFile, panel.btnWriteApp, panel.btnReadData,
                                 panel.btnWriteData, panel.edtAppFileName,
                                 panel.edtDataFileName};
    QStringList enabled;
    for (const QWidget *control : controls) {
        if (control && control->isEnabled())
            enabled << control->objectName();
    }
    return enabled;
}

// A view for a presenter under test that shows nothing and keeps the last status and status line.
struct TSilentLoadingView : ILoadingViewInterface {
    TStatusView Last;
    QString StatusText;
    QString ModuleLine;
    void ApplyStatus(const TStatusView &status) override { Last = status; }
    void SetAppFileName(const QString &) override {}
    void SetDataFileName(const QString &) override {}
    void SetAppFileSummary(const QString &) override {}
    void SetStatusText(const TStatusText &text) override { StatusText = text.Shown; }
    void SetModuleLine(const QString &value) override { ModuleLine = value; }
    void SetPortHeld(bool) override {}
    QString ChosenModuleName() const override { return QStringLiteral("MAIN"); }
};
