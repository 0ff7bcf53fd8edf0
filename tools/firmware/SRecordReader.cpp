/*
 * Turns S-record text into bytes at addresses in a TMemoryImage. ReadSRecords makes a TSRecordFile
 * for one call; Read takes the lines in order, ReadLine checks and decodes a line, and Take acts
 * on its type: data goes to the image, a count is compared with the data records so far, a
 * termination closes the file. A header (S0) is checked like the others and then has no effect. An
 * empty string means success, and the first problem ends the reading with earlier data left in the
 * image.
 */
#include "tools/firmware/SRecordReader.h"

#include "tools/firmware/RecordLines.h"

namespace {

constexpr qsizetype MarkLength = 2;   // "S" and the type digit

// Address bytes of each type; 0 for the reserved S4.
constexpr int AddressLength[10] = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};

bool isData(int type) { return type >= 1 && type <= 3; }
bool isCount(int type) { return type == 5 || type == 6; }
// Relies on ReadLine, which lets no type above 9 through.
bool isTermination(int type) { return type >= 7; }

class TSRecordFile {
public:
    explicit TSRecordFile(TMemoryImage &image) : FImage(image) {}

    QString Read(const QByteArray &content)
    {
        TRecordLines lines(content);
        while (const std::optional<TRecordLine> line = lines.Next()) {
            if (const QString problem = ReadLine(*line); !problem.isEmpty())
                return problem;
        }
        if (FEndLine == 0)
            return QStringLiteral("%1 without a termination record (S7, S8 or S9): the file may be cut short")
                .arg(FirmwareFormatName(TFirmwareFormat::SRecord));
        return {};
    }

private:
    QString ReadLine(const TRecordLine &line)
    {
        if (FEndLine != 0)
            return problem(line, QStringLiteral("a record after the termination record of line %1").arg(FEndLine));
        // The length test comes first, so that the two characters may be read. A small 's' is
        // refused.
        if (line.Text.size() < MarkLength || line.Text[0] != 'S' || line.Text[1] < '0' || line.Text[1] > '9')
            return problem(line, QStringLiteral("does not begin with 'S' and a record type digit as a record does"));
        const int type = line.Text[1] - '0';
        // Turned away here, so the 0 in AddressLength is not used as a length.
        if (type == 4)
            return problem(line, QStringLiteral("record type S4 is reserved and never holds data"));
        if (const QString problem = RecordBytes(TFirmwareFormat::SRecord, line, MarkLength, FBytes); !problem.isEmpty())
            return problem;
        const QByteArray &bytes = FBytes;
        if (bytes.isEmpty())
            return problem(line, QStringLiteral("the record has no byte count"));
        const int count = quint8(bytes[0]);
        // The count covers all that follows it: address, data and checksum. "S1051000AABB85" has
        // count 5 and 6 bytes in all.
        if (bytes.size() != count + 1)
            return problem(line, QStringLiteral("the byte count is %1, but %2 bytes follow it")
                                     .arg(QString::number(count), QString::number(bytes.size() - 1)));
        const int addressLength = AddressLength[type];
        // Keeps the data length below from going negative. A record with just an address and a
        // checksum passes with no data, and an S1 to S3 of that kind still counts as a data
        // record.
        if (count < addressLength + 1)
            return problem(line, QStringLiteral("an S%1 record holds an address of %2 bytes and a checksum, but its byte count is %3")
                                     .arg(QString::number(type), QString::number(addressLength), QString::number(count)));
        const quint8 stated = quint8(bytes.back());
        // Ones' complement, where Intel HEX takes the two's: 05+10+00+AA+BB is 0x17A, the low byte
        // 7A inverted is 85.
        const quint8 computed = quint8(~ByteSum(QByteArrayView(bytes).chopped(1)));
        if (stated != computed)
            return problem(line, ChecksumProblem(stated, computed));
        quint32 address = 0;
        // High byte first, from just after the count: 10 00 gives 0x1000. The data that follows is
        // 5 - 2 - 1 = 2 bytes.
        for (int i = 1; i <= addressLength; ++i)
            address = address << 8 | quint8(bytes[i]);
        return Take(line, type, address, QByteArrayView(bytes).sliced(1 + addressLength, count - addressLength - 1));
    }

    QString Take(const TRecordLine &line, int type, quint32 address, QByteArrayView data)
    {
        if (isData(type)) {
            if (!FImage.Add(address, data))
                return problem(line, QStringLiteral("the data runs past the last 32-bit address"));
            ++FDataRecords;
        } else if (isCount(type)) {
            // In a count record the address field holds the count. It may be the total or the
            // number since the previous count record: after 3 records, a count and 2 more, both 5
            // and 2 are accepted. The difference cannot go below zero, as FCountedBefore is an
            // earlier value of FDataRecords.
            if (address != FDataRecords && address != FDataRecords - FCountedBefore)
                return problem(line, QStringLiteral("the count record says %1 data records, the file has %2 before it")
                                         .arg(QString::number(address), QString::number(FDataRecords)));
            FCountedBefore = FDataRecords;
        } else if (isTermination(type)) {
            // The start address in the record is dropped; the line number is kept for the message
            // about a record after it.
            FEndLine = line.Number;
        }
        return {};
    }

    static QString problem(const TRecordLine &line, const QString &what)
    {
        return LineProblem(TFirmwareFormat::SRecord, line.Number, what);
    }

    TMemoryImage &FImage;
    QByteArray FBytes;   // the current record's
    quint32 FDataRecords = 0;
    quint32 FCountedBefore = 0;   // data records up to the previous count record
    int FEndLine = 0;             // the termination record's line, once seen
};

} // namespace

QString ReadSRecords(const QByteArray &content, TMemoryImage &image)
{
    return TSRecordFile(image).Read(content);
}
