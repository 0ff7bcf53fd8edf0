/*
 * Formats 16-bit image header words as hexadecimal text of fixed width, so that leading zeros stay
 * visible.
 */
#include "devicelink/ImageHeaderText.h"

#include "devicelink/ApplicationImage.h"
#include "platform/files/NumberText.h"

#include <QStringList>

QString Crc16Text(quint16 crc)
{
    return HexDigits(crc, 4);
}

QString Word2Text(quint16 word2)
{
    return QStringLiteral("%1 (0x%2)").arg(QString::number(word2), HexDigits(word2, 4));
}

QString HeaderWordsText(std::span<const quint8> header)
{
    QStringList words;
    // Both bytes of a word must be present, so an odd last byte is left out: 8 bytes give four
    // words, 7 give three.
    for (size_t word = 0; 2 * word + 1 < header.size(); ++word)
        words << QLatin1String("0x") + HexDigits(ImageHeaderWord(header, int(word)), 4);
    return words.join(QLatin1Char(' '));
}
