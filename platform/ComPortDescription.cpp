// Follows the same resolution as opening the port (ResolveComPort), so the line never promises
// a device the open would not use, and says so when the open would refuse the device.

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
    const TComPortDevice device = ResolveComPort(port);
    if (!device.Refusal.isEmpty())
        return QStringLiteral("%1: %2").arg(port, device.Refusal);
    if (device.Path.isEmpty()) {
        return QStringLiteral("%1 has no device here; a link com%2 in %3 gives it one")
            .arg(port)
            .arg(portNumber)
            .arg(QDir::toNativeSeparators(ComPortDirectory()));
    }
    const QFileInfo link(device.Link);
    if (link.isSymLink()) {
        return QStringLiteral("%1 is the link %2 to %3%4")
            .arg(port, link.fileName(), link.symLinkTarget(), Presence(device.Path));
    }
    return QStringLiteral("%1 is %2 here%3").arg(port, device.Path, Presence(device.Path));
#endif
}
