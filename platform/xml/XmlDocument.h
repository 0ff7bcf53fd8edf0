#pragma once
// The XML document layer that object storage works on: a small DOM with only the operations
// storage needs, read with QXmlStreamReader and written with QXmlStreamWriter. (QtXml's DOM
// keeps attributes in a hash, so it writes them in a different order in every process, and it
// takes time growing with the square of the nesting depth.)
//
// Files come from users, so a document is accepted only when it is plain data: no document type
// declaration (no entities, no external files), a regular file (never a pipe or a device) of at
// most MaxInputSize bytes, at most MaxDepth levels of elements, MaxAttributes attributes on one
// element and MaxNodes nodes and attributes in all. The limits lie far above any real document
// and keep the time and memory a read takes within bounds. Everything else fails like any
// malformed file, with EXmlError.
// Text of nothing but literal whitespace (indentation) is dropped when a document is read; it
// never becomes a node. Text is written so that it reads back exactly: carriage returns, and
// every character of text that is only whitespace, go as character references.
//
// A document is always written as UTF-8 with the declaration version "1.0", encoding "UTF-8",
// and attributes in the order they were set. Saving to a file replaces the file atomically, so
// a failed save leaves the old file whole.

#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

class QIODevice;
class QXmlStreamReader;
class QXmlStreamWriter;

class EXmlError : public std::runtime_error {
public:
    explicit EXmlError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

struct TXmlNodeData;

// A node of a TXmlDocument: an element, or text, a comment, ... when walking siblings. A handle
// that keeps the node's tree alive; copies refer to the same node. A null node stands for
// "none". Names follow the DOM: "#text", "#cdata-section", "#comment" for those nodes.
class TXmlNode {
public:
    TXmlNode() = default;

    bool IsNull() const { return !Data; }
    QString Name() const;

    std::optional<QString> Attribute(const QString &name) const;
    void SetAttribute(const QString &name, const QString &value);

    bool HasChildNodes() const;
    TXmlNode FirstChild() const;
    TXmlNode NextSibling() const;
    TXmlNode ChildElement(const QString &name) const;   // the first one of that name
    TXmlNode AppendElement(const QString &name);

    // No content gives the empty text; content other than one text or CDATA node throws.
    QString Text() const;
    void SetText(const QString &text);

private:
    friend class TXmlDocument;
    TXmlNode(const std::shared_ptr<TXmlNodeData> &tree, TXmlNodeData *node);

    std::shared_ptr<TXmlNodeData> Data;   // shares the ownership of the whole tree
};

class TXmlDocument {
public:
    static constexpr qint64 MaxInputSize = 8 * 1024 * 1024;
    static constexpr int MaxDepth = 256;
    static constexpr int MaxAttributes = 256;
    // Above the finest split of the largest image, one body byte per item: 196,613 nodes and
    // attributes. Images as made have some 6,000.
    static constexpr int MaxNodes = 1 << 18;

    TXmlDocument();
    ~TXmlDocument();
    TXmlDocument(TXmlDocument &&) noexcept;
    TXmlDocument &operator=(TXmlDocument &&) noexcept;

    bool AutoIndent = false;   // when written, every element on its own line, indented by depth

    TXmlNode AddDocumentElement(const QString &name);   // throws when there is one already
    TXmlNode DocumentElement() const { return TXmlNode(Root, Root.get()); }

    // Replace the document with the one read; throw EXmlError when it cannot be read or is not
    // accepted.
    void LoadFromFile(const QString &fileName);
    void LoadFromStream(QIODevice &stream);

    // Throw EXmlError when there is nothing to write, when writing fails, or when the result
    // would not read back (text with characters XML cannot carry, an invalid element name).
    void SaveToFile(const QString &fileName) const;
    void SaveToStream(QIODevice &stream) const;

private:
    void Parse(const QByteArray &content);
    QByteArray Serialized() const;

    std::shared_ptr<TXmlNodeData> Root;
};
