// The served end over the POSIX calls. A self-pipe lets another thread wake a blocked Read or
// Write without closing anything under it.

#include "platform/served/TerminalLine.h"

#include "platform/signals/SelfPipe.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

void CloseDescriptor(int &descriptor)
{
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
}

void MakeNonBlocking(int descriptor)
{
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK);
}

} // namespace

TTerminalLine::TTerminalLine()
{
    int wake[2];
    if (!OpenSelfPipe(wake))
        return;
    FWakeRead = wake[0];
    FWakeWrite = wake[1];
}

TTerminalLine::~TTerminalLine()
{
    CloseAll();
}

bool TTerminalLine::Serve(int descriptor)
{
    FServed = descriptor;
    if (FWakeRead < 0)
        return Fail(QStringLiteral("pipe"));
    MakeNonBlocking(FServed);
    return true;
}

bool TTerminalLine::Fail(const QString &what)
{
    return Refuse(what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
}

bool TTerminalLine::Refuse(const QString &sentence)
{
    FErrorString = sentence;
    CloseAll();
    return false;
}

bool TTerminalLine::MarkServed(int descriptor)
{
    return ::flock(descriptor, LOCK_EX | LOCK_NB) == 0;
}

void TTerminalLine::CloseAll()
{
    CloseDescriptor(FServed);
    CloseDescriptor(FWakeRead);
    CloseDescriptor(FWakeWrite);
}

// A terminal whose far end closed reads as end of file or fails with EIO.
QByteArray TTerminalLine::Read(int timeoutMs)
{
    if (FServed < 0 || !WaitFor(POLLIN, timeoutMs))
        return {};
    char bytes[4096];
    ssize_t count;
    do {
        count = ::read(FServed, bytes, sizeof bytes);
    } while (count < 0 && errno == EINTR);
    if (count > 0)
        return QByteArray(bytes, count);
    if (count == 0 || errno != EAGAIN)
        FLost = true;
    return {};
}

// True when the served end is ready for `events`; false on time-out, on Interrupt() and when
// the line is lost (a hang-up or an error reported without the events asked for).
bool TTerminalLine::WaitFor(short events, int timeoutMs)
{
    pollfd watched[] = {{FServed, events, 0}, {FWakeRead, POLLIN, 0}};
    int ready;
    do {
        ready = ::poll(watched, 2, timeoutMs < 0 ? -1 : timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0)
        return false;
    if (watched[1].revents != 0) {
        DrainWakeUps();
        return false;
    }
    if ((watched[0].revents & events) != 0)
        return true;
    if ((watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
        FLost = true;
    return false;
}

// The served end is non-blocking so that a client who stops reading can never wedge the
// writer: it waits for room like Read waits for bytes, and Interrupt() ends the wait.
bool TTerminalLine::Write(const QByteArray &bytes)
{
    qsizetype written = 0;
    while (FServed >= 0 && !FLost && written < bytes.size()) {
        const ssize_t count = ::write(FServed, bytes.constData() + written, size_t(bytes.size() - written));
        if (count >= 0) {
            written += count;
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN) {
            FLost = errno == EIO;
            return false;
        }
        if (!WaitFor(POLLOUT, -1))
            return false;
    }
    return FServed >= 0 && !FLost;
}

void TTerminalLine::Interrupt()
{
    if (FWakeWrite >= 0)
        WakeSelfPipe(FWakeWrite);
}

void TTerminalLine::Hangup()
{
    CloseDescriptor(FServed);
}

void TTerminalLine::EndServed()
{
    CloseDescriptor(FServed);
    FLost = false;
}

void TTerminalLine::DrainWakeUps()
{
    DrainSelfPipe(FWakeRead);
}
