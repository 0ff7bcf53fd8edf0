/*
 * Holds what the record formats have in common: splitting content into numbered lines, turning hex
 * digits into bytes and wording the problems. TRecordReader's Read drives the work, passing each
 * line to the format's ReadRecord, which calls back into Decode and ChecksumProblem. The decoded
 * bytes sit in FBytes, shared by all records and valid until the next Decode. An empty string
 * means no problem throughout, and the first other one stops the reading.
 */
#include "firmware/RecordFile.h"

#include "platform/files/NumberText.h"

#include <numeric>

namespace {

constexpr char DosEndOfFile = 0x1A;   // Ctrl-Z, as DOS-era tools end a text file
constexpr QByteArrayView ByteOrderMark("\xEF\xBB\xBF");

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Takes hex digits only; the caller checks first. Setting bit 0x20 folds capitals to small
// letters: 'B' (0x42) becomes 'b' (0x62), one past 'a', so 11.
int hexValue(char c)
{
    if (c <= '9')
        return c - '0';
    return (c | 0x20) - 'a' + 10;
}

QByteArrayView withoutTrailingBlanks(QByteArrayView text)
{
    // Dropping '\r' lets lines ending in CR LF read like those ending in LF.
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.chop(1);
    return text;
}

// The content without the byte-order mark and the end-of-file characters.
QByteArrayView recordText(const QByteArray &content)
{
    // A view into the caller's content, not a copy, so the content must outlive it.
    QByteArrayView text(content);
    if (text.startsWith(ByteOrderMark))
        text = text.sliced(ByteOrderMark.size());
    while (!text.isEmpty() && text.back() == DosEndOfFile)
        text.chop(1);
    return text;
}

// A character as a message can show it: printable ones quoted, others by their code.
QString characterText(char c)
{
    if (c == ' ')
        return QStringLiteral("a space");
    if (c > ' ' && c < 0x7F)
        return QStringLiteral("'%1'").arg(QLatin1Char(c));
    return QStringLiteral("byte %1").arg(HexDigits(quint8(c), 2));
}

} // namespace

TRecordLines::TRecordLines(const QByteArray &content) : FText(recordText(content)) {}

std::optional<TRecordLine> TRecordLines::Next()
{
    while (FAt < FText.size()) {
        qsizetype end = FText.indexOf('\n', FAt);
        // The last line need not end in a newline.
        if (end < 0)
            end = FText.size();
        const QByteArrayView line = withoutTrailingBlanks(FText.sliced(FAt, end - FAt));
        FAt = end + 1;
        // Blank lines are counted though skipped, so the numbers in messages match what an editor
        // shows.
        ++FNumber;
        if (!line.isEmpty())
            return TRecordLine{FNumber, line};
    }
    return std::nullopt;
}

bool BeginsLikeRecord(QByteArrayView text, qsizetype markLength)
{
    // The length is tested first, which keeps both index reads within the text.
    return text.size() >= markLength + 2 && isHexDigit(text[markLength]) && isHexDigit(text[markLength + 1]);
}

quint8 ByteSum(QByteArrayView bytes)
{
    // Each char is made unsigned before adding, and the final cast keeps the sum modulo 256.
    return quint8(std::accumulate(bytes.begin(), bytes.end(), 0u, [](unsigned sum, char b) { return sum + quint8(b); }));
}

TRecordReader::TRecordReader(TFirmwareFormat format, TEndRecord endRecord, TMemoryImage &image)
    : FImage(image), FFormat(format), FEndRecord(std::move(endRecord))
{
}

QString TRecordReader::Read(const QByteArray &content)
{
    TRecordLines lines(content);
    while (const std::optional<TRecordLine> line = lines.Next()) {
        // Checked before the record is parsed, so whatever follows the end record is refused,
        // sound or not. Blank lines never get here.
        if (FEndLine != 0)
            return Problem(*line, QStringLiteral("a record after the %1 of line %2").arg(FEndRecord.Name, QString::number(FEndLine)));
        if (const QString problem = ReadRecord(*line); !problem.isEmpty())
            return problem;
    }
    // Content without any record also ends up here, as no end record was seen.
    if (FEndLine == 0)
        return QStringLiteral("%1 without %2: the file may be cut short").arg(FirmwareFormatName(FFormat), FEndRecord.Missing);
    return {};
}

QString TRecordReader::Decode(const TRecordLine &line, qsizetype markLength)
{
    const QByteArrayView digits = line.Text.sliced(markLength);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // Columns count from 1 and include the mark: with a mark of one character, the first digit
        // is in column 2.
        if (!isHexDigit(digits[i]))
            return Problem(line, QStringLiteral("%1 in column %2 is not a hex digit")
                                     .arg(characterText(digits[i]), QString::number(markLength + i + 1)));
    }
    // Comes after the digit check, so a stray character is reported itself and not as an odd
    // count.
    if (digits.size() % 2 != 0)
        return Problem(line, QStringLiteral("an odd number of hex digits (%1)").arg(digits.size()));
    FBytes.resize(digits.size() / 2);
    // Two digits make a byte, high half first: "3A" gives 3 << 4 | 10, which is 0x3A.
    for (qsizetype i = 0; i < FBytes.size(); ++i)
        FBytes[i] = char(hexValue(digits[2 * i]) << 4 | hexValue(digits[2 * i + 1]));
    return {};
}

QString TRecordReader::ChecksumProblem(const TRecordLine &line, quint8 stated, quint8 computed) const
{
    if (stated == computed)
        return {};
    return Problem(line, QStringLiteral("the checksum is %1, the record's bytes give %2")
                             .arg(HexDigits(stated, 2), HexDigits(computed, 2)));
}

QString TRecordReader::Problem(const TRecordLine &line, const QString &what) const
{
    return QStringLiteral("%1 line %2: %3").arg(FirmwareFormatName(FFormat), QString::number(line.Number), what);
}
