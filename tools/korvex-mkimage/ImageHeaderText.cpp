/*
 * Formats header values as fixed-width uppercase hex, so that reports line up.
 */
#include "tools/korvex-mkimage/ImageHeaderText.h"

#include "devicelink/ApplicationImage.h"

#include <QStringList>

namespace {

QString hexWord(quint16 word)
{
    return QString::number(word, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

} // namespace

QString Crc16Text(quint16 crc)
{
    return hexWord(crc);
}

QString Word2Text(quint16 word2)
{
    // 10 shows as "10 (0x000A)".
    return QStringLiteral("%1 (0x%2)").arg(QString::number(word2), hexWord(word2));
}

QString HeaderWordsText(std::span<const quint8> header)
{
    QStringList words;
    // Only complete words are shown: 7 bytes give three, and an empty header gives an empty
    // string.
    for (size_t word = 0; 2 * word + 1 < header.size(); ++word)
        words << QLatin1String("0x") + hexWord(ImageHeaderWord(header, int(word)));
    return words.join(QLatin1Char(' '));
}
