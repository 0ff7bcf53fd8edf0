/*
 * Turns Intel HEX text into bytes at addresses in a TMemoryImage. ReadIntelHex hands the content
 * to a THexFile made for that one call: Read takes the lines in order, ReadLine decodes and checks
 * a line, and Take adds its data or changes how later offsets are read. Because of that carried
 * state, the upper address and the addressing mode, the order of the records matters. An empty
 * string means success at each level; the first problem ends the reading, and what earlier records
 * added stays in the image.
 */
#include "tools/firmware/IntelHexReader.h"

#include "tools/firmware/FirmwareText.h"
#include "tools/firmware/RecordLines.h"

namespace {

enum THexRecordType : quint8 {
    Data = 0x00,
    EndOfFile = 0x01,
    ExtendedSegmentAddress = 0x02,
    StartSegmentAddress = 0x03,
    ExtendedLinearAddress = 0x04,
    StartLinearAddress = 0x05,
};

constexpr qsizetype RecordOverhead = 5;   // byte count, two address bytes, type, checksum

// The byte count each type other than data must have.
constexpr int fixedDataLength(quint8 type)
{
    // Data falls to the default as well, so Take has to deal with data records before it asks for
    // a length here.
    switch (type) {
    case EndOfFile: return 0;
    case ExtendedSegmentAddress:
    case ExtendedLinearAddress: return 2;
    case StartSegmentAddress:
    case StartLinearAddress: return 4;
    default: return -1;
    }
}

// Data is a view into THexFile's FBytes, so a record is good only until the next line is decoded.
struct THexRecord {
    quint8 Type = 0;
    quint16 Offset = 0;
    QByteArrayView Data;
};

class THexFile {
public:
    explicit THexFile(TMemoryImage &image) : FImage(image) {}

    QString Read(const QByteArray &content)
    {
        TRecordLines lines(content);
        while (const std::optional<TRecordLine> line = lines.Next()) {
            if (const QString problem = ReadLine(*line); !problem.isEmpty())
                return problem;
        }
        if (FEndLine == 0)
            return QStringLiteral("%1 without an end-of-file record (type 01): the file may be cut short")
                .arg(FirmwareFormatName(TFirmwareFormat::IntelHex));
        return {};
    }

private:
    QString ReadLine(const TRecordLine &line)
    {
        // Tested before the mark, so that whatever follows the end record is refused for its
        // place, be it a record or not.
        if (FEndLine != 0)
            return problem(line, QStringLiteral("a record after the end-of-file record of line %1").arg(FEndLine));
        if (!line.Text.startsWith(':'))
            return problem(line, QStringLiteral("does not begin with ':' as a record does"));
        if (const QString problem = RecordBytes(TFirmwareFormat::IntelHex, line, 1, FBytes); !problem.isEmpty())
            return problem;
        const QByteArray &bytes = FBytes;
        if (bytes.size() < RecordOverhead)
            return problem(line, QStringLiteral("a record has at least %1 bytes, this line holds %2")
                                     .arg(QString::number(RecordOverhead), QString::number(bytes.size())));
        const int count = quint8(bytes[0]);
        // For ":0300300002337A1E" the line holds 8 bytes and the count is 3: 3 + 5 = 8. Once this
        // holds, the slice of the data below stays in range.
        if (bytes.size() != count + RecordOverhead)
            return problem(line, QStringLiteral("the byte count is %1, but the line holds %2 data bytes")
                                     .arg(QString::number(count), QString::number(bytes.size() - RecordOverhead)));
        const quint8 stated = quint8(bytes.back());
        // Two's complement of the sum of all bytes but the last: 03+00+30+00+02+33+7A is E2, and
        // 0x100 - 0xE2 gives the 1E that ends that record.
        const quint8 computed = quint8(-ByteSum(QByteArrayView(bytes).chopped(1)));
        if (stated != computed)
            return problem(line, ChecksumProblem(stated, computed));
        // The offset is high byte first: bytes 00 and 30 make 0x0030.
        return Take(line, {quint8(bytes[3]), quint16(quint8(bytes[1]) << 8 | quint8(bytes[2])), QByteArrayView(bytes).sliced(4, count)});
    }

    QString Take(const TRecordLine &line, const THexRecord &record)
    {
        if (record.Type == Data)
            return TakeData(line, record);
        const int length = fixedDataLength(record.Type);
        if (length < 0)
            return problem(line, QStringLiteral("record type %1 is not one of Intel HEX's (00 to 05)").arg(HexByteText(record.Type)));
        if (record.Data.size() != length)
            return problem(line, QStringLiteral("a type %1 record holds %2 data bytes, this one %3")
                                     .arg(HexByteText(record.Type), QString::number(length), QString::number(record.Data.size())));
        // The end record has no data to read, hence the test. For the four-byte start addresses
        // this is just the upper half, which nothing uses.
        const quint32 word = length >= 2 ? quint8(record.Data[0]) << 8 | quint8(record.Data[1]) : 0;
        switch (record.Type) {
        case EndOfFile: FEndLine = line.Number; break;
        // A segment of 0x1200 gives the upper address 0x12000. It holds for the data records that
        // follow, until the next 02 or 04.
        case ExtendedSegmentAddress: FSegmented = true; FUpper = word << 4; break;
        // An upper half of 0x0800 gives 0x08000000.
        case ExtendedLinearAddress: FSegmented = false; FUpper = word << 16; break;
        default: break;   // start addresses: the module decides where its program starts
        }
        return {};
    }

    // Segment addresses wrap within their 64 KiB segment; linear ones run on.
    QString TakeData(const TRecordLine &line, const THexRecord &record)
    {
        const QByteArrayView data = record.Data;
        if (FSegmented && record.Offset + data.size() > 0x10000) {
            // Four bytes at offset 0xFFFE: two go to the end of the segment, the other two to its
            // start. The upper address is at most 0xFFFF0 here, so neither Add can reach the
            // 32-bit limit and their results are not looked at.
            const qsizetype first = 0x10000 - record.Offset;
            FImage.Add(quint64(FUpper) + record.Offset, data.first(first));
            FImage.Add(FUpper, data.sliced(first));
        } else if (!FImage.Add(quint64(FUpper) + record.Offset, data)) {
            return problem(line, QStringLiteral("the data runs past the last 32-bit address"));
        }
        return {};
    }

    static QString problem(const TRecordLine &line, const QString &what)
    {
        return LineProblem(TFirmwareFormat::IntelHex, line.Number, what);
    }

    TMemoryImage &FImage;
    QByteArray FBytes;   // the current record's
    quint32 FUpper = 0;        // from the last 02 or 04 record
    bool FSegmented = false;   // the last of them was 02
    // Zero can stand for "not seen" because lines are counted from 1.
    int FEndLine = 0;          // the end-of-file record's line, once seen
};

} // namespace

QString ReadIntelHex(const QByteArray &content, TMemoryImage &image)
{
    return THexFile(image).Read(content);
}
