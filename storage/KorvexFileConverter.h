#pragma once
// Reads an application image file (.xml) and decodes its hex text into the image header and
// the image body. Calling order: LoadFromFile, then Decode, then read Header and Body.
//
// The file: root "config" with Application="TarselKorvex" and a numeric Version; under it
// <Profile> (the header, 16 hex digits) and <FirmwareList> with <Item><Code>hex</Code></Item>
// pieces whose bytes, in order, make the body. Hex text is pairs of 0-9, A-F, a-f and nothing
// else.

#include "storage/ByteDinamicalArray.h"
#include "storage/ImageBodyLimit.h"
#include "storage/KvxStore.h"
#include "storage/XMLOptionsSerializer.h"

#include <memory>

// Writes the bytes of Text at Dest[Offset], Dest[Offset + 1], ...; Dest is not resized. False
// for odd-length text (nothing written), for a pair that is not two hex digits (the bytes
// before it stay written) and for text that does not fit in Dest from Offset (nothing written).
bool HexToBytes(const QString &text, TByteDinamicalArray &dest, quint16 offset);

class TKorvexFileConverter {
public:
    TKorvexFileConverter();

    // True when the file was read; otherwise FirmwareList is empty and Profile is unchanged.
    bool LoadFromFile(const QString &fileName);
    // The same with the file's content as it was read already, so that what is decoded is what
    // was read (and hashed, and checked against its signature).
    bool LoadFromContent(const QByteArray &content);
    // True when Profile and every Code are valid hex and the body is at most MaxImageBodySize
    // bytes. After False, Header and Body may hold partial results and must not be used.
    bool Decode();

    // Which rule of the file the last LoadFromFile or Decode found broken, in words for the
    // user (the file's name not included); empty after a success.
    QString ErrorString() const { return FErrorString; }

    const std::unique_ptr<TXMLOptionsSerializer> Serializer;
    const std::unique_ptr<TKvxStore> Store;
    TByteDinamicalArray Header;
    TByteDinamicalArray Body;

private:
    bool Refused(const QString &reason);

    QString FErrorString;
};
