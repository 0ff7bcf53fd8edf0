/*
 * Builds the whole file as text in memory: the stored body becomes one Item per piece under
 * FirmwareList, then the header follows as a single Profile element.
 */
#include "storage/ApplicationImageWriter.h"

#include <QXmlStreamWriter>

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
    // The last piece takes what is left: 70 bytes at 32 give 32, 32 and 6. pieceSize must be
    // positive for the loop to end.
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
