// The document-level rules: root element, identification attributes, where the document comes
// from and goes to, and the absorption of every failure.

#include "XMLOptionsSerializer.h"

#include <QFileInfo>

namespace {

const QString ApplicationAttribute = QStringLiteral("Application");
const QString VersionAttribute = QStringLiteral("Version");

} // namespace

bool TXMLOptionsSerializer::Load()
{
    if (!XMLObject)
        return false;
    ResetToDefaults(XMLObject);
    if (!Stream && !QFileInfo::exists(XMLFilePath))
        return false;
    try {
        TXmlDocument document;
        Read(document);
        const TXmlNode root = document.DocumentElement();
        if (UseVersionControl && !AcceptsRoot(root))
            return false;
        LoadObject(XMLObject, root, ItemNodeCaption);
        if (OnAfterLoad)
            OnAfterLoad(this);
        return true;
    } catch (const std::exception &) {
        ResetToDefaults(XMLObject);
        return false;
    }
}

// A root of another name or application is someone else's document: nothing is read. A root
// that passes takes its version, which the next save writes back; a missing or non-numeric
// version is a broken document.
bool TXMLOptionsSerializer::AcceptsRoot(const TXmlNode &root)
{
    if (root.Name() != RootNodeName || root.Attribute(ApplicationAttribute) != ApplicationName)
        return false;
    const QString versionText = root.Attribute(VersionAttribute).value_or(QString());
    bool ok = false;
    const int version = versionText.toInt(&ok, 10);
    if (!ok)
        throw EXmlError(QStringLiteral("the root's Version \"%1\" is not a number").arg(versionText));
    Version = quint8(version & 0xFF);
    return true;
}

bool TXMLOptionsSerializer::Save()
{
    LastSaveError.clear();
    if (!XMLObject)
        return false;
    try {
        TXmlDocument document;
        document.AutoIndent = NodeAutoIndent;
        TXmlNode root = document.AddDocumentElement(RootNodeName);
        if (UseVersionControl) {
            root.SetAttribute(ApplicationAttribute, ApplicationName);
            root.SetAttribute(VersionAttribute, QString::number(Version));
        }
        SaveObject(XMLObject, root, ItemNodeCaption);
        Write(document);
        return true;
    } catch (const std::exception &error) {
        LastSaveError = QString::fromStdString(error.what());
        return false;
    }
}

bool TXMLOptionsSerializer::LoadFromFile()
{
    Stream = nullptr;
    return Load();
}

bool TXMLOptionsSerializer::SaveToFile()
{
    Stream = nullptr;
    return Save();
}

void TXMLOptionsSerializer::Read(TXmlDocument &document) const
{
    if (Stream)
        document.LoadFromStream(*Stream);
    else
        document.LoadFromFile(XMLFilePath);
}

void TXMLOptionsSerializer::Write(const TXmlDocument &document) const
{
    if (Stream)
        document.SaveToStream(*Stream);
    else
        document.SaveToFile(XMLFilePath);
}
