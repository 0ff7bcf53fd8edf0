#pragma once
// The XML document layer that object storage works on: a small DOM over QtXml with only the
// operations storage needs. Files come from users, so a document is accepted only when it is
// plain data: no document type declaration (no entities, no external files), at most
// MaxInputSize bytes and at most MaxDepth levels of elements. Everything else fails like any
// malformed file, with EXmlError.
//
// A document is always written as UTF-8 with the declaration version "1.0", encoding "UTF-8";
// saving to a file replaces the file atomically, so a failed save leaves the old file whole.

#include <QDomDocument>
#include <QString>

#include <optional>
#include <stdexcept>

class QIODevice;

class EXmlError : public std::runtime_error {
public:
    explicit EXmlError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// A node of a TXmlDocument: an element, or text, a comment, ... when walking siblings.
// A handle: copies refer to the same node. A null node stands for "none".
class TXmlNode {
public:
    TXmlNode() = default;

    bool IsNull() const { return Node.isNull(); }
    QString Name() const { return Node.nodeName(); }

    std::optional<QString> Attribute(const QString &name) const;
    void SetAttribute(const QString &name, const QString &value);

    bool HasChildNodes() const { return Node.hasChildNodes(); }
    TXmlNode FirstChild() const { return TXmlNode(Node.firstChild()); }
    TXmlNode ChildElement(const QString &name) const;   // the first one of that name
    TXmlNode NextSibling() const { return TXmlNode(Node.nextSibling()); }
    TXmlNode AppendElement(const QString &name);

    // No content gives the empty text; content other than one text or CDATA node throws.
    QString Text() const;
    void SetText(const QString &text);

private:
    friend class TXmlDocument;
    explicit TXmlNode(QDomNode node) : Node(std::move(node)) {}

    QDomNode Node;
};

class TXmlDocument {
public:
    static constexpr qint64 MaxInputSize = 8 * 1024 * 1024;
    static constexpr int MaxDepth = 256;

    TXmlDocument();

    bool AutoIndent = false;   // when written, every element on its own line, indented by depth

    TXmlNode AddDocumentElement(const QString &name);
    TXmlNode DocumentElement() const { return TXmlNode(Document.documentElement()); }

    // Replace the document with the one read; throw EXmlError when it cannot be read or is not
    // accepted.
    void LoadFromFile(const QString &fileName);
    void LoadFromStream(QIODevice &stream);

    // Throw EXmlError when the document cannot be written, or would not read back (text with
    // characters XML cannot carry, an invalid element name).
    void SaveToFile(const QString &fileName) const;
    void SaveToStream(QIODevice &stream) const;

private:
    void Parse(const QByteArray &content);
    QByteArray Serialized() const;

    QDomDocument Document;
};
