// A self-pipe of its own, non-blocking at both ends: the handler only writes a byte (a full
// pipe already holds a request, so a failed write loses nothing), and the event loop drains
// every byte before it serves the request once. Close-on-exec, so no child inherits it.

#include "platform/UserSignal.h"

#include <QCoreApplication>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int RequestPipe[2] = {-1, -1};

void NoteRequest(int)
{
    const int savedErrno = errno;
    const char request = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(RequestPipe[1], &request, 1);
    errno = savedErrno;
}

bool DrainRequests()
{
    bool requested = false;
    char requests[64];
    while (::read(RequestPipe[0], requests, sizeof requests) > 0)
        requested = true;
    return requested;
}

} // namespace

void OnUserSignal(std::function<void()> inEventLoop)
{
    if (RequestPipe[0] >= 0 || ::pipe2(RequestPipe, O_NONBLOCK | O_CLOEXEC) != 0)
        return;
    auto *notifier = new QSocketNotifier(RequestPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, QCoreApplication::instance(),
                     [inEventLoop = std::move(inEventLoop)] {
                         if (DrainRequests() && inEventLoop)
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
