// Decoding keeps to the file's own limits: a body is addressed with 16-bit offsets, so a longer
// one is refused rather than wrapped.

#include "KorvexFileConverter.h"

namespace {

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

} // namespace

bool HexToBytes(const QString &text, TByteDinamicalArray &dest, quint16 offset)
{
    if (text.size() % 2 != 0 || offset + text.size() / 2 > dest.Length())
        return false;
    for (qsizetype i = 0; 2 * i + 1 < text.size(); ++i) {
        const int high = hexDigit(text[2 * i]);
        const int low = hexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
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
    Serializer->XMLObject = Store.get();
}

bool TKorvexFileConverter::LoadFromFile(const QString &fileName)
{
    Serializer->XMLFilePath = fileName;
    return Serializer->LoadFromFile();
}

bool TKorvexFileConverter::Decode()
{
    const QString &profile = Store->Profile;
    Header.SetLength(profile.size() / 2);
    if (!HexToBytes(profile, Header, 0))
        return false;

    const TFirmwareList &pieces = *Store->FirmwareList;
    qsizetype digits = 0;
    for (int i = 0; i < pieces.Count(); ++i) {
        const qsizetype length = pieces.Items(i)->Code.size();
        if (length % 2 != 0)
            return false;
        digits += length;
    }
    if (digits / 2 > MaxBodyLength)
        return false;

    Body.SetLength(digits / 2);
    quint16 offset = 0;
    for (int i = 0; i < pieces.Count(); ++i) {
        const QString &code = pieces.Items(i)->Code;
        if (!HexToBytes(code, Body, offset))
            return false;
        offset += quint16(code.size() / 2);
    }
    return true;
}
