/*
 * Turns a plain body into the stored form of an image, then writes that form as XML. The two steps
 * are separate, so the XML writer takes any header and body as given and checks neither.
 */
#include "tools/korvex-mkimage/ApplicationImageWriter.h"

#include "devicelink/ApplicationImage.h"
#include "devicelink/Crc16.h"

#include <QXmlStreamWriter>

namespace {

void appendWord(QByteArray &bytes, quint16 word)
{
    // High byte first: 0x1234 is stored as 12 34.
    bytes.append(char(word >> 8));
    bytes.append(char(word & 0xFF));
}

} // namespace

TApplicationImage BuildApplicationImage(const QByteArray &plainBody, quint16 word2)
{
    // The length has to fit the 16 bits of word 0.
    Q_ASSERT(plainBody.size() <= 0xFFFF);
    TApplicationImage image;
    appendWord(image.Header, quint16(plainBody.size()));
    appendWord(image.Header, Crc16(plainBody));
    appendWord(image.Header, word2);
    // The header holds just three words here, so this CRC covers bytes 0 to 5.
    appendWord(image.Header, Crc16(image.Header));
    // The offset comes from the finished header, so all four words must be in place first.
    const quint8 offset = ImageBodyOffset(ImageBytes(image.Header));
    image.StoredBody = plainBody;
    // The sum wraps at 256: F0 raised by 20 (hex) is stored as 10.
    for (char &byte : image.StoredBody)
        byte = char(quint8(byte) + offset);
    return image;
}

QByteArray ApplicationImageXml(const QByteArray &header, const QByteArray &storedBody, int pieceSize)
{
    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement("config");
    writer.writeAttribute("Application", "TarselKorvex");
    writer.writeAttribute("Version", "1");
    writer.writeStartElement("FirmwareList");
    // pieceSize must be positive or the loop would not advance. With 32, a 70-byte body gives
    // pieces of 32, 32 and 6 bytes.
    for (qsizetype at = 0; at < storedBody.size(); at += pieceSize) {
        writer.writeStartElement("Item");
        writer.writeTextElement("Code", QString::fromLatin1(storedBody.mid(at, pieceSize).toHex().toUpper()));
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writer.writeTextElement("Profile", QString::fromLatin1(header.toHex().toUpper()));
    writer.writeEndElement();
    writer.writeEndDocument();
    return xml;
}
