#pragma once
// An application image file as the programmer takes it: loaded through the converter, decoded,
// and checked (header CRC, body length, body CRC) before a byte of it may go to a module.

#include "devicelink/ApplicationImage.h"

#include <QString>

class TKorvexFileConverter;

struct TImageFileCheck {
    QString Problem{};   // one sentence naming the file and what is wrong; empty when sound
    QString Reason{};    // what is wrong, without the file's name
    quint8 Offset = 0;   // the body offset, once checked
    TApplicationImage Image{};   // the header and stored body as the file holds them
    bool IsValid() const { return Problem.isEmpty(); }
};

// The header and stored body a converter holds after a Decode that returned true.
TApplicationImage DecodedImage(const TKorvexFileConverter &converter);

// Loads and decodes the file only: the image is checked before it is written.
TImageFileCheck LoadApplicationImageFile(TKorvexFileConverter &converter, const QString &fileName);
// Loads, decodes and checks the file.
TImageFileCheck CheckApplicationImageFile(TKorvexFileConverter &converter, const QString &fileName);
// The same with the file's content as it was read already: decoded from these bytes, not read again.
TImageFileCheck CheckApplicationImageContent(TKorvexFileConverter &converter, const QString &fileName,
                                             const QByteArray &content);

// "`label` is not a valid application image: `reason`".
QString ImageProblemSentence(const QString &label, const QString &reason);
