// The document-level rules: root element, identification attributes, where the document comes
// from and goes to, and the absorption of every failure.

#include "storage/XMLOptionsSerializer.h"

#include "platform/files/QuotedText.h"

#include <QFileInfo>

#include <optional>

namespace {

const QString ApplicationAttribute = QStringLiteral("Application");
const QString VersionAttribute = QStringLiteral("Version");
const QString UnexpectedError = QStringLiteral("an unexpected error");

QString reasonOf(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

// The low 8 bits (two's complement) of any integer, however many digits it has: an optional
// sign and decimal digits, with blanks around them. Nothing for any other text.
std::optional<quint8> lowByteOfInteger(const QString &text)
{
    const QString number = text.trimmed();
    const bool negative = number.startsWith(QLatin1Char('-'));
    const qsizetype first = negative || number.startsWith(QLatin1Char('+')) ? 1 : 0;
    if (number.size() == first)
        return std::nullopt;
    unsigned remainder = 0;
    for (qsizetype i = first; i < number.size(); ++i) {
        const QChar digit = number.at(i);
        if (digit < QLatin1Char('0') || digit > QLatin1Char('9'))
            return std::nullopt;
        remainder = (remainder * 10 + unsigned(digit.unicode() - '0')) % 256;
    }
    return quint8(negative ? (256 - remainder) % 256 : remainder);
}

} // namespace

// Nothing leaves here, not even what is not a std::exception (a throwing property setter or
// OnAfterLoad handler).
bool TXMLOptionsSerializer::Load()
{
    if (!XMLObject) {
        FErrorString = QStringLiteral("there is no object to load into");
        return false;
    }
    try {
        return TryLoad();
    } catch (const std::exception &e) {
        return Refused(reasonOf(e));
    } catch (...) {
        return Refused(UnexpectedError);
    }
}

bool TXMLOptionsSerializer::TryLoad()
{
    ResetToDefaults(XMLObject);
    if (!Stream && !QFileInfo::exists(XMLFilePath)) {
        FErrorString = QStringLiteral("the file does not exist");
        return false;
    }
    TXmlDocument document;
    Read(document);
    const TXmlNode root = document.DocumentElement();
    if (UseVersionControl) {
        FErrorString = ForeignRootReason(root);
        if (!FErrorString.isEmpty())
            return false;
        TakeVersion(root);
    }
    LoadObject(XMLObject, root, ItemNodeCaption);
    if (OnAfterLoad)
        OnAfterLoad(this);
    FErrorString.clear();
    return true;
}

// A document that breaks off part-way leaves the object reset once more.
bool TXMLOptionsSerializer::Refused(const QString &reason)
{
    FErrorString = reason;
    try {
        ResetToDefaults(XMLObject);
    } catch (...) {
        // A reset that fails as well leaves the object as far as it got: still nothing leaves.
    }
    return false;
}

// A root of another name or application is someone else's document: nothing is read.
QString TXMLOptionsSerializer::ForeignRootReason(const TXmlNode &root) const
{
    if (root.Name() != RootNodeName)
        return QStringLiteral("the root element is <%1>, not <%2>").arg(ShortenedFromFile(root.Name()), RootNodeName);
    const std::optional<QString> application = root.Attribute(ApplicationAttribute);
    if (!application)
        return QStringLiteral("the root element has no %1 attribute").arg(ApplicationAttribute);
    if (*application != ApplicationName)
        return QStringLiteral("the file belongs to another application: %1 is %2, not \"%3\"")
            .arg(ApplicationAttribute, QuotedFromFile(*application), ApplicationName);
    return {};
}

// A root that passes gives its version, which the next save writes back; a missing or
// non-numeric version is a broken document. Any integer is a version, also one far past what
// a machine word holds: only its low byte is kept.
void TXMLOptionsSerializer::TakeVersion(const TXmlNode &root)
{
    const std::optional<QString> versionText = root.Attribute(VersionAttribute);
    if (!versionText)
        throw EXmlError(QStringLiteral("the root element has no %1 attribute").arg(VersionAttribute));
    const std::optional<quint8> version = lowByteOfInteger(*versionText);
    if (!version)
        throw EXmlError(QStringLiteral("the root's %1 %2 is not a number").arg(VersionAttribute, QuotedFromFile(*versionText)));
    Version = *version;
}

bool TXMLOptionsSerializer::Save()
{
    if (!XMLObject) {
        FErrorString = QStringLiteral("there is no object to save");
        return false;
    }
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
        FErrorString.clear();
        return true;
    } catch (const std::exception &e) {
        FErrorString = reasonOf(e);
    } catch (...) {
        FErrorString = UnexpectedError;
    }
    return false;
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
