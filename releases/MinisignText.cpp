/*
 * Shared steps of both minisign parsers: split the text into an exact number of lines, check a
 * comment's prefix, decode a base64 line to an exact size. Each returns a problem in words instead
 * of throwing, and the parsers pass it on as it is.
 */
#include "releases/MinisignText.h"

#include <algorithm>

std::variant<QList<QByteArray>, QString> MinisignLines(const QByteArray &text, int count)
{
    // "a\nb\n" splits into "a", "b" and "", and the empty end is dropped, leaving 2. Only one is
    // dropped, so a further blank line counts as a line too many. Empty text ends with 0 lines.
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();   // the newline that ends the last line
    for (QByteArray &line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    if (lines.size() < count) {
        const QString has = lines.size() == 1 ? QStringLiteral("one line") : QString::number(lines.size()) + QStringLiteral(" lines");
        return QStringLiteral("it has %1, and needs %2 lines (is it cut short?)").arg(has, QString::number(count));
    }
    if (lines.size() > count)
        return QStringLiteral("it has %1 lines, more than the %2 it should have")
            .arg(QString::number(lines.size()), QString::number(count));
    return lines;
}

QString CommentLineProblem(const QByteArray &line, const char *prefix, int number)
{
    if (line.startsWith(prefix))
        return {};
    return QStringLiteral("line %1 does not begin with \"%2\"").arg(QString::number(number), QString::fromLatin1(prefix));
}

std::variant<QByteArray, QString> MinisignBase64(const QByteArray &line, int number, qsizetype size)
{
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(line, QByteArray::AbortOnBase64DecodingErrors);
    // An empty line decodes without error to no bytes, so it needs its own test to get this
    // message rather than the one on size.
    if (!decoded || line.isEmpty())
        return QStringLiteral("line %1 is not base64 text").arg(number);
    if (decoded.decoded.size() != size)
        return QStringLiteral("line %1 holds %2 bytes, and should hold %3")
            .arg(QString::number(number), QString::number(decoded.decoded.size()), QString::number(size));
    return decoded.decoded;
}

QString KeyIdText(const QByteArray &keyId)
{
    // Reversed in a copy, as the caller's id stays in stored order for lookups: bytes 01 02 03 04
    // 05 06 07 08 show as 0807060504030201.
    QByteArray shown = keyId;
    std::reverse(shown.begin(), shown.end());
    return QString::fromLatin1(shown.toHex().toUpper());
}
