#pragma once
// The Load panel's presenter as the panel sees it: one operation per user action, plus the
// port questions the port check box needs to show the real port state. The panel holds the
// only std::shared_ptr to it, so the presenter lives exactly as long as its panel.

#include <QtGlobal>

#include <functional>

class ILoadingViewPresenterInterface {
public:
    virtual ~ILoadingViewPresenterInterface() = default;

    virtual void SelectMcu(quint8 index) = 0;   // the module list's new item index
    virtual void Connect() = 0;
    virtual void Disconnect() = 0;
    virtual void OpenApplicationFile() = 0;
    virtual void WriteApplication() = 0;
    virtual void OpenDataFile() = 0;
    virtual void ReadData() = 0;
    virtual void WriteData() = 0;
    virtual void UpdateView() = 0;              // hands the status to the view once more
    // The module list has taken the focus: the view's module line says what it reaches.
    virtual void DescribeModuleChoice() = 0;
    virtual bool OpenPort() = 0;
    virtual bool ClosePort() = 0;
    virtual bool IsPortOpened() = 0;
    virtual int GetPortNumber() = 0;            // the configured port index plus one
    // The window is being closed. The connection is ended and a held port closed: at once when
    // no device action runs (false: close now), otherwise when the action ends, after which
    // `close` is called; meanwhile the status line says the window closes then.
    virtual bool CloseWhenIdle(const std::function<void()> &close) = 0;
};
