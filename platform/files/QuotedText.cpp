/*
 * Turns text into a form a message can show, one code point at a time; both public routes share
 * one escaping step, and only the quoting route limits length.
 */
#include "platform/files/QuotedText.h"

namespace {

QString Shown(char32_t character)
{
    if (QChar::isPrint(character))
        return QString::fromUcs4(&character, 1);
    if (character <= 0xFF)
        return QStringLiteral("\\x%1").arg(uint(character), 2, 16, QLatin1Char('0'));
    return QStringLiteral("\\u{%1}").arg(uint(character), 4, 16, QLatin1Char('0'));
}

} // namespace

QString PrintableText(const QString &text)
{
    QString shown;
    for (const uint character : text.toUcs4())
        shown += Shown(character);
    return shown;
}

QString ShortenedFromFile(const QString &text)
{
    QString shown;
    const QList<uint> characters = text.toUcs4();   // never half a character
    for (const uint character : characters) {
        const QString next = Shown(character);
        // Length is counted after escaping, and an escape is never split: with 38 units shown, a
        // four-unit \x0a is dropped for the ellipsis.
        if (shown.size() + next.size() > QuotedTextLimit)
            return shown + QChar(0x2026);
        shown += next;
    }
    return shown;
}

QString QuotedFromFile(const QString &text)
{
    return QLatin1Char('"') + ShortenedFromFile(text) + QLatin1Char('"');
}
