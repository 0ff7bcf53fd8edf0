#pragma once
// Windows port names ("COM7", "\\.\COM7") and the devices they stand for on other systems.
//
// Outside Windows, COMn is first looked up as the entry "comn" in the per-user port directory
// (GenericConfigLocation/korvex/ports, usually a symlink to a device or a pseudo-terminal);
// without such an entry COM1-32 are /dev/ttyS0-31, COM33-64 /dev/ttyUSB0-31 and COM65-96
// /dev/ttyACM0-31. A regular file "comn" that holds one line, a network address (see
// NetworkAddress.h), makes COMn that network line, on every system. A link to a pseudo-terminal is followed only while the program that made it
// still claims it (see ComPortClaim.h). On Windows a name is used as it stands.

#include "platform/network/NetworkAddress.h"
#include "platform/serial/NamedLine.h"

#include <QString>
#include <QStringList>
#include <optional>

// The n of "COMn" or "\\.\COMn" in any case; nothing for any other name.
std::optional<int> ComPortNumber(const QString &portName);

// The per-user directory that holds the comN entries.
QString ComPortDirectory();

// The comN entries of the port directory, in number order ("com3", "com12").
QStringList ComPortLinks();

// The file a program locks while it claims COM<port> for a link it made.
QString ComPortClaimFile(int port);

struct TComPortDevice {
    QString Path{};    // the device to open; empty when the name stands for no device
    QString Link{};    // the comN entry the name went through, if any
    QString Refusal{}; // why the device must not be opened; empty when it may be
    std::optional<TNetworkAddress> Network{};   // the network line the name stands for instead, if any
};

// The device a port name stands for, or the network line a network address names. Absolute
// paths are used as they stand.
TComPortDevice ResolveComPort(const QString &portName);
// The device of the line the user named, or its network address as it stands.
TComPortDevice ResolveComPort(const TNamedLine &line);

// The COM number that reaches `devicePath`: a comN entry leading to it first, then the fixed
// ranges. Nothing when no name reaches it.
std::optional<int> ComPortOfDevice(const QString &devicePath);

// For someone who named a device where a port is wanted: the port that reaches it ("/dev/ttyUSB0
// is COM33"), or how to give it one.
QString ComPortNamingAdvice(const QString &devicePath);

// The device a chain of links ends at; the path as written, cleaned, where it ends at nothing.
QString CanonicalDevice(const QString &path);

// For a device this user may not open: the group to join ("join its group dialout with `sudo
// usermod -aG dialout $USER`, then log in again"), or who may open it when no group may.
QString DevicePermissionAdvice(const QString &device);

// How a message names the port: "COM7 (/dev/ttyS6)", "COM7 (/dev/pts/3, through the port link
// com7)", "COM5 (rfc2217://bench:4001, network line com5)"; an absolute path as it stands, a
// network line named by its address as that address. The "\\.\" prefix is left out.
QString DescribeComPort(const QString &portName, const TComPortDevice &device);
