#pragma once
// What a line is, however the user named it. A COM number, a comN link or file, a device path
// behind links and an address are spellings; the journal of unfinished writes, the check that
// two targets are never one line and every other rule about "the same line" go by this value,
// decided once, when the name is resolved (for a line that is opened: as it was opened).
//
// A local line is the device a chain of links ends at, known by its stable name where the system
// gives it one: the link in /dev/serial/by-id that leads to it carries the adapter's own serial
// number and survives a replug in another order, which /dev/ttyUSB0 does not. A network line is
// its scheme with the numeric address and port its name resolved to, so that "localhost" and
// "127.0.0.1", or a comN file and the address it holds, are one line.

#include "platform/network/NetworkAddress.h"
#include "platform/serial/NamedLine.h"

#include <QDeadlineTimer>
#include <QString>

#include <optional>

struct TLineIdentity {
    QString Device{};                           // a local line: its stable name, or its device
    std::optional<TNetworkAddress> Network{};   // a network line: the host numeric

    // The text that stands for the line where it is stored (the journal's records): one line,
    // one key, and the key made here only. It is never read back as a line.
    QString Key() const;
    // "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "rfc2217://127.0.0.1:4001".
    QString Text() const;

    friend bool operator==(const TLineIdentity &, const TLineIdentity &) = default;
};

size_t qHash(const TLineIdentity &identity, size_t seed = 0);

// A line known by `name` alone, where what it is cannot be told (a simulated line of a test, a
// host that does not resolve now): the records filed under it are still its own.
TLineIdentity NamedLineIdentity(const QString &name);

// Where the system keeps the stable names of serial devices: /dev/serial/by-id.
QString StableDeviceFolder();

// The line of the local device `device`, reached through any chain of links: its stable name,
// the link in `stableNames` that leads to the same device, or else the device itself.
TLineIdentity DeviceLineIdentity(const QString &device, const QString &stableNames = StableDeviceFolder());

// The line of a network connection made to `reached` (its host a numeric address).
TLineIdentity NetworkLineIdentity(const TNetworkAddress &reached);

struct TLineResolution {
    std::optional<TLineIdentity> Identity{};
    QString Problem{};   // why the name stands for no line now; empty when it does
};

// The line `portName` names ("COM7", "\\.\COM7", a network address), a host name resolved
// within `deadline`, for callers that do not open it: the identity of a line that is opened is
// the one its port component reports.
TLineResolution ResolveLineIdentity(const QString &portName, const QDeadlineTimer &deadline,
                                    const QString &stableNames = StableDeviceFolder());
// The same for the line the user named, its network address taken as it stands.
TLineResolution ResolveLineIdentity(const TNamedLine &line, const QDeadlineTimer &deadline,
                                    const QString &stableNames = StableDeviceFolder());
