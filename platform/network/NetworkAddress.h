#pragma once
// Lines on the network: "tcp://HOST:PORT" (the bytes as they are) and "rfc2217://HOST:PORT"
// (Telnet with the COM-port control option), HOST being an IPv4 address, a bracketed IPv6
// address ("[::1]") or a host name.
//
// A line named on the command line by its address goes to the port as that address (see
// NamedLine.h). A comN file in the port directory that holds such an address makes that network
// line COMn (see ComPortNames.h); which names are one line is told by the line's identity (see
// LineIdentity.h), never by its name.

#include <QString>
#include <QtGlobal>
#include <variant>

enum class TNetworkProtocol { RawTcp, Rfc2217 };

struct TNetworkAddress {
    TNetworkProtocol Protocol = TNetworkProtocol::RawTcp;
    QString Host;        // without the brackets of an IPv6 address
    quint16 Port = 0;

    // "rfc2217://[::1]:4001", the form ParseNetworkAddress reads back.
    QString Text() const;

    friend bool operator==(const TNetworkAddress &, const TNetworkAddress &) = default;
};

// True for text that is meant as a network address (it starts with a scheme and "://"), right or
// wrong, so that a mistyped one is told what is wrong with it rather than taken for a port name.
bool LooksLikeNetworkAddress(const QString &text);

// The address, or a sentence saying what is wrong with the text.
std::variant<TNetworkAddress, QString> ParseNetworkAddress(const QString &text);
