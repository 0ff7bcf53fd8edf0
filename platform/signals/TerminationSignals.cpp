// The usual self-pipe (SelfPipe: non-blocking, close-on-exec, so no worker inherits it): the
// signal handler only notes the signal, runs the caller's async-signal-safe hook and writes a
// byte (all async-signal-safe), and the event loop, woken by the pipe, drains it and does the
// rest. A program without an event loop drains it where it asks whether a signal came. Windows
// has none of these signals (its desktop closes windows with a close event, which the window
// handles already): there the calls do nothing.

#include "platform/signals/TerminationSignals.h"

#include <QCoreApplication>
#include <QProcess>
#include <csignal>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>

#include "platform/signals/HeldTerminals.h"
#include "platform/signals/SelfPipe.h"

#include <atomic>
#include <cerrno>
#include <unistd.h>

namespace {

int SignalPipe[2] = {-1, -1};
std::atomic<void (*)()> AtOnce{nullptr};
static_assert(std::atomic<void (*)()>::is_always_lock_free, "the handler reads the hook");
volatile std::sig_atomic_t FirstSignal = 0;
volatile std::sig_atomic_t SignalsCaught = 0;
volatile std::sig_atomic_t SecondEndsProcess = 0;
bool DrainedByEventLoop = false;   // otherwise by whoever asks for the signals caught

constexpr int TerminationSignals[] = {SIGINT, SIGTERM, SIGHUP};

void WakeEventLoop(int signalNumber)
{
    const int savedErrno = errno;
    if (FirstSignal == 0)
        FirstSignal = signalNumber;
    SignalsCaught = SignalsCaught + 1;
    if (SecondEndsProcess != 0 && SignalsCaught > 1) {
        ReleaseHeldTerminals();
        ::signal(signalNumber, SIG_DFL);
        ::raise(signalNumber);
    }
    if (void (*hook)() = AtOnce.load())
        hook();
    WakeSelfPipe(SignalPipe[1]);
    errno = savedErrno;
}

void InstallHandler()
{
    struct sigaction action {};
    action.sa_handler = WakeEventLoop;
    // One handler at a time: a second signal must not interleave with the first one's notes.
    sigemptyset(&action.sa_mask);
    for (int signalNumber : TerminationSignals)
        sigaddset(&action.sa_mask, signalNumber);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : TerminationSignals)
        ::sigaction(signalNumber, &action, nullptr);
}

} // namespace

void OnTerminationSignals(void (*atOnce)(), std::function<void(int)> inEventLoop)
{
    if (SignalPipe[0] >= 0 || !OpenSelfPipe(SignalPipe))
        return;
    AtOnce = atOnce;
    DrainedByEventLoop = bool(inEventLoop);
    if (DrainedByEventLoop) {
        auto *notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(notifier, &QSocketNotifier::activated, QCoreApplication::instance(),
                         [inEventLoop = std::move(inEventLoop)] {
                             if (DrainSelfPipe(SignalPipe[0]))
                                 inEventLoop(FirstSignal);
                         });
    }
    InstallHandler();
}

int FirstTerminationSignal()
{
    if (SignalPipe[0] >= 0 && !DrainedByEventLoop)
        DrainSelfPipe(SignalPipe[0]);
    return FirstSignal;
}

int TerminationSignalsCaught()
{
    if (SignalPipe[0] >= 0 && !DrainedByEventLoop)
        DrainSelfPipe(SignalPipe[0]);
    return SignalsCaught;
}

void EndAtOnceOnSecondSignal()
{
    SecondEndsProcess = 1;
}

void KeepFromTerminalSignals(QProcess &child)
{
    child.setChildProcessModifier([] { ::setpgid(0, 0); });
}

void PassSignalOn(const QProcess &child, int signalNumber)
{
    if (const qint64 process = child.processId(); process > 0)
        ::kill(pid_t(process), signalNumber);
}

#else

void OnTerminationSignals(void (*)(), std::function<void(int)>) {}
int FirstTerminationSignal() { return 0; }
int TerminationSignalsCaught() { return 0; }
void EndAtOnceOnSecondSignal() {}
void KeepFromTerminalSignals(QProcess &) {}
void PassSignalOn(const QProcess &, int) {}

#endif

void QuitOnTerminationSignals()
{
    OnTerminationSignals(nullptr, [](int) { QCoreApplication::quit(); });
}
