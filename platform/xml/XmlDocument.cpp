// The tree is built in one pass of QXmlStreamReader, which reports a DOCTYPE before anything in
// it is expanded, so the document is refused there. Text arrives in pieces; a run of pieces
// between two pieces of markup makes one text node, and a run of whitespace makes none.
//
// A reader turns a raw carriage return into a line feed, and this one drops text that is only
// whitespace. A character reference survives both, so text is written with references where it
// would otherwise not read back as it was.

#include "platform/xml/XmlDocument.h"

#include "platform/files/FileIo.h"
#include "platform/xml/XmlTagScan.h"

#include <QFile>
#include <QIODevice>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

struct TXmlNodeData {
    enum class Type { Element, Text, CData, Comment, ProcessingInstruction };

    TXmlNodeData(Type kind, QString name, QString value = {})
        : Kind(kind), Name(std::move(name)), Value(std::move(value)) {}

    TXmlNodeData *Append(std::unique_ptr<TXmlNodeData> child)
    {
        child->Parent = this;
        child->Index = Children.size();
        Children.push_back(std::move(child));
        return Children.back().get();
    }

    const Type Kind;
    const QString Name;   // the element's name, the instruction's target, or the DOM's "#..." name
    QString Value;        // text, CDATA, comment or instruction data
    std::vector<std::pair<QString, QString>> Attributes;   // in the order they were set
    std::vector<std::unique_ptr<TXmlNodeData>> Children;
    TXmlNodeData *Parent = nullptr;
    size_t Index = 0;     // position among the parent's children
};

namespace {

using Type = TXmlNodeData::Type;

constexpr int IndentWidth = 2;

[[noreturn]] void fail(const QString &message)
{
    throw EXmlError(message);
}

bool isXmlSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

std::unique_ptr<TXmlNodeData> newElement(const QString &name)
{
    return std::make_unique<TXmlNodeData>(Type::Element, name);
}

// Builds the tree while the reader walks the input.
class TTreeBuilder {
public:
    explicit TTreeBuilder(const QByteArray &content) : Reader(content) { Reader.setNamespaceProcessing(false); }

    std::unique_ptr<TXmlNodeData> Build()
    {
        while (!Reader.atEnd()) {
            const QXmlStreamReader::TokenType token = Reader.readNext();
            if (token != QXmlStreamReader::Characters || Reader.isCDATA())
                FlushText();
            switch (token) {
            case QXmlStreamReader::DTD:
                fail(QStringLiteral("a document type declaration is not accepted"));
            case QXmlStreamReader::StartElement:
                Open();
                break;
            case QXmlStreamReader::EndElement:
                --Depth;
                Current = Current->Parent;
                break;
            case QXmlStreamReader::Characters:
                if (Reader.isCDATA())
                    AppendChild(std::make_unique<TXmlNodeData>(Type::CData, QStringLiteral("#cdata-section"),
                                                               Reader.text().toString()));
                else
                    AddPendingText();
                break;
            case QXmlStreamReader::Comment:
                AppendChild(std::make_unique<TXmlNodeData>(Type::Comment, QStringLiteral("#comment"),
                                                           Reader.text().toString()));
                break;
            case QXmlStreamReader::ProcessingInstruction:
                AppendChild(std::make_unique<TXmlNodeData>(Type::ProcessingInstruction,
                                                           Reader.processingInstructionTarget().toString(),
                                                           Reader.processingInstructionData().toString()));
                break;
            default:
                break;
            }
        }
        if (Reader.hasError())
            fail(QStringLiteral("line %1, column %2: %3")
                     .arg(QString::number(Reader.lineNumber()), QString::number(Reader.columnNumber()),
                          Reader.errorString()));
        return std::move(Root);
    }

private:
    void Open()
    {
        if (++Depth > TXmlDocument::MaxDepth)
            fail(QStringLiteral("elements nested deeper than %1 levels").arg(TXmlDocument::MaxDepth));
        const QXmlStreamAttributes attributes = Reader.attributes();
        Count(1 + attributes.size());
        auto element = newElement(Reader.qualifiedName().toString());
        for (const QXmlStreamAttribute &attribute : attributes)
            element->Attributes.emplace_back(attribute.qualifiedName().toString(), attribute.value().toString());
        if (Current) {
            Current = Current->Append(std::move(element));
        } else {
            Root = std::move(element);
            Current = Root.get();
        }
    }

    // Nodes outside the root element (comments, instructions, whitespace) are not kept.
    void AppendChild(std::unique_ptr<TXmlNodeData> node)
    {
        if (!Current)
            return;
        Count(1);
        Current->Append(std::move(node));
    }

    void Count(qsizetype nodes)
    {
        Nodes += nodes;
        if (Nodes > TXmlDocument::MaxNodes)
            fail(QStringLiteral("line %1: more than %2 elements, attributes and other nodes")
                     .arg(QString::number(Reader.lineNumber()), QString::number(TXmlDocument::MaxNodes)));
    }

    // The reader calls a piece whitespace only when it holds nothing else and no character
    // reference: a written "&#32;" is content.
    void AddPendingText()
    {
        PendingText += Reader.text();
        PendingIsSpace = PendingIsSpace && Reader.isWhitespace();
    }

    void FlushText()
    {
        if (!PendingText.isEmpty() && !PendingIsSpace)
            AppendChild(std::make_unique<TXmlNodeData>(Type::Text, QStringLiteral("#text"), PendingText));
        PendingText.clear();
        PendingIsSpace = true;
    }

    QXmlStreamReader Reader;
    std::unique_ptr<TXmlNodeData> Root;
    TXmlNodeData *Current = nullptr;
    QString PendingText;
    bool PendingIsSpace = true;
    int Depth = 0;
    qsizetype Nodes = 0;
};

std::unique_ptr<TXmlNodeData> parse(const QByteArray &content)
{
    if (const std::optional<TCrowdedTag> tag = FindCrowdedStartTag(content, TXmlDocument::MaxAttributes))
        fail(QStringLiteral("line %1: an element with more than %2 attributes")
                 .arg(QString::number(tag->Line), QString::number(TXmlDocument::MaxAttributes)));
    return TTreeBuilder(content).Build();
}

// Carriage returns always, and every character of text that is only whitespace, go as
// character references.
void writeText(QXmlStreamWriter &writer, const QString &text)
{
    const bool onlySpace = std::all_of(text.cbegin(), text.cend(), isXmlSpace);
    qsizetype plainFrom = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && !onlySpace)
            continue;
        writer.writeCharacters(text.mid(plainFrom, i - plainFrom));
        writer.writeEntityReference(QStringLiteral("#%1").arg(text[i].unicode()));
        plainFrom = i + 1;
    }
    writer.writeCharacters(text.mid(plainFrom));
}

void write(QXmlStreamWriter &writer, const TXmlNodeData &node)
{
    switch (node.Kind) {
    case Type::Element:
        writer.writeStartElement(node.Name);
        for (const auto &[name, value] : node.Attributes)
            writer.writeAttribute(name, value);
        for (const auto &child : node.Children)
            write(writer, *child);
        writer.writeEndElement();
        break;
    case Type::Text:
        writeText(writer, node.Value);
        break;
    case Type::CData:
        writer.writeCDATA(node.Value);
        break;
    case Type::Comment:
        writer.writeComment(node.Value);
        break;
    case Type::ProcessingInstruction:
        writer.writeProcessingInstruction(node.Name, node.Value);
        break;
    }
}

QByteArray readBounded(QIODevice &device, const QString &what)
{
    QByteArray content = device.read(TXmlDocument::MaxInputSize + 1);
    if (content.size() > TXmlDocument::MaxInputSize)
        fail(QStringLiteral("%1 is larger than %2 bytes").arg(what, QString::number(TXmlDocument::MaxInputSize)));
    return content;
}

} // namespace

TXmlNode::TXmlNode(const std::shared_ptr<TXmlNodeData> &tree, TXmlNodeData *node)
    : Data(node ? std::shared_ptr<TXmlNodeData>(tree, node) : nullptr)
{
}

QString TXmlNode::Name() const
{
    return Data ? Data->Name : QString();
}

std::optional<QString> TXmlNode::Attribute(const QString &name) const
{
    if (Data)
        for (const auto &[attributeName, value] : Data->Attributes)
            if (attributeName == name)
                return value;
    return std::nullopt;
}

void TXmlNode::SetAttribute(const QString &name, const QString &value)
{
    for (auto &[attributeName, attributeValue] : Data->Attributes)
        if (attributeName == name) {
            attributeValue = value;
            return;
        }
    Data->Attributes.emplace_back(name, value);
}

bool TXmlNode::HasChildNodes() const
{
    return Data && !Data->Children.empty();
}

TXmlNode TXmlNode::FirstChild() const
{
    return TXmlNode(Data, HasChildNodes() ? Data->Children.front().get() : nullptr);
}

TXmlNode TXmlNode::NextSibling() const
{
    if (!Data || !Data->Parent || Data->Index + 1 >= Data->Parent->Children.size())
        return {};
    return TXmlNode(Data, Data->Parent->Children[Data->Index + 1].get());
}

TXmlNode TXmlNode::ChildElement(const QString &name) const
{
    if (Data)
        for (const auto &child : Data->Children)
            if (child->Kind == Type::Element && child->Name == name)
                return TXmlNode(Data, child.get());
    return {};
}

TXmlNode TXmlNode::AppendElement(const QString &name)
{
    return TXmlNode(Data, Data->Append(newElement(name)));
}

QString TXmlNode::Text() const
{
    if (!HasChildNodes())
        return {};
    const TXmlNodeData &first = *Data->Children.front();
    if (Data->Children.size() == 1 && (first.Kind == Type::Text || first.Kind == Type::CData))
        return first.Value;
    fail(QStringLiteral("element %1 holds more than text").arg(Name()));
}

void TXmlNode::SetText(const QString &text)
{
    if (!text.isEmpty())
        Data->Append(std::make_unique<TXmlNodeData>(Type::Text, QStringLiteral("#text"), text));
}

TXmlDocument::TXmlDocument() = default;
TXmlDocument::~TXmlDocument() = default;
TXmlDocument::TXmlDocument(TXmlDocument &&) noexcept = default;
TXmlDocument &TXmlDocument::operator=(TXmlDocument &&) noexcept = default;

TXmlNode TXmlDocument::AddDocumentElement(const QString &name)
{
    if (Root)
        fail(QStringLiteral("the document has its element already"));
    Root = newElement(name);
    return TXmlNode(Root, Root.get());
}

void TXmlDocument::LoadFromFile(const QString &fileName)
{
    QByteArray content;
    try {
        content = ReadWholeFile(fileName, MaxInputSize);
    } catch (const EInOutError &e) {
        fail(e.SystemMessage);   // the caller knows the file's name
    }
    Parse(content);
}

void TXmlDocument::LoadFromStream(QIODevice &stream)
{
    Parse(readBounded(stream, QStringLiteral("the stream")));
}

void TXmlDocument::Parse(const QByteArray &content)
{
    Root = parse(content);
}

QByteArray TXmlDocument::Serialized() const
{
    if (!Root)
        fail(QStringLiteral("the document has no element"));
    QByteArray content;
    QXmlStreamWriter writer(&content);
    writer.setAutoFormatting(AutoIndent);
    writer.setAutoFormattingIndent(IndentWidth);
    writer.writeStartDocument(QStringLiteral("1.0"));
    write(writer, *Root);
    writer.writeEndDocument();
    // The writer leaves out characters XML cannot carry (and says so), and takes names as
    // given; reading the result back covers the names.
    if (writer.hasError())
        fail(QStringLiteral("the document holds characters XML cannot carry"));
    parse(content);
    return content;
}

void TXmlDocument::SaveToFile(const QString &fileName) const
{
    const QByteArray content = Serialized();
    // A settings file is a regular file: a device or a pipe in its place is refused before
    // anything is written.
    if (const QString problem = WriteDestinationProblem(fileName, true); !problem.isEmpty())
        fail(problem);
    try {
        ReplaceFileContent(fileName, content);
    } catch (const EInOutError &e) {
        fail(e.message());
    }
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
