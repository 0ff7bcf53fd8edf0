// Follows the same resolution as opening the port (ResolveComPort), so the line never promises
// a device the open would not use, and says so when the open would refuse the device.

#include "platform/serial/ComPortDescription.h"

#include "platform/serial/ComPortNames.h"
#include "platform/files/NumberText.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSerialPortInfo>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace {

QString Presence(const QString &path)
{
    if (!QFileInfo::exists(path))
        return QStringLiteral(": not present");
    const QString refusal = ComPortAccessRefusal(path);
    return refusal.isEmpty() ? QString() : QStringLiteral(", but %1").arg(refusal);
}

} // namespace

// Only the device's own access rights say whether this user may open it: the serial port
// reports a busy device (locked or held exclusively by another program) as a permission error
// too. Windows has no such rights on COM ports.
QString ComPortAccessRefusal(const QString &device)
{
#ifdef Q_OS_WIN
    Q_UNUSED(device);
    return {};
#else
    if (!QFileInfo::exists(device) || ::access(QFile::encodeName(device).constData(), R_OK | W_OK) == 0)
        return {};
    return QStringLiteral("this user may not open the device; %1").arg(DevicePermissionAdvice(device));
#endif
}

QString ComPortDescription(int portNumber)
{
    const QString port = QStringLiteral("COM%1").arg(portNumber);
    const TComPortDevice device = ResolveComPort(port);
    if (!device.Refusal.isEmpty())
        return QStringLiteral("%1: %2").arg(port, device.Refusal);
    if (device.Network)
        return QStringLiteral("%1 is the network line %2 (from the file %3)").arg(port, device.Network->Text(), device.Link);
#ifdef Q_OS_WIN
    return QStringLiteral("%1 is opened as %2").arg(port, QStringLiteral("\\\\.\\") + port);
#else
    if (device.Path.isEmpty()) {
        return QStringLiteral("%1 has no device here; a link com%2 in %3 gives it one")
            .arg(port, QString::number(portNumber), QDir::toNativeSeparators(ComPortDirectory()));
    }
    const QFileInfo link(device.Link);
    if (link.isSymLink()) {
        return QStringLiteral("%1 is the link %2 to %3%4")
            .arg(port, link.fileName(), link.symLinkTarget(), Presence(device.Path));
    }
    return QStringLiteral("%1 is %2 here%3").arg(port, device.Path, Presence(device.Path));
#endif
}

namespace {

// USB identifiers are written in lower case, as lsusb and the kernel write them.
QString UsbIdentifier(quint16 identifier) { return HexDigits(identifier, 4).toLower(); }

QString NetworkLineDescription(const QString &address)
{
    return QStringLiteral("network line %1").arg(address);
}

QString HardwareDescription(const QSerialPortInfo &info)
{
    QStringList words;
    for (const QString &word : {info.manufacturer(), info.description()}) {
        if (!word.isEmpty() && !words.contains(word))
            words << word;
    }
    if (info.hasVendorIdentifier() && info.hasProductIdentifier())
        words << QStringLiteral("(USB %1:%2)").arg(UsbIdentifier(info.vendorIdentifier()),
                                                    UsbIdentifier(info.productIdentifier()));
    return words.isEmpty() ? QStringLiteral("serial port %1").arg(info.systemLocation())
                           : QStringLiteral("%1, %2").arg(words.join(QLatin1Char(' ')), info.systemLocation());
}

} // namespace

QList<TPresentComPort> PresentComPorts(int lastPort)
{
    QHash<QString, QString> hardware;   // canonical device path (Windows: port name) -> description
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
#ifdef Q_OS_WIN
        hardware.insert(info.portName().toUpper(), HardwareDescription(info));
#else
        hardware.insert(QFileInfo(info.systemLocation()).canonicalFilePath(), HardwareDescription(info));
#endif
    }
    QList<TPresentComPort> present;
    for (int number = 1; number <= lastPort; ++number) {
        const QString port = QStringLiteral("COM%1").arg(number);
        const TComPortDevice device = ResolveComPort(port);
        if (device.Network) {
            present.append({number, NetworkLineDescription(device.Network->Text()), {}, true});
            continue;
        }
#ifdef Q_OS_WIN
        if (hardware.contains(port))
            present.append({number, hardware.value(port)});
#else
        if (device.Path.isEmpty() || !device.Refusal.isEmpty() || !QFileInfo::exists(device.Path))
            continue;
        const QString canonical = QFileInfo(device.Path).canonicalFilePath();
        const QString refusal = ComPortAccessRefusal(canonical);
        if (hardware.contains(canonical))
            present.append({number, hardware.value(canonical), refusal});
        else if (canonical.startsWith(QLatin1String("/dev/pts/")))
            present.append({number, QStringLiteral("pseudo-terminal %1 (a simulated module)").arg(canonical), refusal});
#endif
    }
    return present;
}
