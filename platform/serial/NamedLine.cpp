// The line the user named: a COM number or a network address, and the texts that name it.

#include "platform/serial/NamedLine.h"

#include <QHashFunctions>

// Each query tests which alternative the variant holds, so a line answers to ComNumber or to
// Network but not both, and the two text forms agree for a network address and differ only for a
// COM port.
std::optional<int> TNamedLine::ComNumber() const
{
    if (const int *number = std::get_if<int>(&FLine))
        return *number;
    return std::nullopt;
}

std::optional<TNetworkAddress> TNamedLine::Network() const
{
    if (const TNetworkAddress *address = std::get_if<TNetworkAddress>(&FLine))
        return *address;
    return std::nullopt;
}

QString TNamedLine::Text() const
{
    if (const TNetworkAddress *address = std::get_if<TNetworkAddress>(&FLine))
        return address->Text();
    return QStringLiteral("COM%1").arg(std::get<int>(FLine));
}

QString TNamedLine::PortName() const
{
    if (const TNetworkAddress *address = std::get_if<TNetworkAddress>(&FLine))
        return address->Text();
    // The device prefix lets Windows open ports above COM9, which the bare name does not reach.
    return QStringLiteral("\\\\.\\COM%1").arg(std::get<int>(FLine));
}

size_t qHash(const TNamedLine &line, size_t seed)
{
    // COM port 7 hashes as the string "COM7", mixed with the caller's seed.
    return qHash(line.Text(), seed);
}
