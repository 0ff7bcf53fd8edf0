// A self-pipe of its own (SelfPipe): the handler only writes a byte, and the event loop drains
// every byte before it serves the request once.

#include "platform/signals/UserSignal.h"

#include <QCoreApplication>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>

#include "platform/signals/SelfPipe.h"

#include <csignal>

namespace {

int RequestPipe[2] = {-1, -1};

void NoteRequest(int)
{
    WakeSelfPipe(RequestPipe[1]);
}

} // namespace

void OnUserSignal(std::function<void()> inEventLoop)
{
    if (RequestPipe[0] >= 0 || !OpenSelfPipe(RequestPipe))
        return;
    auto *notifier = new QSocketNotifier(RequestPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, QCoreApplication::instance(),
                     [inEventLoop = std::move(inEventLoop)] {
                         if (DrainSelfPipe(RequestPipe[0]) && inEventLoop)
                             inEventLoop();
                     });
    struct sigaction action {};
    action.sa_handler = NoteRequest;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGUSR1, &action, nullptr);
}

#else

void OnUserSignal(std::function<void()>) {}

#endif
