#include "platform/files/QuotedText.h"

QString ShortenedFromFile(const QString &text)
{
    if (text.size() <= QuotedTextLimit)
        return text;
    qsizetype cut = QuotedTextLimit;
    if (text[cut - 1].isHighSurrogate())   // never half a character
        --cut;
    return text.left(cut) + QChar(0x2026);
}

QString QuotedFromFile(const QString &text)
{
    return QLatin1Char('"') + ShortenedFromFile(text) + QLatin1Char('"');
}
