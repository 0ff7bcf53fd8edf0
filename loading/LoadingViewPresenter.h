#pragma once
// The logic of the Load panel: turns the panel's clicks into loader calls, asks for file names,
// puts up the busy overlays while the device works, tells the user when an action failed and
// why, and moves the progress overlay as an application write advances.
//
// A device action blocks inside the loader call. The overlays let pending events run to keep
// the screen painted; the presenter ignores any action requested meanwhile, and input that
// queued up during the action is dropped before the next one can start, because the programmer
// is not re-entrant and a click on a dimmed screen was not meant for the panel.

#include "LoadingViewIntf.h"
#include "LoadingViewPresenterIntf.h"

#include <QString>

#include <functional>
#include <memory>

class ILoaderInterface;
class TObserver;
class TSubjectObserver;

class TLoadingViewPresenter : public ILoadingViewPresenterInterface {
public:
    // The view is not owned and must outlive the presenter (the panel holds the presenter).
    TLoadingViewPresenter(ILoadingViewInterface *view, std::shared_ptr<ILoaderInterface> loader);
    ~TLoadingViewPresenter() override;

    void SelectMcu(quint8 index) override;
    void Connect() override;
    void Disconnect() override;
    void OpenApplicationFile() override;
    void WriteApplication() override;
    void OpenDataFile() override;
    void ReadData() override;
    void WriteData() override;
    void UpdateView() override;
    bool OpenPort() override;
    bool ClosePort() override;
    bool IsPortOpened() override;
    int GetPortNumber() override;

    void ProgressChanged(TObserver *sender);

    const TStatusView &Status() const { return *FStatus; }

    // The blocking pause before every connect, in milliseconds.
    static constexpr int ConnectPauseMs = 500;

protected:
    // Runs one user action unless another is still running; see the class comment.
    void AsOneAction(const std::function<void()> &action);
    // Asks for a file with the open dialog; a confirmed name (new ones too) goes into the status
    // field `name` and to the view through `show`.
    void ChooseFile(const QString &filter, const QString &suffix, QString TStatusView::*name,
                    void (ILoadingViewInterface::*show)(const QString &));
    // A data-segment action under the count-down overlay; `operation` is the loader call.
    void RunWithCountDown(const std::function<bool()> &operation, const QString &failureMessage);
    // The loader call of a device action. A file error it raises takes the overlays down (by
    // `takeDown`) before its message is shown, so no dimmed screen is left behind.
    void CallLoader(const std::function<bool()> &operation, const QString &failureMessage,
                    const std::function<void()> &takeDown);

    std::unique_ptr<TStatusView> FStatus;
    std::unique_ptr<TSubjectObserver> FSubscriber;
    ILoadingViewInterface *View;
    std::shared_ptr<ILoaderInterface> Loader;
    bool FBusy = false;
};
