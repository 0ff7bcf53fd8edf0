/*
 * Decodes S-record lines into a memory image. ReadSRecords makes a reader for one run; each line
 * goes through ReadRecord, which checks mark, type, byte count and checksum before it hands the
 * address and data to Take. Take acts by type: it stores data, compares a count record with the
 * running counters, or notes the end. The counters start at zero with each reader and depend on
 * lines arriving in file order.
 */
#include "firmware/SRecordReader.h"

#include "firmware/RecordFile.h"

namespace {

constexpr qsizetype MarkLength = 2;   // "S" and the type digit

// Address bytes of each type; 0 for the reserved S4.
constexpr int AddressLength[10] = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};

bool isData(int type) { return type >= 1 && type <= 3; }
bool isCount(int type) { return type == 5 || type == 6; }
bool isTermination(int type) { return type >= 7; }

class TSRecordReader : public TRecordReader {
public:
    explicit TSRecordReader(TMemoryImage &image)
        : TRecordReader(TFirmwareFormat::SRecord,
                        {QStringLiteral("termination record"), QStringLiteral("a termination record (S7, S8 or S9)")}, image)
    {
    }

private:
    QString ReadRecord(const TRecordLine &line) override
    {
        if (!IsSRecordMark(line.Text))
            return Problem(line, QStringLiteral("does not begin with 'S' and a record type digit as a record does"));
        // The mark check above leaves a digit here, so type is 0 to 9 and can index AddressLength.
        const int type = line.Text[1] - '0';
        if (type == 4)
            return Problem(line, QStringLiteral("record type S4 is reserved and never holds data"));
        if (const QString problem = Decode(line, MarkLength); !problem.isEmpty())
            return problem;
        if (FBytes.isEmpty())
            return Problem(line, QStringLiteral("the record has no byte count"));
        const int count = quint8(FBytes[0]);
        // The count covers address, data and checksum but not itself: an S1 record with two data
        // bytes states 5 and decodes to 6 bytes.
        if (FBytes.size() != count + 1)
            return Problem(line, QStringLiteral("the byte count is %1, but %2 bytes follow it")
                                     .arg(QString::number(count), QString::number(FBytes.size() - 1)));
        const int addressLength = AddressLength[type];
        // Keeps the address loop inside FBytes and the data length below from going negative; a
        // record with no data just passes.
        if (count < addressLength + 1)
            return Problem(line, QStringLiteral("an S%1 record holds an address of %2 bytes and a checksum, but its byte count is %3")
                                     .arg(QString::number(type), QString::number(addressLength), QString::number(count)));
        const QByteArrayView bytes(FBytes);
        // The checksum is the complement of the sum over count, address and data: 05 00 10 01 02
        // sum to 18 hex, so E7 must follow.
        if (const QString problem = ChecksumProblem(line, quint8(bytes.back()), quint8(~ByteSum(bytes.chopped(1))));
            !problem.isEmpty())
            return problem;
        quint32 address = 0;
        for (int i = 1; i <= addressLength; ++i)
            address = address << 8 | quint8(bytes[i]);
        return Take(line, type, address, bytes.sliced(1 + addressLength, count - addressLength - 1));
    }

    QString Take(const TRecordLine &line, int type, quint32 address, QByteArrayView data)
    {
        if (isData(type)) {
            if (const QString problem = FImage.Add(address, data); !problem.isEmpty())
                return problem;
            ++FDataRecords;
        } else if (isCount(type)) {
            // After three data records, a count of 3 and two more data records, the next count may
            // say 5 or 2.
            if (address != FDataRecords && address != FDataRecords - FCountedBefore)
                return Problem(line, QStringLiteral("the count record says %1 data records, the file has %2 before it")
                                         .arg(QString::number(address), QString::number(FDataRecords)));
            FCountedBefore = FDataRecords;
        } else if (isTermination(type)) {
            EndAt(line);
        }
        return {};
    }

    quint32 FDataRecords = 0;
    quint32 FCountedBefore = 0;   // data records up to the previous count record
};

} // namespace

QString ReadSRecords(const QByteArray &content, TMemoryImage &image)
{
    return TSRecordReader(image).Read(content);
}

bool IsSRecordMark(QByteArrayView line)
{
    return line.size() >= MarkLength && line[0] == 'S' && line[1] >= '0' && line[1] <= '9';
}
