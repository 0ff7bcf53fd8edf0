/*
 * Reads Intel HEX records into a memory image. TRecordReader's Read walks the lines and hands each
 * to ReadRecord, which decodes it, checks its length and checksum and passes it to Take. Take
 * either sends data to the image or updates the upper address that later data records build on, so
 * records have to be handled in file order. The first problem text ends the reading.
 */
#include "firmware/IntelHexReader.h"

#include "platform/files/NumberText.h"
#include "firmware/RecordFile.h"

namespace {

enum THexRecordType : quint8 {
    Data = 0x00,
    EndOfFile = 0x01,
    ExtendedSegmentAddress = 0x02,
    StartSegmentAddress = 0x03,
    ExtendedLinearAddress = 0x04,
    StartLinearAddress = 0x05,
};

// Also the size of the shortest record: ":00000001FF" decodes to exactly these five bytes.
constexpr qsizetype RecordOverhead = 5;   // byte count, two address bytes, type, checksum

// The byte count each type other than data must have.
constexpr int fixedDataLength(quint8 type)
{
    // Data also ends up at -1, its length being free; Take deals with data before it asks here.
    switch (type) {
    case EndOfFile: return 0;
    case ExtendedSegmentAddress:
    case ExtendedLinearAddress: return 2;
    case StartSegmentAddress:
    case StartLinearAddress: return 4;
    default: return -1;
    }
}

struct THexRecord {
    quint8 Type = 0;
    quint16 Offset = 0;
    QByteArrayView Data;
};

class THexReader : public TRecordReader {
public:
    explicit THexReader(TMemoryImage &image)
        : TRecordReader(TFirmwareFormat::IntelHex,
                        {QStringLiteral("end-of-file record"), QStringLiteral("an end-of-file record (type 01)")}, image)
    {
    }

private:
    QString ReadRecord(const TRecordLine &line) override
    {
        if (!line.Text.startsWith(':'))
            return Problem(line, QStringLiteral("does not begin with ':' as a record does"));
        if (const QString problem = Decode(line, 1); !problem.isEmpty())
            return problem;
        // Has to come before any byte is picked out: the count, address, type and checksum below
        // are read by fixed position.
        if (FBytes.size() < RecordOverhead)
            return Problem(line, QStringLiteral("a record has at least %1 bytes, this line holds %2")
                                     .arg(QString::number(RecordOverhead), QString::number(FBytes.size())));
        // The cast matters where char is signed: a count of 0x80 or more would otherwise come out
        // negative.
        const int count = quint8(FBytes[0]);
        if (FBytes.size() != count + RecordOverhead)
            return Problem(line, QStringLiteral("the byte count is %1, but the line holds %2 data bytes")
                                     .arg(QString::number(count), QString::number(FBytes.size() - RecordOverhead)));
        // The checksum makes all bytes of a record sum to 0 modulo 256, so it is the negated sum
        // of the others: 00 00 00 01 add up to 1, and -1 as a byte is FF.
        const QByteArrayView bytes(FBytes);
        if (const QString problem = ChecksumProblem(line, quint8(bytes.back()), quint8(-ByteSum(bytes.chopped(1))));
            !problem.isEmpty())
            return problem;
        // The data is a view into FBytes, which the next Decode overwrites, so Take must finish
        // with it before returning.
        return Take(line, {quint8(bytes[3]), quint16(quint8(bytes[1]) << 8 | quint8(bytes[2])), bytes.sliced(4, count)});
    }

    QString Take(const TRecordLine &line, const THexRecord &record)
    {
        if (record.Type == Data)
            return TakeData(record);
        const int length = fixedDataLength(record.Type);
        if (length < 0)
            return Problem(line, QStringLiteral("record type %1 is not one of Intel HEX's (00 to 05)")
                                     .arg(HexDigits(record.Type, 2)));
        if (record.Data.size() != length)
            return Problem(line, QStringLiteral("a type %1 record holds %2 data bytes, this one %3")
                                     .arg(HexDigits(record.Type, 2), QString::number(length),
                                          QString::number(record.Data.size())));
        // An end-of-file record has no data bytes to index, hence the length test. For the start
        // addresses the word is computed but not used.
        const quint32 word = length >= 2 ? quint8(record.Data[0]) << 8 | quint8(record.Data[1]) : 0;
        switch (record.Type) {
        case EndOfFile: EndAt(line); break;
        // A word of 1000 here gives 0x10000; in a type 04 record 0800 gives 0x08000000. Each
        // replaces what the other kind had set.
        case ExtendedSegmentAddress: FSegmented = true; FUpper = word << 4; break;
        case ExtendedLinearAddress: FSegmented = false; FUpper = word << 16; break;
        default: break;   // start addresses: the module decides where its program starts
        }
        return {};
    }

    // Segment addresses wrap within their 64 KiB segment; linear ones run on.
    QString TakeData(const THexRecord &record)
    {
        const QByteArrayView data = record.Data;
        // With FUpper 0x10000, offset 0xFFFE and four bytes, two go to 0x1FFFE and the other two
        // to 0x10000.
        if (FSegmented && record.Offset + data.size() > 0x10000) {
            const qsizetype first = 0x10000 - record.Offset;
            if (const QString problem = FImage.Add(quint64(FUpper) + record.Offset, data.first(first)); !problem.isEmpty())
                return problem;
            return FImage.Add(FUpper, data.sliced(first));
        }
        // Added in 64 bits, so that data beyond the 32-bit space reaches Add as such and is
        // refused there instead of wrapping to low addresses.
        return FImage.Add(quint64(FUpper) + record.Offset, data);
    }

    // Zero until such a record comes, so the offsets of a file without one are its addresses.
    quint32 FUpper = 0;        // from the last 02 or 04 record
    bool FSegmented = false;   // the last of them was 02
};

} // namespace

QString ReadIntelHex(const QByteArray &content, TMemoryImage &image)
{
    return THexReader(image).Read(content);
}
