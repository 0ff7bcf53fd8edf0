#pragma once
// The logic of the Load panel: turns the panel's clicks into loader calls, asks for file names,
// puts up the busy overlays while the device works, tells the user when an action failed and
// why, and moves the progress overlay as an application write advances. The panel's status
// line always says how the last action ended, with the port and the module. Where the editions
// differ on the wire (the pause before a connect, how a module is reached, whether the port is
// held between actions), it follows the edition's link.
//
// A device action blocks inside the loader call. The overlays let pending events run to keep
// the screen painted; the presenter ignores any action requested meanwhile, and input that
// queued up during the action is dropped before the next one can start, because the programmer
// is not re-entrant and a click on a dimmed screen was not meant for the panel.
//
// A port whose device goes away (an adapter pulled out, a simulator stopped) is closed by the
// device link; the presenter notices it within a moment, also between actions, and brings the
// panel back to the closed state, so that one tick or one Connect opens it anew.

#include "devicelink/DeviceFailure.h"
#include "editions/EditionLink.h"
#include "editions/Korvex/KorvexLink.h"
#include "loading/LoadingViewIntf.h"
#include "loading/LoadingViewPresenterIntf.h"
#include "platform/serial/LineIdentity.h"
#include "storage/WriteJournal.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class ILoaderInterface;
class QElapsedTimer;
struct TApplicationImage;
class QTimer;
class TJournaledWrite;
class TObserver;
class TSubjectObserver;

// The module's memory a write changes, as a failure that leaves it incomplete names it.
struct TAtStake {
    QString Memory;        // "The application of MAIN"; empty: nothing at stake
    QString HalfWritten;   // what such a failure leaves it: "is incomplete"
    QString ReadBack;      // what the read-back reads of it: "its descriptor" (an application's body
                           // cannot be read), "it"

    // The sentence for `failure`, empty when it leaves the memory as it was; whether it does is
    // the device layer's word (TDeviceFailure::ModuleIncomplete).
    QString Consequence(const TDeviceFailure &failure) const;
};

class TLoadingViewPresenter : public ILoadingViewPresenterInterface {
public:
    // The view is not owned and must outlive the presenter (the panel holds the presenter).
    // `link` is the edition's way of reaching the module: the pause before a connect, the
    // frames that reach the chosen module, and whether the port is held between actions.
    TLoadingViewPresenter(ILoadingViewInterface *view, std::shared_ptr<ILoaderInterface> loader,
                          TEditionLink link = KorvexLink());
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
    void DescribeModuleChoice() override;
    bool OpenPort() override;
    bool ClosePort() override;
    bool IsPortOpened() override;
    int GetPortNumber() override;
    bool CloseWhenIdle(const std::function<void()> &close) override;

    void ProgressChanged(TObserver *sender);
    // Brings the panel in line when the port closed without the user asking; run by a timer.
    void WatchPort();

    const TStatusView &Status() const { return *FStatus; }
    bool Busy() const { return FBusy; }
    // The port held open between actions, 0 when none.
    int HeldPortNumber() { return PortHeld() ? FOpenedPort : 0; }

    // How often the port is looked at between actions.
    static constexpr int PortWatchIntervalMs = 250;

    qint32 SelectedIndex = 0;   // the module chosen: 0 for the main module, 1 to 4

private:
    // Whether the port is held open between actions; an edition whose Connect opens the port
    // holds none.
    bool PortHeld();

    // Runs one user action unless another is still running; see the class comment.
    void AsOneAction(const std::function<void()> &action);
    // Asks for a file with the open dialog; a confirmed name (new ones too) goes into the status
    // field `name`, to the view through `show` and then to `whenChosen`, if given.
    void ChooseFile(const QString &filter, const QString &suffix, QString TStatusView::*name,
                    void (ILoadingViewInterface::*show)(const QString &),
                    const std::function<void(const QString &)> &whenChosen = {});
    // A data-segment action under the count-down overlay; `operation` is the loader call.
    bool RunWithCountDown(const std::function<bool()> &operation, const QString &failureMessage,
                          const TAtStake &atStake);
    // The loader call of a device action. A file error it raises takes the overlays down (by
    // `takeDown`) before its message is shown, so no dimmed screen is left behind. Every
    // failure is told in a message box and on the status line; `atStake` follows a failure that
    // left the module's memory half written.
    bool CallLoader(const std::function<bool()> &operation, const QString &failureMessage,
                    const std::function<void()> &takeDown, const TAtStake &atStake);
    // Disconnects and closes a held port, as the window goes.
    void EndSession();
    // Shows the connection and port states the loader reports, after any device call.
    void ShowDeviceState();
    void Tell(const QString &text);
    void TellStatus(const TStatusText &status);
    // An outcome that names how long it took, with the duration as shown on the line and as spoken.
    static TStatusText Timed(const std::function<QString(const QString &took)> &sentence, const QElapsedTimer &clock);
    // An outcome a message box says (`title` over `told`): the line shows it without announcing
    // it, as "title: told" unless `line` words it for the line.
    void TellInABox(const QString &title, const QString &told, const QString &line = {});
    // "MAIN on COM7": the module and port of the connection, or of the choice when there is none.
    QString Target();
    QString Module();
    int PortInUse();
    TLineIdentity LineInUse();
    // The module written to, as the write journal keeps it.
    // `image`: what an application write sends, as checked before it.
    TUnfinishedWrite WriteOf(const QString &command, const QString &file, const TApplicationImage *image = nullptr);
    // The journal's record of the write `operation` makes: none is sent without one. Tells how
    // the write ended, `doneSentence` where it was done (a failure was told by the operation), and
    // after that a record that could not be cleared or brought up to date.
    void Journaled(const TUnfinishedWrite &write, const std::function<bool()> &operation,
                   const std::function<TStatusText()> &doneSentence);

    std::unique_ptr<TStatusView> FStatus;
    std::unique_ptr<TSubjectObserver> FSubscriber;
    ILoadingViewInterface *View;
    std::shared_ptr<ILoaderInterface> Loader;
    const TEditionLink FLink;
    bool FBusy = false;
    bool FActing = false;         // the action itself runs (FBusy also covers the input after it)
    std::unique_ptr<QTimer> FPortWatch;
    bool FPortShownOpen = false;
    QString FConnectedModule;     // the module and port of the connection, while connected
    int FConnectedPort = 0;
    int FConnectedIndex = 0;      // ... and its module number
    const TWriteJournal FJournal;
    TJournaledWrite *FJournaledWrite = nullptr;   // the write under way, told how far it has come
    int FOpenedPort = 0;          // the port the box opened last
    int FFramesAccepted = 0;      // body frames of the running application write
    TStatusText FStatusText;      // what the status line says now
    std::function<void()> FCloseWhenIdle;
};
