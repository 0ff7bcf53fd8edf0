// Pseudo-terminal pair over the POSIX calls. A self-pipe lets another thread wake a blocked
// Read without closing anything under it.

#include "platform/PseudoTerminal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

QString SystemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

void CloseDescriptor(int &descriptor)
{
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
}

} // namespace

TPseudoTerminal::TPseudoTerminal()
{
    Open();
}

bool TPseudoTerminal::Open()
{
    FMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (FMaster < 0)
        return Fail(QStringLiteral("posix_openpt"));
    if (::grantpt(FMaster) != 0 || ::unlockpt(FMaster) != 0)
        return Fail(QStringLiteral("unlockpt"));
    const char *slaveName = ::ptsname(FMaster);
    if (!slaveName)
        return Fail(QStringLiteral("ptsname"));
    FSlavePath = QString::fromLocal8Bit(slaveName);
    FSlave = ::open(slaveName, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (FSlave < 0)
        return Fail(FSlavePath);
    // Raw from the start, so no byte is echoed or translated even before a client sets the line.
    termios settings {};
    if (::tcgetattr(FSlave, &settings) != 0)
        return Fail(QStringLiteral("tcgetattr"));
    ::cfmakeraw(&settings);
    if (::tcsetattr(FSlave, TCSANOW, &settings) != 0)
        return Fail(QStringLiteral("tcsetattr"));
    int wake[2];
    if (::pipe(wake) != 0)
        return Fail(QStringLiteral("pipe"));
    FWakeRead = wake[0];
    FWakeWrite = wake[1];
    for (int descriptor : {FMaster, FWakeRead, FWakeWrite})
        ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK);
    return true;
}

TPseudoTerminal::~TPseudoTerminal()
{
    CloseDescriptor(FWakeRead);
    CloseDescriptor(FWakeWrite);
    CloseDescriptor(FSlave);
    CloseDescriptor(FMaster);
}

bool TPseudoTerminal::Fail(const QString &what)
{
    FErrorString = what + QStringLiteral(": ") + SystemError();
    CloseDescriptor(FWakeRead);
    CloseDescriptor(FWakeWrite);
    CloseDescriptor(FSlave);
    CloseDescriptor(FMaster);
    return false;
}

QByteArray TPseudoTerminal::Read(int timeoutMs)
{
    if (!IsOpen() || !WaitFor(POLLIN, timeoutMs))
        return {};
    char bytes[4096];
    const ssize_t count = ::read(FMaster, bytes, sizeof bytes);
    return count > 0 ? QByteArray(bytes, count) : QByteArray();
}

// True when the master is ready for `events`; false on time-out, error or Interrupt().
bool TPseudoTerminal::WaitFor(short events, int timeoutMs)
{
    pollfd watched[] = {{FMaster, events, 0}, {FWakeRead, POLLIN, 0}};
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
    return (watched[0].revents & events) != 0;
}

// The master is non-blocking so that a client who stops reading can never wedge the writer:
// it waits for room like Read waits for bytes, and Interrupt() ends the wait.
bool TPseudoTerminal::Write(const QByteArray &bytes)
{
    qsizetype written = 0;
    while (IsOpen() && written < bytes.size()) {
        const ssize_t count = ::write(FMaster, bytes.constData() + written, size_t(bytes.size() - written));
        if (count >= 0) {
            written += count;
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN || !WaitFor(POLLOUT, -1))
            return false;
    }
    return IsOpen();
}

void TPseudoTerminal::Interrupt()
{
    if (FWakeWrite >= 0) {
        const char wake = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(FWakeWrite, &wake, 1);
    }
}

void TPseudoTerminal::Hangup()
{
    CloseDescriptor(FSlave);
    CloseDescriptor(FMaster);
}

void TPseudoTerminal::DrainWakeUps()
{
    char wakes[64];
    while (::read(FWakeRead, wakes, sizeof wakes) > 0) {
    }
}
