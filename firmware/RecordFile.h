#pragma once
// What the two record formats (Intel HEX and S-records) share: the file's lines one at a time,
// how a line is told to be meant as a record, and the reader that goes through the records,
// decodes and checks each one, and sees that the end record comes last. A reader of one format
// says what its records mean.

#include "firmware/FirmwareInput.h"
#include "firmware/MemoryImage.h"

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

// The sum of the bytes, modulo 256: both formats' checksums are made from it.
quint8 ByteSum(QByteArrayView bytes);

struct TEndRecord {
    QString Name;      // "end-of-file record"
    QString Missing;   // "an end-of-file record (type 01)"
};

class TRecordReader {
public:
    virtual ~TRecordReader() = default;

    // The problem, naming its line where it has one; empty when every data record is in the
    // image. A file without its end record is refused, since it may have been cut short, and so
    // is a record after it, which would otherwise be dropped unseen (two files joined in one).
    QString Read(const QByteArray &content);

protected:
    TRecordReader(TFirmwareFormat format, TEndRecord endRecord, TMemoryImage &image);

    // One line that follows no end record.
    virtual QString ReadRecord(const TRecordLine &line) = 0;

    // Decodes the hex digits after the mark into FBytes.
    QString Decode(const TRecordLine &line, qsizetype markLength);
    // The checksum's problem, empty when the record's bytes give the one it states.
    QString ChecksumProblem(const TRecordLine &line, quint8 stated, quint8 computed) const;
    QString Problem(const TRecordLine &line, const QString &what) const;   // "Intel HEX line 12: ..."
    void EndAt(const TRecordLine &line) { FEndLine = line.Number; }

    TMemoryImage &FImage;
    QByteArray FBytes;   // the current record's, reused from line to line

private:
    const TFirmwareFormat FFormat;
    const TEndRecord FEndRecord;
    int FEndLine = 0;   // the end record's line, once seen
};
