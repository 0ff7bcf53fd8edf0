#pragma once
// Windows port names ("COM7", "\\.\COM7") and the devices they stand for on other systems.
//
// Outside Windows, COMn is first looked up as the entry "comn" in the per-user port directory
// (GenericConfigLocation/korvex/ports, usually a symlink to a device or a pseudo-terminal);
// without such an entry COM1-32 are /dev/ttyS0-31, COM33-64 /dev/ttyUSB0-31 and COM65-96
// /dev/ttyACM0-31. On Windows a name is used as it stands.

#include <QString>
#include <optional>

// The n of "COMn" or "\\.\COMn" in any case; nothing for any other name.
std::optional<int> ComPortNumber(const QString &portName);

// The per-user directory that holds the comN entries.
QString ComPortDirectory();

// The device to open for a port name; empty when the name stands for no device.
// Absolute paths are used as they stand.
QString ComPortDevicePath(const QString &portName);
