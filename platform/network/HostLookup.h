#pragma once
// A host's name turned into the numeric addresses to connect to, within a deadline of the
// caller's: the system's resolver may stay silent for seconds, and an open promises an answer
// in its own time. A numeric address is taken as it stands, without asking anyone.

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QList>
#include <QString>

struct THostLookup {
    QList<QHostAddress> Addresses;   // IPv4 first, then IPv6, each once; empty on failure
    bool TimedOut = false;           // the resolver did not answer before the deadline
    QString Problem{};               // why there are none: a sentence naming the host
};

// Asks the system's resolver in the background and waits for its answer until `deadline`; a
// lookup still under way then is left to end by itself.
THostLookup LookUpHost(const QString &host, const QDeadlineTimer &deadline);

// `address` as one line is known by: an IPv4 address that came as IPv6 (::ffff:127.0.0.1) as IPv4.
QHostAddress PlainAddress(const QHostAddress &address);
