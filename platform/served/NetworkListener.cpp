// One poll watches the host served, the listening socket and the wake-up pipe, so that a second
// host is turned away at once however quiet the first one is.

#include "platform/served/NetworkListener.h"

#include "platform/network/TelnetStream.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

TNetworkListener::TNetworkListener(const TNetworkAddress &address) : FProtocol(address.Protocol)
{
    // A host that left while its reply was on the way must end that reply, not the program.
    std::signal(SIGPIPE, SIG_IGN);
    Listen(address);
}

TNetworkListener::~TNetworkListener()
{
    if (FListener >= 0)
        ::close(FListener);
}

bool TNetworkListener::Listen(const TNetworkAddress &address)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo *found = nullptr;
    const int lookup = ::getaddrinfo(address.Host.toUtf8().constData(), QByteArray::number(address.Port).constData(),
                                     &hints, &found);
    if (lookup != 0)
        return Refuse(QStringLiteral("%1 cannot be listened on: %2").arg(address.Text(), QString::fromLocal8Bit(::gai_strerror(lookup))));
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(found, &::freeaddrinfo);
    // Close-on-exec: no program the simulator starts keeps its sockets.
    const int listener = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
    if (listener < 0)
        return Fail(QStringLiteral("socket"));
    const int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(listener, found->ai_addr, found->ai_addrlen) != 0 || ::listen(listener, 4) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        ::close(listener);
        return Refuse(QStringLiteral("%1 cannot be listened on: %2").arg(address.Text(), reason));
    }
    FListener = listener;
    return true;
}

void TNetworkListener::Accept()
{
    const int host = ::accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
    if (host < 0)
        return;
    if (Served() >= 0)
        return TurnAway(host);
    const int yes = 1;
    ::setsockopt(host, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    Serve(host);
    FTelnet = FProtocol == TNetworkProtocol::Rfc2217 ? std::make_unique<TTelnetStream>(TTelnetStream::Role::Server) : nullptr;
    // A serial server opens with its negotiation, as ser2net does: a host that takes this line
    // for a raw one is told so at its first frame, instead of meeting doubled 0xFF bytes later.
    if (FTelnet)
        TTerminalLine::Write(FTelnet->Opening());
}

void TNetworkListener::TurnAway(int descriptor)
{
    [[maybe_unused]] const ssize_t told = ::send(descriptor, TurnAwayWords, sizeof TurnAwayWords - 1, MSG_NOSIGNAL);
    ::close(descriptor);
}

QByteArray TNetworkListener::Read(int timeoutMs)
{
    const QDeadlineTimer deadline = timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs);
    while (FListener >= 0) {
        pollfd watched[] = {{FListener, POLLIN, 0}, {WakeDescriptor(), POLLIN, 0}, {Served(), POLLIN, 0}};
        const int remaining = deadline.isForever() ? -1 : int(deadline.remainingTime());
        const int ready = ::poll(watched, Served() >= 0 ? 3 : 2, remaining);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return {};
        if (watched[1].revents != 0) {
            DrainWakeUps();
            return {};
        }
        if (watched[0].revents != 0)
            Accept();
        if (Served() >= 0 && watched[2].revents != 0) {
            const QByteArray data = TakeFromHost();
            if (!data.isEmpty() || Served() < 0)
                return data;
        }
    }
    return {};
}

// The host's bytes, with what Telnet says among them answered and taken out.
QByteArray TNetworkListener::TakeFromHost()
{
    const QByteArray bytes = TTerminalLine::Read(0);
    if (Lost()) {
        EndServed();
        return {};
    }
    if (!FTelnet)
        return bytes;
    const QByteArray data = FTelnet->Take(bytes);
    FTelnet->TakePurgeRequest();   // the module holds no buffer to empty beyond the frame it reads
    const QByteArray replies = FTelnet->TakeReplies();
    if (!replies.isEmpty())
        TTerminalLine::Write(replies);
    return data;
}

bool TNetworkListener::Write(const QByteArray &bytes)
{
    return Served() >= 0 && TTerminalLine::Write(FTelnet ? TTelnetStream::Escape(bytes) : bytes);
}

void TNetworkListener::Hangup()
{
    TTerminalLine::Hangup();
    if (FListener >= 0)
        ::close(FListener);
    FListener = -1;
}
