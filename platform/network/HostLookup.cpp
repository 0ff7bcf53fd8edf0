// QHostInfo::lookupHost answers through the event loop, so the wait runs a local one that a
// timer ends at the deadline; a lookup still under way then is aborted.

#include "platform/network/HostLookup.h"

#include <QEventLoop>
#include <QHostInfo>
#include <QTimer>

#include <algorithm>

namespace {

QList<QHostAddress> InConnectOrder(const QList<QHostAddress> &found)
{
    QList<QHostAddress> addresses;
    for (const QHostAddress &address : found)
        if (const QHostAddress plain = PlainAddress(address); !addresses.contains(plain))
            addresses << plain;
    std::stable_partition(addresses.begin(), addresses.end(), [](const QHostAddress &address) {
        return address.protocol() == QAbstractSocket::IPv4Protocol;
    });
    return addresses;
}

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
    QEventLoop wait;
    QHostInfo answer;
    bool answered = false;
    const int id = QHostInfo::lookupHost(host, &wait, [&](const QHostInfo &info) {
        answer = info;
        answered = true;
        wait.quit();
    });
    QTimer expiry;
    expiry.setSingleShot(true);
    QObject::connect(&expiry, &QTimer::timeout, &wait, &QEventLoop::quit);
    expiry.start(std::max<qint64>(deadline.remainingTime(), 0));
    if (!answered)
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    if (!answered) {
        QHostInfo::abortHostLookup(id);
        return {{}, true, QStringLiteral("the name %1 was not resolved in time; check the name and the "
                                         "network's name service, or give the host's address").arg(host)};
    }
    const QList<QHostAddress> addresses = InConnectOrder(answer.addresses());
    if (addresses.isEmpty())
        return {{}, false, QStringLiteral("the host %1 is unknown; check the name, or give its address").arg(host)};
    return {addresses};
}
