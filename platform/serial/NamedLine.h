#pragma once
// The line the user named: a COM port by its number, or a line on the network by its address.
// It goes as it is from the command line or the window to the port component, which opens it
// without reading it back from text; Text() is how messages and reports name it.

#include "platform/network/NetworkAddress.h"

#include <QString>
#include <optional>
#include <variant>

class TNamedLine {
public:
    // A COM number: the window, its settings and the file format name a port by it, so it stands
    // for the line wherever one is wanted.
    TNamedLine(int comNumber = 1) : FLine(comNumber) {}
    TNamedLine(const TNetworkAddress &address) : FLine(address) {}

    // The n of COMn; nothing for a network line.
    std::optional<int> ComNumber() const;
    // The address of a network line; nothing for a COM port.
    std::optional<TNetworkAddress> Network() const;

    // "COM7", or the address of a network line ("rfc2217://bench:4001").
    QString Text() const;
    // What the port component is given as its name: "\\.\COM7", or the address.
    QString PortName() const;

    friend bool operator==(const TNamedLine &, const TNamedLine &) = default;

private:
    std::variant<int, TNetworkAddress> FLine;
};

size_t qHash(const TNamedLine &line, size_t seed = 0);
