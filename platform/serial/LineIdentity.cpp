/*
 * Turns a port name, a device path or a connected address into one comparable value.
 * ResolveLineIdentity lets ResolveComPort sort the name into a refusal, a network address or a
 * device, and resolveLine then builds the identity through the same two functions the port driver
 * uses on a line it has opened. Nothing here opens a line, though a network name may wait for a
 * host lookup.
 */
#include "platform/serial/LineIdentity.h"

#include "platform/network/HostLookup.h"
#include "platform/serial/ComPortNames.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace {

// Keeps the key of a local line apart from that of a network line, whose key is its bare address
// text: /dev/ttyS6 is filed as "device:/dev/ttyS6".
constexpr char DeviceKeyPrefix[] = "device:";

} // namespace

QString TLineIdentity::Key() const
{
    return Network ? Network->Text() : QLatin1String(DeviceKeyPrefix) + Device;
}

QString TLineIdentity::Text() const
{
    return Network ? Network->Text() : Device;
}

size_t qHash(const TLineIdentity &identity, size_t seed)
{
    return qHash(identity.Key(), seed);
}

TLineIdentity NamedLineIdentity(const QString &name)
{
    return {name};
}

QString StableDeviceFolder()
{
    return QStringLiteral("/dev/serial/by-id");
}

TLineIdentity DeviceLineIdentity(const QString &device, const QString &stableNames)
{
#ifdef Q_OS_WIN
    Q_UNUSED(stableNames);
    // "\\.\com7" and "COM7" both give "COM7"; any other name is only put in upper case, so case
    // never makes two lines of one.
    const std::optional<int> port = ComPortNumber(device);
    return {port ? QStringLiteral("COM%1").arg(*port) : device.toUpper()};
#else
    const QString behind = CanonicalDevice(device);
    // System is needed because links to device nodes are not listed without it. Sorting by name
    // makes the choice repeatable when several links lead to one device. A folder that does not
    // exist gives an empty list, and the device itself is used.
    const QFileInfoList names = QDir(stableNames).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot,
                                                                QDir::Name);
    for (const QFileInfo &name : names)
        if (name.isSymLink() && name.canonicalFilePath() == behind)
            return {name.absoluteFilePath()};
    return {behind};
#endif
}

TLineIdentity NetworkLineIdentity(const TNetworkAddress &reached)
{
    TNetworkAddress numeric = reached;
    // Rewriting the address gives each one a single spelling, so "0:0:0:0:0:0:0:1" and "::1"
    // compare equal. A host that is no numeric address stays as written.
    if (const QHostAddress address(reached.Host); !address.isNull())
        numeric.Host = PlainAddress(address).toString();
    return {{}, numeric};
}

namespace {

// What the device a name stands for is, `portName` being how the user named it.
TLineResolution resolveLine(const TComPortDevice &device, const QString &portName, const QDeadlineTimer &deadline,
                            const QString &stableNames)
{
    if (!device.Refusal.isEmpty())
        return {{}, device.Refusal};
    if (device.Network) {
        const THostLookup lookup = LookUpHost(device.Network->Host, deadline);
        if (lookup.Addresses.isEmpty())
            return {{}, lookup.Problem};
        // Only the first address found counts; no connection is tried.
        return {NetworkLineIdentity({device.Network->Protocol, lookup.Addresses.first().toString(), device.Network->Port})};
    }
    if (device.Path.isEmpty())
        return {{}, QStringLiteral("%1 stands for no device here").arg(portName)};
    return {DeviceLineIdentity(device.Path, stableNames)};
}

} // namespace

TLineResolution ResolveLineIdentity(const QString &portName, const QDeadlineTimer &deadline, const QString &stableNames)
{
    return resolveLine(ResolveComPort(portName), portName, deadline, stableNames);
}

TLineResolution ResolveLineIdentity(const TNamedLine &line, const QDeadlineTimer &deadline, const QString &stableNames)
{
    return resolveLine(ResolveComPort(line), line.Text(), deadline, stableNames);
}
