// COM names to devices. The per-user entry wins so that a port can be pointed anywhere (a USB
// adapter with an unusual name, a simulated module) without touching /dev.

#include "ComPortNames.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

struct TDeviceRange {
    int FirstPort;
    int LastPort;
    const char *Prefix;
};

constexpr TDeviceRange DeviceRanges[] = {
    {1, 32, "/dev/ttyS"},
    {33, 64, "/dev/ttyUSB"},
    {65, 96, "/dev/ttyACM"},
};

QString StandardDevice(int port)
{
    for (const TDeviceRange &range : DeviceRanges) {
        if (port >= range.FirstPort && port <= range.LastPort)
            return QLatin1String(range.Prefix) + QString::number(port - range.FirstPort);
    }
    return {};
}

// A dangling link still counts: the user pointed this port somewhere, and opening it should
// fail with that reason rather than quietly reach a different device.
bool EntryExists(const QString &path)
{
    const QFileInfo entry(path);
    return entry.exists() || entry.isSymLink();
}

} // namespace

std::optional<int> ComPortNumber(const QString &portName)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^(?:\\\\\.\\)?COM([1-9][0-9]{0,8})$)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(portName);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt();
}

QString ComPortDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/korvex/ports");
}

QString ComPortDevicePath(const QString &portName)
{
#ifdef Q_OS_WIN
    return portName;
#else
    if (QDir::isAbsolutePath(portName))
        return portName;
    const std::optional<int> port = ComPortNumber(portName);
    if (!port)
        return {};
    const QString entry = ComPortDirectory() + QStringLiteral("/com") + QString::number(*port);
    return EntryExists(entry) ? entry : StandardDevice(*port);
#endif
}
