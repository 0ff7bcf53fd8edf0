#pragma once
// TXMLOptionsSerializer stores one XML object (and everything it holds) as an XML document in
// a file or a stream, with no code in the object's class: the document's root element carries
// an application name and a version, and under it the object's layout (see XMLObjectRoutines).
//
// Failures never leave here, whatever is thrown: a load either fills the object or leaves it
// reset to its defaults, a save either writes the whole new document or leaves the previous file
// as it was. The Boolean results say which happened, and ErrorString why, for callers that care.

#include "storage/XMLClass.h"
#include "storage/XMLObjectRoutines.h"

#include <QString>

#include <functional>

class QIODevice;
class TXMLOptionsSerializer;

using TAfterLoadEvent = std::function<void(TXMLOptionsSerializer *sender)>;

class TXMLOptionsSerializer {
public:
    bool NodeAutoIndent = true;      // a saved document is indented
    bool UseVersionControl = true;   // the root carries "Application" and "Version", and a load tests them
    QString ApplicationName;
    QString RootNodeName = QStringLiteral("config");
    QString XMLFilePath;
    quint8 Version = 1;              // replaced by the file's value when a load passes the test
    QString ItemNodeCaption = QStringLiteral("Item");
    TAfterLoadEvent OnAfterLoad;     // called after a load has filled the object

    TXMLClass *XMLObject = nullptr;  // what is loaded and saved; not owned; unset: nothing happens
    QIODevice *Stream = nullptr;     // when set, used instead of XMLFilePath; not owned

    // True when the object was filled from the document. Every load first resets the object.
    bool Load();
    // True when the whole document was written.
    bool Save();
    bool LoadFromFile();   // unsets Stream, then Load
    bool SaveToFile();     // unsets Stream, then Save

    // Why the last Load or Save failed, in words for the user; empty after a success.
    QString ErrorString() const { return FErrorString; }

private:
    bool TryLoad();
    bool Refused(const QString &reason);
    QString ForeignRootReason(const TXmlNode &root) const;
    void TakeVersion(const TXmlNode &root);
    void Read(TXmlDocument &document) const;
    void Write(const TXmlDocument &document) const;

    QString FErrorString;
};
