#pragma once
// What the two record formats (Intel HEX and S-records) share: the file's lines, the hex digits
// of one record, and problems that name their line.

#include "tools/firmware/FirmwareInput.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

struct TRecordLine {
    int Number = 0;        // counted from 1, blank lines included
    QByteArrayView Text;   // without the line end and trailing whitespace
};

// The lines that are not blank, one at a time. Lines end in LF or CR LF; trailing spaces and
// tabs are dropped, and so are a UTF-8 byte-order mark at the start and end-of-file characters
// (Ctrl-Z) at the end, which some editors and older tools add.
class TRecordLines {
public:
    explicit TRecordLines(const QByteArray &content);   // the content must outlive the lines
    std::optional<TRecordLine> Next();                  // empty after the last line

private:
    QByteArrayView FText;
    qsizetype FAt = 0;
    int FNumber = 0;
};

// True when the text's mark (":" or "S1", markLength characters) is followed by a byte count's
// two hex digits: enough to take a line as meant for a record, and so to say what is wrong
// with it when it is not a sound one.
bool BeginsLikeRecord(QByteArrayView text, qsizetype markLength);

// Puts the bytes the hex digits after the mark stand for into `bytes` (reused from line to line,
// so that a long file costs no allocation a line); the problem names the line, empty when the
// digits were sound.
QString RecordBytes(TFirmwareFormat format, const TRecordLine &line, qsizetype markLength, QByteArray &bytes);

// The sum of the bytes, modulo 256: both formats' checksums are made from it.
quint8 ByteSum(QByteArrayView bytes);

// "Intel HEX line 12: <problem>"
QString LineProblem(TFirmwareFormat format, int lineNumber, const QString &problem);

// The record's checksum against the one its bytes give, as both readers word it.
QString ChecksumProblem(quint8 stated, quint8 computed);
