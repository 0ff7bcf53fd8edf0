// The usual self-pipe: the signal handler only writes a byte (async-signal-safe) and the event
// loop, woken by the pipe, does the quitting.

#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <unistd.h>

namespace {

int SignalPipe[2] = {-1, -1};

void WakeEventLoop(int)
{
    const char signalled = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(SignalPipe[1], &signalled, 1);
}

} // namespace

void QuitOnTerminationSignals()
{
    if (SignalPipe[0] >= 0 || ::pipe(SignalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, QCoreApplication::instance(),
                     &QCoreApplication::quit);
    struct sigaction action {};
    action.sa_handler = WakeEventLoop;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signalNumber, &action, nullptr);
}
