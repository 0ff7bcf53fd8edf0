// The usual self-pipe: the signal handler only notes the signal, runs the caller's
// async-signal-safe hook and writes the signal's number (all async-signal-safe), and the event
// loop, woken by the pipe, does the rest. Windows has none of these signals (its desktop closes
// windows with a close event, which the window handles already): there the calls do nothing.

#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QProcess>
#include <csignal>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <unistd.h>

namespace {

// Read end first, then write end; -1 until OnTerminationSignals creates the pipe, which also marks
// the setup as done.
int SignalPipe[2] = {-1, -1};
std::atomic<void (*)()> AtOnce{nullptr};
static_assert(std::atomic<void (*)()>::is_always_lock_free, "the handler reads the hook");
volatile std::sig_atomic_t FirstSignal = 0;
volatile std::sig_atomic_t SignalsCaught = 0;
volatile std::sig_atomic_t SecondEndsProcess = 0;

void WakeEventLoop(int signalNumber)
{
    // The handler can interrupt code between a failing call and its look at errno, so the value is
    // put back before returning.
    const int savedErrno = errno;
    if (FirstSignal == 0)
        FirstSignal = signalNumber;
    SignalsCaught = SignalsCaught + 1;
    // The count already includes this signal, so 2 means the second one. The same signal is
    // blocked while its handler runs, so the raised one stays pending and ends the process by its
    // default action once the handler returns.
    if (SecondEndsProcess != 0 && SignalsCaught > 1) {
        ::signal(signalNumber, SIG_DFL);
        ::raise(signalNumber);
    }
    if (void (*hook)() = AtOnce.load())
        hook();
    const auto signalled = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t ignored = ::write(SignalPipe[1], &signalled, 1);
    errno = savedErrno;
}

void InstallHandler()
{
    struct sigaction action {};
    action.sa_handler = WakeEventLoop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signalNumber, &action, nullptr);
}

} // namespace

void OnTerminationSignals(void (*atOnce)(), std::function<void(int)> inEventLoop)
{
    // A second call leaves the first hook and callback in place. The pipe must exist before
    // InstallHandler runs, because the handler writes to it.
    if (SignalPipe[0] >= 0 || ::pipe(SignalPipe) != 0)
        return;
    AtOnce = atOnce;
    // The application object owns the notifier, so it must already exist, and its event loop has
    // to run for the callback to be called.
    auto *notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, QCoreApplication::instance(),
                     [inEventLoop = std::move(inEventLoop)] {
                         unsigned char signalNumber = 0;
                         // One byte is taken per activation: after SIGINT and SIGTERM in quick
                         // succession the pipe stays readable, so the notifier fires again and the
                         // callback runs once for each.
                         if (::read(SignalPipe[0], &signalNumber, 1) == 1 && inEventLoop)
                             inEventLoop(signalNumber);
                     });
    InstallHandler();
}

int FirstTerminationSignal()
{
    return FirstSignal;
}

int TerminationSignalsCaught()
{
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
    // A child that is not running has process id 0, and kill with 0 would signal this program's
    // whole process group.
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
    // With no hook given, work that blocks the event loop delays the quit until it returns.
    OnTerminationSignals(nullptr, [](int) { QCoreApplication::quit(); });
}

int ExitStatusAfterSignal(int signalNumber)
{
    return 128 + signalNumber;
}

QString SignalName(int signalNumber)
{
    struct TName {
        int Number;
        const char *Name;
    };
    static const TName names[] = {
        {SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGABRT, "SIGABRT"}, {SIGSEGV, "SIGSEGV"},
        {SIGFPE, "SIGFPE"}, {SIGILL, "SIGILL"},
#ifdef Q_OS_UNIX
        {SIGHUP, "SIGHUP"}, {SIGKILL, "SIGKILL"}, {SIGQUIT, "SIGQUIT"}, {SIGPIPE, "SIGPIPE"},
        {SIGBUS, "SIGBUS"}, {SIGALRM, "SIGALRM"}, {SIGUSR1, "SIGUSR1"}, {SIGUSR2, "SIGUSR2"},
#endif
    };
    for (const TName &name : names)
        if (name.Number == signalNumber)
            return QString::fromLatin1(name.Name);
    return QStringLiteral("signal %1").arg(signalNumber);
}
