// Follows the same resolution as opening the port (ComPortDevicePath), so the line never
// promises a device the open would not use.

#include "ComPortDescription.h"

#include "ComPortNames.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString Presence(const QString &path)
{
    return QFileInfo::exists(path) ? QString() : QStringLiteral(": not present");
}

} // namespace

QString ComPortDescription(int portNumber)
{
    const QString port = QStringLiteral("COM%1").arg(portNumber);
#ifdef Q_OS_WIN
    return QStringLiteral("%1 is opened as %2").arg(port, QStringLiteral("\\\\.\\") + port);
#else
    const QString device = ComPortDevicePath(port);
    const QString directory = ComPortDirectory();
    const QString entryName = QStringLiteral("com%1").arg(portNumber);
    if (device.isEmpty()) {
        return QStringLiteral("%1 has no device here; a link %2 in %3 gives it one")
            .arg(port, entryName, QDir::toNativeSeparators(directory));
    }
    const QFileInfo entry(device);
    if (entry.isSymLink()) {
        return QStringLiteral("%1 is the link %2 to %3%4")
            .arg(port, entryName, entry.symLinkTarget(), Presence(device));
    }
    return QStringLiteral("%1 is %2 here%3").arg(port, device, Presence(device));
#endif
}
