// Decoding keeps to the file's own limits: a body is addressed with 16-bit offsets, so a longer
// one is refused rather than wrapped.

#include "storage/KorvexFileConverter.h"

#include "platform/files/NumberText.h"

#include <QBuffer>

namespace {

// The digit's value, or -1 for any other character. Only the ASCII ranges count, so a full-width
// digit is refused although Unicode calls it a digit.
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

// A character as the user can find it in the file.
QString shown(QChar c)
{
    // A blank or unprintable character would not show between quotes, so its code stands in: a tab
    // gives U+0009.
    if (c.isPrint() && !c.isSpace())
        return QStringLiteral("\"%1\"").arg(c);
    return QStringLiteral("U+") + HexDigits(c.unicode(), 4);
}

// Why HexToBytes refuses the text.
QString hexProblem(const QString &text)
{
    if (text.size() % 2 != 0)
        return QStringLiteral("has an odd number of hex digits (%1)").arg(text.size());
    for (qsizetype i = 0; i < text.size(); ++i)
        if (hexDigit(text[i]) < 0)
            return QStringLiteral("holds %1 at character %2, which is not a hex digit").arg(shown(text[i]), QString::number(i + 1));
    // Left for sound hex that HexToBytes refused for want of room; Decode sizes its arrays first
    // and so does not come here.
    return QStringLiteral("is not hex text");
}

QString pieceProblem(int index, const QString &code)
{
    return QStringLiteral("the Code of item %1 of the FirmwareList ").arg(index + 1) + hexProblem(code);
}

} // namespace

bool HexToBytes(const QString &text, TByteDinamicalArray &dest, quint16 offset)
{
    // The sum is made in qsizetype, so a high offset cannot wrap past the test.
    if (text.size() % 2 != 0 || offset + text.size() / 2 > dest.Length())
        return false;
    for (qsizetype i = 0; 2 * i + 1 < text.size(); ++i) {
        const int high = hexDigit(text[2 * i]);
        const int low = hexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        // The first digit is the high half: "4F" gives 4 << 4 | 15 = 0x4F.
        dest[offset + i] = quint8(high << 4 | low);
    }
    return true;
}

TKorvexFileConverter::TKorvexFileConverter()
    : Serializer(std::make_unique<TXMLOptionsSerializer>()), Store(TXMLClass::Create<TKvxStore>())
{
    Serializer->ApplicationName = QStringLiteral("TarselKorvex");
    Serializer->RootNodeName = QStringLiteral("config");
    Serializer->Version = 1;
    // Loads fill this same Store, which Decode then reads.
    Serializer->XMLObject = Store.get();
}

bool TKorvexFileConverter::LoadFromFile(const QString &fileName)
{
    Serializer->XMLFilePath = fileName;
    const bool loaded = Serializer->LoadFromFile();
    FErrorString = Serializer->ErrorString();
    return loaded;
}

bool TKorvexFileConverter::LoadFromContent(const QByteArray &content)
{
    QBuffer stream;
    // QBuffer takes its data only while closed, so this comes before open.
    stream.setData(content);
    stream.open(QIODevice::ReadOnly);
    Serializer->Stream = &stream;
    const bool loaded = Serializer->Load();
    // The buffer is local to this call, so the serializer must not keep its address.
    Serializer->Stream = nullptr;
    FErrorString = Serializer->ErrorString();
    return loaded;
}

bool TKorvexFileConverter::Decode()
{
    const QString &profile = Store->Profile;
    // Halving rounds down for odd text, which HexToBytes then refuses by its length.
    Header.SetLength(profile.size() / 2);
    if (!HexToBytes(profile, Header, 0))
        return Refused(QStringLiteral("the image header (Profile) ") + hexProblem(profile));

    const TFirmwareList &pieces = *Store->FirmwareList;
    qsizetype digits = 0;
    for (int i = 0; i < pieces.Count(); ++i) {
        const QString &code = pieces.Items(i)->Code;
        // Tested piece by piece, since a byte may not straddle two pieces: "ABC" and "D" add up to
        // an even 4 digits, yet neither stands alone.
        if (code.size() % 2 != 0)
            return Refused(pieceProblem(i, code));
        digits += code.size();
    }
    // 65535 bytes pass and 65536 are refused, before Body is sized. This bound also keeps the
    // 16-bit offset below from wrapping.
    if (digits / 2 > MaxImageBodySize)
        return Refused(QStringLiteral("the image body holds %1 bytes, more than the %2 an image can hold")
                           .arg(QString::number(digits / 2), QString::number(MaxImageBodySize)));

    Body.SetLength(digits / 2);
    quint16 offset = 0;
    for (int i = 0; i < pieces.Count(); ++i) {
        const QString &code = pieces.Items(i)->Code;
        // Each piece lands where the one before it ended: pieces of 32, 32 and 6 bytes go to
        // offsets 0, 32 and 64.
        if (!HexToBytes(code, Body, offset))
            return Refused(pieceProblem(i, code));
        offset += quint16(code.size() / 2);
    }
    FErrorString.clear();
    return true;
}

// Always false, so that a caller can record the reason and fail in one return statement.
bool TKorvexFileConverter::Refused(const QString &reason)
{
    FErrorString = reason;
    return false;
}
