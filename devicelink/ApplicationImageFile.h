#pragma once
// An application image file as the programmer takes it: loaded through the converter, decoded,
// and checked (header CRC, body length, body CRC) before a byte of it may go to a module.

#include <QString>
#include <QtGlobal>

class TKorvexFileConverter;

struct TImageFileCheck {
    QString Problem{};   // one sentence naming the file and what is wrong; empty when valid
    quint8 Offset = 0;   // the body offset, for a valid image
    bool IsValid() const { return Problem.isEmpty(); }
};

// Leaves the decoded header and body in the converter.
TImageFileCheck CheckApplicationImageFile(TKorvexFileConverter &converter, const QString &fileName);
