// QtXml's DOM holds the document. Input is screened with QXmlStreamReader before the DOM sees
// it: a DOCTYPE is refused before anything in it is expanded, and deep nesting is refused
// because building a deep DOM tree takes time that grows with the square of the depth.

#include "XmlDocument.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>
#include <QXmlStreamReader>

namespace {

constexpr int IndentWidth = 2;

[[noreturn]] void fail(const QString &message)
{
    throw EXmlError(message);
}

[[noreturn]] void failOn(const QFileDevice &file, const QString &fileName)
{
    fail(fileName + QStringLiteral(": ") + file.errorString());
}

// Refuses what the DOM must never be given; also reports malformed input with its position.
void screen(const QByteArray &content)
{
    QXmlStreamReader reader(content);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            fail(QStringLiteral("a document type declaration is not accepted"));
        case QXmlStreamReader::StartElement:
            if (++depth > TXmlDocument::MaxDepth)
                fail(QStringLiteral("elements nested deeper than %1 levels").arg(TXmlDocument::MaxDepth));
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        fail(QStringLiteral("line %1, column %2: %3")
                 .arg(reader.lineNumber())
                 .arg(reader.columnNumber())
                 .arg(reader.errorString()));
}

QByteArray readBounded(QIODevice &device, const QString &what)
{
    QByteArray content = device.read(TXmlDocument::MaxInputSize + 1);
    if (content.size() > TXmlDocument::MaxInputSize)
        fail(QStringLiteral("%1 is larger than %2 bytes").arg(what).arg(TXmlDocument::MaxInputSize));
    return content;
}

// QSaveFile writes beside the target and renames over it. Unbuffered, because a buffered
// QSaveFile (Qt 6.4) commits a truncated file when the disk fills during its final flush;
// here every short write shows at once and the next attempt brings out the reason.
void replaceFile(const QString &fileName, const QByteArray &content)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        failOn(file, fileName);
    for (qint64 written = 0; written < content.size();) {
        const qint64 step = file.write(content.constData() + written, content.size() - written);
        if (step <= 0)
            failOn(file, fileName);
        written += step;
    }
    if (!file.commit())
        failOn(file, fileName);
}

} // namespace

std::optional<QString> TXmlNode::Attribute(const QString &name) const
{
    const QDomElement element = Node.toElement();
    if (!element.hasAttribute(name))
        return std::nullopt;
    return element.attribute(name);
}

void TXmlNode::SetAttribute(const QString &name, const QString &value)
{
    Node.toElement().setAttribute(name, value);
}

TXmlNode TXmlNode::ChildElement(const QString &name) const
{
    for (QDomNode child = Node.firstChild(); !child.isNull(); child = child.nextSibling())
        if (child.isElement() && child.nodeName() == name)
            return TXmlNode(child);
    return {};
}

TXmlNode TXmlNode::AppendElement(const QString &name)
{
    return TXmlNode(Node.appendChild(Node.ownerDocument().createElement(name)));
}

QString TXmlNode::Text() const
{
    const QDomNode first = Node.firstChild();
    if (first.isNull())
        return {};
    if (first.isText() && first.nextSibling().isNull())   // isText() covers CDATA sections too
        return first.nodeValue();
    fail(QStringLiteral("element %1 holds more than text").arg(Name()));
}

void TXmlNode::SetText(const QString &text)
{
    if (!text.isEmpty())
        Node.appendChild(Node.ownerDocument().createTextNode(text));
}

TXmlDocument::TXmlDocument()
{
    Document.appendChild(
        Document.createProcessingInstruction(QStringLiteral("xml"), QStringLiteral(R"(version="1.0" encoding="UTF-8")")));
}

TXmlNode TXmlDocument::AddDocumentElement(const QString &name)
{
    return TXmlNode(Document.appendChild(Document.createElement(name)));
}

void TXmlDocument::LoadFromFile(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (!info.isFile())
        fail(fileName + QStringLiteral(": not a regular file"));
    if (info.size() > MaxInputSize)
        fail(QStringLiteral("%1 is larger than %2 bytes").arg(fileName).arg(MaxInputSize));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        failOn(file, fileName);
    const QByteArray content = readBounded(file, fileName);
    if (file.error() != QFileDevice::NoError)
        failOn(file, fileName);
    Parse(content);
}

void TXmlDocument::LoadFromStream(QIODevice &stream)
{
    Parse(readBounded(stream, QStringLiteral("the stream")));
}

void TXmlDocument::Parse(const QByteArray &content)
{
    screen(content);
    QDomDocument parsed;
    QString message;
    int line = 0;
    int column = 0;
    if (!parsed.setContent(content, false, &message, &line, &column))
        fail(QStringLiteral("line %1, column %2: %3").arg(line).arg(column).arg(message));
    Document = parsed;
}

QByteArray TXmlDocument::Serialized() const
{
    QByteArray content = Document.toByteArray(AutoIndent ? IndentWidth : -1);
    // The DOM writes names and text as given; reading the result back is the one check that
    // covers every way it could come out unreadable.
    screen(content);
    return content;
}

void TXmlDocument::SaveToFile(const QString &fileName) const
{
    replaceFile(fileName, Serialized());
}

void TXmlDocument::SaveToStream(QIODevice &stream) const
{
    const QByteArray content = Serialized();
    bool written = stream.write(content) == content.size();
    // A file keeps what it was given in a buffer; only the flush shows whether it reached the disk.
    if (auto *file = qobject_cast<QFileDevice *>(&stream))
        written = written && file->flush();
    if (!written)
        fail(QStringLiteral("writing the stream: ") + stream.errorString());
}
