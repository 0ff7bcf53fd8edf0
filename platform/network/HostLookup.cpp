// The system's resolver asked from a thread of the lookup's own, which is left to finish alone
// when the deadline passes: a resolver that never answers then holds nothing up, not even the
// program's end (Qt waits for its own lookups when the program ends). Where there is no POSIX
// resolver, Qt's lookup is waited for in a local event loop that a timer ends at the deadline.

#include "platform/network/HostLookup.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#ifdef Q_OS_UNIX
#include <netdb.h>
#include <sys/socket.h>
#include <thread>
#else
#include <QEventLoop>
#include <QHostInfo>
#include <QTimer>
#endif

namespace {

QList<QHostAddress> InConnectOrder(const QList<QHostAddress> &found)
{
    QList<QHostAddress> addresses;
    for (const QHostAddress &address : found)
        if (const QHostAddress plain = PlainAddress(address); !plain.isNull() && !addresses.contains(plain))
            addresses << plain;
    std::stable_partition(addresses.begin(), addresses.end(), [](const QHostAddress &address) {
        return address.protocol() == QAbstractSocket::IPv4Protocol;
    });
    return addresses;
}

std::chrono::milliseconds Remaining(const QDeadlineTimer &deadline)
{
    return std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 0));
}

#ifdef Q_OS_UNIX
// What the lookup's thread hands back; shared, as the thread may outlive the wait.
struct TPendingLookup {
    std::mutex Lock;
    std::condition_variable Done;
    bool Answered = false;
    QList<QHostAddress> Addresses;
};

// Empty when the resolver did not answer in time, else what it found (perhaps nothing).
std::optional<QList<QHostAddress>> SystemLookup(const QString &host, const QDeadlineTimer &deadline)
{
    const auto pending = std::make_shared<TPendingLookup>();
    std::thread([pending, name = host.toUtf8()] {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *found = nullptr;
        QList<QHostAddress> addresses;
        if (::getaddrinfo(name.constData(), nullptr, &hints, &found) == 0) {
            for (const addrinfo *entry = found; entry; entry = entry->ai_next)
                addresses << QHostAddress(entry->ai_addr);
            ::freeaddrinfo(found);
        }
        const std::lock_guard lock(pending->Lock);
        pending->Addresses = addresses;
        pending->Answered = true;
        pending->Done.notify_all();
    }).detach();
    std::unique_lock lock(pending->Lock);
    if (!pending->Done.wait_for(lock, Remaining(deadline), [&] { return pending->Answered; }))
        return std::nullopt;
    return pending->Addresses;
}
#else
std::optional<QList<QHostAddress>> SystemLookup(const QString &host, const QDeadlineTimer &deadline)
{
    QEventLoop wait;
    std::optional<QList<QHostAddress>> answer;
    const int id = QHostInfo::lookupHost(host, &wait, [&](const QHostInfo &info) {
        answer = info.addresses();
        wait.quit();
    });
    QTimer expiry;
    expiry.setSingleShot(true);
    QObject::connect(&expiry, &QTimer::timeout, &wait, &QEventLoop::quit);
    expiry.start(Remaining(deadline));
    if (!answer)
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    if (!answer)
        QHostInfo::abortHostLookup(id);
    return answer;
}
#endif

} // namespace

QHostAddress PlainAddress(const QHostAddress &address)
{
    bool mapped = false;
    const quint32 ipv4 = address.protocol() == QAbstractSocket::IPv6Protocol ? address.toIPv4Address(&mapped) : 0;
    QHostAddress plain = mapped ? QHostAddress(ipv4) : address;
    plain.setScopeId({});
    return plain;
}

THostLookup LookUpHost(const QString &host, const QDeadlineTimer &deadline)
{
    if (const QHostAddress numeric(host); !numeric.isNull())
        return {{PlainAddress(numeric)}};
    const std::optional<QList<QHostAddress>> found = SystemLookup(host, deadline);
    if (!found)
        return {{}, true, QStringLiteral("the name %1 was not resolved in time; check the name and the "
                                         "network's name service, or give the host's address").arg(host)};
    const QList<QHostAddress> addresses = InConnectOrder(*found);
    if (addresses.isEmpty())
        return {{}, false, QStringLiteral("the host %1 is unknown; check the name, or give its address").arg(host)};
    return {addresses};
}
