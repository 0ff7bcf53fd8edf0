// The address syntax of a line on the network.

#include "platform/network/NetworkAddress.h"

#include "platform/files/QuotedText.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <optional>

namespace {

constexpr char RawScheme[] = "tcp";
constexpr char Rfc2217Scheme[] = "rfc2217";

QString Example()
{
    return QStringLiteral("tcp://HOST:PORT or rfc2217://HOST:PORT, e.g. rfc2217://bench-host:4001 or tcp://[::1]:4001");
}

// Case is ignored, so "TCP" selects RawTcp; an empty result lets ParseNetworkAddress name the
// unknown scheme in its message.
std::optional<TNetworkProtocol> ProtocolOf(const QString &scheme)
{
    if (scheme.compare(QLatin1String(RawScheme), Qt::CaseInsensitive) == 0)
        return TNetworkProtocol::RawTcp;
    if (scheme.compare(QLatin1String(Rfc2217Scheme), Qt::CaseInsensitive) == 0)
        return TNetworkProtocol::Rfc2217;
    return std::nullopt;
}

// A host name as DNS allows it: letters, digits, hyphens and dots.
bool IsHostName(const QString &host)
{
    // Each label has 1 to 63 characters and starts with a letter or digit; a dotted IPv4 address
    // passes as four such labels.
    static const QRegularExpression pattern(QStringLiteral(R"(^[A-Za-z0-9]([A-Za-z0-9-]{0,62})(\.[A-Za-z0-9]([A-Za-z0-9-]{0,62}))*\.?$)"));
    return host.size() <= 253 && pattern.match(host).hasMatch();
}

} // namespace

QString TNetworkAddress::Text() const
{
    // A parsed host holds a colon only when it is IPv6, so the brackets go back on to keep the
    // port's colon apart: ::1 with port 4001 gives [::1]:4001.
    const QString host = Host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(Host) : Host;
    const char *scheme = Protocol == TNetworkProtocol::RawTcp ? RawScheme : Rfc2217Scheme;
    return QStringLiteral("%1://%2:%3").arg(QLatin1String(scheme), host, QString::number(Port));
}

bool LooksLikeNetworkAddress(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    return pattern.match(text).hasMatch();
}

std::variant<TNetworkAddress, QString> ParseNetworkAddress(const QString &text)
{
    // Group 1 is the scheme, 2 the host with any brackets, 3 the text inside them, 4 the port. The
    // port group takes anything but a slash, so a bad or absent port still matches and gets its
    // own message below.
    static const QRegularExpression pattern(QStringLiteral(R"(^([A-Za-z][A-Za-z0-9+.-]*)://(\[([^\]]*)\]|[^:/\[\]]*)(?::([^/]*))?$)"));
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    const QString shown = ShortenedFromFile(text);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return QStringLiteral("%1 is no network address; use %2").arg(shown, Example());
    const std::optional<TNetworkProtocol> protocol = ProtocolOf(match.captured(1));
    if (!protocol)
        return QStringLiteral("%1 is no network address: %2:// is no protocol here; use %3")
            .arg(shown, ShortenedFromFile(match.captured(1)), Example());
    // Group 3 is empty both for a bare host and for "[]", so the opening bracket in group 2 tells
    // them apart; "[]" is then reported as a missing host.
    const bool bracketed = match.capturedLength(3) > 0 || match.captured(2).startsWith(QLatin1Char('['));
    const QString host = bracketed ? match.captured(3) : match.captured(2);
    if (host.isEmpty())
        return QStringLiteral("%1 is no network address: the host is missing; use %2").arg(shown, Example());
    // An IPv4 address in brackets is refused too, as its protocol is not IPv6.
    if (bracketed && QHostAddress(host).protocol() != QAbstractSocket::IPv6Protocol)
        return QStringLiteral("%1 is no network address: [%2] is no IPv6 address").arg(shown, ShortenedFromFile(host));
    if (!bracketed && !IsHostName(host))
        return QStringLiteral("%1 is no network address: %2 is no host name or IPv4 address (an IPv6 address goes "
                              "in brackets, e.g. [::1])").arg(shown, ShortenedFromFile(host));
    // Digits alone: toUInt would also take a sign and spaces around them. Leading zeros are
    // digits too (047312 is port 47312); a number too big for toUInt fails it and is refused.
    const QString portText = match.captured(4);
    bool fits = false;
    const uint port = digits.match(portText).hasMatch() ? portText.toUInt(&fits) : 0;
    // The range is checked on the wide value, before the narrowing to quint16, which would turn
    // 70000 into 4464. An empty port leaves fits false and ends here as well.
    if (!fits || port < 1 || port > 65535)
        return QStringLiteral("%1 is no network address: it needs a TCP port from 1 to 65535 after the host, in "
                              "digits alone (%2)").arg(shown, Example());
    // Lower case makes addresses that differ only in the host's letter case compare equal.
    return TNetworkAddress{*protocol, host.toLower(), quint16(port)};
}
