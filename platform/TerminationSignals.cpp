// The usual self-pipe: the signal handler only runs the caller's async-signal-safe hook and
// writes the signal's number (async-signal-safe), and the event loop, woken by the pipe, does
// the rest. Windows has none of these signals (its desktop closes windows with a close event,
// which the window handles already): there the calls do nothing.

#include "platform/TerminationSignals.h"

#include <QCoreApplication>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace {

int SignalPipe[2] = {-1, -1};
std::atomic<void (*)()> AtOnce{nullptr};
static_assert(std::atomic<void (*)()>::is_always_lock_free, "the handler reads the hook");

void WakeEventLoop(int signalNumber)
{
    const int savedErrno = errno;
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
    if (SignalPipe[0] >= 0 || ::pipe(SignalPipe) != 0)
        return;
    AtOnce = atOnce;
    auto *notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, QCoreApplication::instance(),
                     [inEventLoop = std::move(inEventLoop)] {
                         unsigned char signalNumber = 0;
                         if (::read(SignalPipe[0], &signalNumber, 1) == 1 && inEventLoop)
                             inEventLoop(signalNumber);
                     });
    InstallHandler();
}

#else

void OnTerminationSignals(void (*)(), std::function<void(int)>) {}

#endif

void QuitOnTerminationSignals()
{
    OnTerminationSignals(nullptr, [](int) { QCoreApplication::quit(); });
}

int ExitStatusAfterSignal(int signalNumber)
{
    return 128 + signalNumber;
}
