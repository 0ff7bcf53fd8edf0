#include "shell/Application.h"

#include "devicelink/Loader.h"
#include "editions/Edition.h"
#include "loading/CountDown.h"
#include "loading/ProgressU.h"
#include "platform/widgets/Desktop.h"
#include "platform/signals/TerminationSignals.h"
#include "platform/widgets/UserDialogs.h"
#include "platform/widgets/WindowSlot.h"
#include "resources/Icons.h"
#include "shell/Main.h"
#include "shell/ModelU.h"

#include <QTextStream>

#include <atomic>
#include <exception>

namespace {

// The loader whose programmer a termination signal stops, read inside the signal handler.
std::atomic<TLoader *> SignalledLoader{nullptr};

void StopTheDeviceLink()
{
    StopAskingTheUser();
    if (TLoader *loader = SignalledLoader.load())
        loader->RequestStop();
}

// From the event loop, after the device link was told to stop: nothing may wait for an answer
// now, and the window closes as its close button closes it (after the operation, if one runs).
void CloseTheWindow()
{
    CancelOpenDialogs();
    if (dlgMain)
        dlgMain->close();
}

} // namespace

TKorvexApplication::TKorvexApplication(int &argc, char **argv, const QString &program)
    : QApplication(argc, argv)
{
    // The application name is the window class X11 desktops match to the launcher's
    // StartupWMClass; the launcher's own name (packaging/) serves Wayland the same way.
    setApplicationName(program);
    setApplicationDisplayName(QStringLiteral("Korvex"));
    setDesktopFileName(QStringLiteral("org.korvex.") + program);
    setWindowIcon(IconDrawing(QStringLiteral("korvex")));
}

// Qt cannot carry an exception through its event loop, so it stops here, where the message
// can still be shown and the loop goes on with the next event.
bool TKorvexApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        UserDialogs()->ShowMessage(QString::fromStdString(error.what()));
    } catch (...) {
        UserDialogs()->ShowMessage(QStringLiteral("An unexpected error occurred."));
    }
    return false;
}

TKorvexProgram::TKorvexProgram(const TEdition &edition)
    : FModel(std::make_unique<TModelDM>(edition.Link.ConfigurationFile, edition.Link.CreateProgrammator)),
      FMainWindow(std::make_unique<TdlgMain>(edition)),
      FProgress(std::make_unique<TProgressDlg>(FMainWindow.get())),
      FCountDown(std::make_unique<TCountDownDlg>(FMainWindow.get()))
{
    ProgressDlg = FProgress.get();
    CountDownDlg = FCountDown.get();
    SetDialogOwner(FMainWindow.get());
}

TKorvexProgram::~TKorvexProgram()
{
    FCountDown.reset();
    FProgress.reset();
    FMainWindow.reset();
    FModel.reset();
}

int StartKorvex(int &argc, char **argv, const QString &program, const TEdition &edition)
{
    if (const QString missing = MissingDesktop(); !missing.isEmpty()) {
        QTextStream(stderr) << QStringLiteral("%1 needs a desktop to show its window, but %2; on a machine without "
                                              "one, use korvex-cli.")
                                   .arg(program, missing)
                            << Qt::endl;
        return 1;
    }
    TKorvexApplication application(argc, argv, program);
    return RunKorvex(application, edition);
}

int RunKorvex(TKorvexApplication &application, const TEdition &edition)
{
    const TKorvexProgram program(edition);
    return RunUntilClosed(application, program);
}

int RunUntilClosed(TKorvexApplication &application, const TKorvexProgram &program)
{
    static int endedBy = 0;   // the signal that closed the window, if one did
    SignalledLoader = ModelDM ? ModelDM->Loader : nullptr;
    OnTerminationSignals(StopTheDeviceLink, [](int signalNumber) {
        endedBy = signalNumber;
        CloseTheWindow();
    });
    const TWindowSlot slot(application.applicationName());
    program.MainWindow().MoveAside(slot.Number());
    program.MainWindow().show();
    const int status = application.exec();
    SignalledLoader = nullptr;
    return endedBy != 0 ? ExitStatusAfterSignal(endedBy) : status;
}
