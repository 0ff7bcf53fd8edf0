/*
 * Splits record text into its lines that are not blank, turns the hex digits of a line into bytes
 * and words the problems both formats share. RecordLines and FirstRecordLine use the same walk,
 * forEachLine, and differ in whether their visitor lets it go on. The lines they return are views
 * into the caller's content, which must outlive them.
 */
#include "tools/firmware/RecordLines.h"

#include "tools/firmware/FirmwareText.h"

#include <numeric>

namespace {

constexpr char EndOfFile = 0x1A;   // Ctrl-Z, as DOS-era tools end a text file
constexpr QByteArrayView ByteOrderMark("\xEF\xBB\xBF");

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Takes hex digits alone: other characters give a meaningless number, so RecordBytes checks a
// whole line with isHexDigit first.
int hexValue(char c)
{
    if (c <= '9')
        return c - '0';
    // Setting bit 0x20 makes a capital small: 'B' (0x42) becomes 'b' (0x62), and so 11.
    return (c | 0x20) - 'a' + 10;
}

QByteArrayView withoutTrailingBlanks(QByteArrayView text)
{
    // The walk splits at LF, so the CR of a CR LF ends up here and goes with the blanks.
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.chop(1);
    return text;
}

// The content without the byte-order mark and the end-of-file characters.
QByteArrayView recordText(const QByteArray &content)
{
    QByteArrayView text(content);
    if (text.startsWith(ByteOrderMark))
        text = text.sliced(ByteOrderMark.size());
    // Stops at the first other character, so a Ctrl-Z with a line end after it stays in its line.
    while (!text.isEmpty() && text.back() == EndOfFile)
        text.chop(1);
    return text;
}

// A character as a message can show it: printable ones quoted, others by their code.
QString characterText(char c)
{
    if (c == ' ')
        return QStringLiteral("a space");
    // Works whether char is signed or not: bytes from 0x80 up fail the first test or the second.
    if (c > ' ' && c < 0x7F)
        return QStringLiteral("'%1'").arg(QLatin1Char(c));
    return QStringLiteral("byte %1").arg(HexByteText(quint8(c)));
}

// Calls `visit(number, text)` for each line that is not blank until it returns false.
template <typename Visit>
void forEachLine(const QByteArray &content, Visit visit)
{
    const QByteArrayView text = recordText(content);
    qsizetype start = 0;
    // The number goes up for blank lines too, so that it matches what an editor shows. A line end
    // as the last character starts no further line.
    for (int number = 1; start < text.size(); ++number) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        const QByteArrayView line = withoutTrailingBlanks(text.sliced(start, end - start));
        if (!line.isEmpty() && !visit(number, line))
            return;
        start = end + 1;
    }
}

} // namespace

QList<TRecordLine> RecordLines(const QByteArray &content)
{
    QList<TRecordLine> lines;
    forEachLine(content, [&lines](int number, QByteArrayView text) {
        lines.append({number, text});
        return true;
    });
    return lines;
}

QByteArrayView FirstRecordLine(const QByteArray &content)
{
    QByteArrayView first;
    forEachLine(content, [&first](int, QByteArrayView text) {
        first = text;
        return false;
    });
    return first;
}

bool BeginsLikeRecord(QByteArrayView text, qsizetype markLength)
{
    // The length is tested first to keep both indexes in range: ":1" with a mark of 1 is too
    // short.
    return text.size() >= markLength + 2 && isHexDigit(text[markLength]) && isHexDigit(text[markLength + 1]);
}

TRecordBytes RecordBytes(TFirmwareFormat format, const TRecordLine &line, qsizetype markLength)
{
    // The caller must have checked that the line is at least as long as its mark.
    const QByteArrayView digits = line.Text.sliced(markLength);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // Columns count from 1 and include the mark: after a one-character mark the first digit is
        // in column 2.
        if (!isHexDigit(digits[i]))
            return {{}, LineProblem(format, line.Number, QStringLiteral("%1 in column %2 is not a hex digit")
                                                              .arg(characterText(digits[i]), QString::number(markLength + i + 1)))};
    }
    // Comes after the digit check, so a stray character is named itself instead of showing up as
    // an odd count.
    if (digits.size() % 2 != 0)
        return {{}, LineProblem(format, line.Number, QStringLiteral("an odd number of hex digits (%1)").arg(digits.size()))};
    QByteArray bytes(digits.size() / 2, Qt::Uninitialized);
    // The first digit of a pair is the high half: "3F" gives 3 << 4 | 15, or 0x3F.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(hexValue(digits[2 * i]) << 4 | hexValue(digits[2 * i + 1]));
    return {bytes, {}};
}

quint8 ByteSum(QByteArrayView bytes)
{
    // Summed as unsigned and cut to a byte at the end: FF and 02 make 0x101, which leaves 01.
    return quint8(std::accumulate(bytes.begin(), bytes.end(), 0u, [](unsigned sum, char b) { return sum + quint8(b); }));
}

QString LineProblem(TFirmwareFormat format, int lineNumber, const QString &problem)
{
    return QStringLiteral("%1 line %2: %3").arg(FirmwareFormatName(format), QString::number(lineNumber), problem);
}

QString ChecksumProblem(quint8 stated, quint8 computed)
{
    return QStringLiteral("the checksum is %1, the record's bytes give %2").arg(HexByteText(stated), HexByteText(computed));
}
