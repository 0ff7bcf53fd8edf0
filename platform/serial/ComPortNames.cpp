// COM names to devices. The per-user entry wins so that a port can be pointed anywhere (a USB
// adapter with an unusual name, a simulated module) without touching /dev.

#include "platform/serial/ComPortNames.h"

#include "platform/files/QuotedText.h"
#include "platform/serial/ComPortClaim.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>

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

std::optional<int> StandardPort(const QString &device)
{
    for (const TDeviceRange &range : DeviceRanges) {
        const QString prefix = QLatin1String(range.Prefix);
        bool ok = false;
        const int index = device.startsWith(prefix) ? device.mid(prefix.size()).toInt(&ok) : -1;
        if (ok && index >= 0 && index <= range.LastPort - range.FirstPort && device == prefix + QString::number(index))
            return range.FirstPort + index;
    }
    return std::nullopt;
}

QString LinkPath(int port)
{
    return ComPortDirectory() + QStringLiteral("/com") + QString::number(port);
}

// The device itself rather than the link: programs that lock a device by its name then agree
// on the name, whichever way they reached it.
QString DeviceBehind(const QFileInfo &link)
{
    const QString canonical = link.canonicalFilePath();
    return canonical.isEmpty() ? link.symLinkTarget() : canonical;
}

// A file bigger than this holds no address, whatever it is.
constexpr qint64 LongestAddressFile = 1024;

const QString NetworkLineFileForm = QStringLiteral("one printable line, an address such as rfc2217://bench-host:4001");

// The file's one line without its line ending; nothing when it holds anything else: a second
// line, a NUL, a control character.
std::optional<QString> OnlyLine(const QByteArray &content)
{
    QByteArray line = content;
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    const QString text = QString::fromUtf8(line);
    const QList<uint> characters = text.toUcs4();
    if (!std::all_of(characters.begin(), characters.end(), [](uint c) { return QChar::isPrint(char32_t(c)); }))
        return std::nullopt;
    return text;
}

// The network line a regular comN file names: its one line, an address. A file that holds
// anything else is refused, naming the file, rather than opened as a device.
TComPortDevice NetworkLineFile(const QString &entry)
{
    QFile file(entry);
    if (!file.open(QIODevice::ReadOnly))
        return {entry, entry, QStringLiteral("the network line file %1 cannot be read: %2").arg(entry, file.errorString())};
    const QByteArray content = file.read(LongestAddressFile + 1);
    const std::optional<QString> line = content.size() > LongestAddressFile ? std::nullopt : OnlyLine(content);
    if (line && line->isEmpty())
        return {entry, entry, QStringLiteral("the network line file %1 is empty; it must hold %2").arg(entry, NetworkLineFileForm)};
    if (!line)
        return {entry, entry, QStringLiteral("the network line file %1 must hold %2, and nothing else; it holds %3")
                                  .arg(entry, NetworkLineFileForm, QuotedFromFile(QString::fromUtf8(content)))};
    const std::variant<TNetworkAddress, QString> address = ParseNetworkAddress(*line);
    if (const QString *problem = std::get_if<QString>(&address))
        return {entry, entry, QStringLiteral("the network line file %1 holds no usable address: %2").arg(entry, *problem)};
    return {entry, entry, {}, std::get<TNetworkAddress>(address)};
}

} // namespace

QString CanonicalDevice(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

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

QStringList ComPortLinks()
{
    static const QRegularExpression pattern(QStringLiteral("^com[1-9][0-9]{0,8}$"));
    QStringList links = QDir(ComPortDirectory()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    links.removeIf([](const QString &name) { return !pattern.match(name).hasMatch(); });
    std::sort(links.begin(), links.end(), [](const QString &a, const QString &b) {
        return a.mid(3).toLongLong() < b.mid(3).toLongLong();
    });
    return links;
}

QString ComPortClaimFile(int port)
{
    return LinkPath(port) + QStringLiteral(".lock");
}

namespace {

// The device of COM<port>, `portName` being how it was named; nothing named by a number: an
// absolute path (outside Windows) or any other name (on Windows), used as it stands.
TComPortDevice resolvePort(std::optional<int> port, const QString &portName)
{
    const QString entry = port ? LinkPath(*port) : QString();
    const QFileInfo link(entry);
    // No serial device is a regular file: an entry that is one, or links to one (a file kept
    // elsewhere, linked in), names a network line, rather than being opened as a device.
    if (port && link.isFile())
        return NetworkLineFile(entry);
#ifdef Q_OS_WIN
    return {portName};
#else
    if (QDir::isAbsolutePath(portName))
        return {portName};
    if (!port)
        return {};
    // A dangling link still counts: the user pointed this port somewhere, and opening it should
    // fail with that reason rather than quietly reach a different device.
    if (!link.isSymLink())
        return link.exists() ? TComPortDevice{entry, entry} : TComPortDevice{StandardDevice(*port)};

    TComPortDevice device{DeviceBehind(link), entry};
    if (IsPseudoTerminalPath(link.symLinkTarget()) || IsPseudoTerminalPath(device.Path)) {
        const std::optional<TComPortClaimHolder> holder = LiveComPortClaim(*port);
        // The claim is on the device, however the holder's note and the link spell it.
        const bool claimed = holder && CanonicalDevice(holder->Device) == CanonicalDevice(link.symLinkTarget());
        if (!claimed && IsControllingTerminalInUse(device.Path))
            device.Refusal = QStringLiteral("%1 leads to the pseudo-terminal %2, which a running program (a shell or "
                                            "a terminal window) has as its terminal: the program that made the "
                                            "link has ended and the terminal went to someone else, so it is not "
                                            "opened; remove the link, or point it at the terminal of the program "
                                            "that simulates the module (korvex-sim --com %3, socat or an emulator)")
                                 .arg(entry, link.symLinkTarget(), QString::number(*port));
    }
    return device;
#endif
}

} // namespace

TComPortDevice ResolveComPort(const QString &portName)
{
    if (LooksLikeNetworkAddress(portName)) {
        const std::variant<TNetworkAddress, QString> address = ParseNetworkAddress(portName);
        if (const QString *problem = std::get_if<QString>(&address))
            return {{}, {}, *problem};
        return {{}, {}, {}, std::get<TNetworkAddress>(address)};
    }
    return resolvePort(ComPortNumber(portName), portName);
}

TComPortDevice ResolveComPort(const TNamedLine &line)
{
    if (const std::optional<TNetworkAddress> address = line.Network())
        return {{}, {}, {}, *address};
    return resolvePort(line.ComNumber(), line.Text());
}

std::optional<int> ComPortOfDevice(const QString &devicePath)
{
#ifdef Q_OS_WIN
    return ComPortNumber(devicePath);
#else
    const QString wanted = CanonicalDevice(devicePath);
    for (const QString &link : ComPortLinks()) {
        const QString name = link.toUpper();
        const TComPortDevice device = ResolveComPort(name);
        if (device.Refusal.isEmpty() && CanonicalDevice(device.Path) == wanted)
            return ComPortNumber(name);
    }
    const std::optional<int> port = StandardPort(wanted);
    // A comN entry hides the fixed device of the same number.
    const QFileInfo entry(port ? LinkPath(*port) : QString());
    if (port && (entry.exists() || entry.isSymLink()))
        return std::nullopt;
    return port;
#endif
}

QString ComPortNamingAdvice(const QString &devicePath)
{
    if (const std::optional<int> port = ComPortOfDevice(devicePath))
        return QStringLiteral("%1 is COM%2").arg(devicePath, QString::number(*port));
    return QStringLiteral("%1 has no COM number; give it one with a link in the port directory "
                          "(ln -s %1 %2/comN) and use that N")
        .arg(devicePath, ComPortDirectory());
}

QString DevicePermissionAdvice(const QString &device)
{
    const QFileInfo node(device);
    if (node.permission(QFileDevice::ReadGroup | QFileDevice::WriteGroup))
        return QStringLiteral("join its group %1 with `sudo usermod -aG %1 $USER`, then log in again").arg(node.group());
    return QStringLiteral("it belongs to %1 and no group may open it; run as %1 or ask an administrator").arg(node.owner());
}

QString DescribeComPort(const QString &portName, const TComPortDevice &device)
{
    const std::optional<int> port = ComPortNumber(portName);
    if (port && device.Network)
        return device.Link.isEmpty() ? device.Network->Text()
                                     : QStringLiteral("COM%1 (%2, network line %3)")
                                           .arg(QString::number(*port), device.Network->Text(), QFileInfo(device.Link).fileName());
    if (!port)
        return portName;
    const QString label = QStringLiteral("COM%1").arg(*port);
    // A comN file that names no usable network line: its refusal names the file.
    if (device.Path.isEmpty() || device.Path == portName || device.Path == device.Link)
        return label;
    if (!device.Link.isEmpty())
        return QStringLiteral("%1 (%2, linked as %3)").arg(label, device.Path, QFileInfo(device.Link).fileName());
    return QStringLiteral("%1 (%2)").arg(label, device.Path);
}
