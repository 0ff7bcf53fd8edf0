/*
 * Builds the wording for addresses, sizes, ranges and kinds of file out of plain values. The
 * functions stack: RangesText calls RangeText, which calls AddressText for both ends, and
 * NotAnImageText takes its noun from FirmwareKindText. None keeps state, so they can be called in
 * any order.
 */
#include "firmware/FirmwareText.h"

#include "platform/files/NumberText.h"

#include <QStringList>

#include <algorithm>

namespace {

// Past this many, a list of ranges says only how many more there are: a scattered input must
// not flood the report.
constexpr qsizetype RangesShown = 8;

} // namespace

QString AddressText(quint64 address)
{
    // The width steps up with the value: 0xFFFF still takes 4 digits, 0x10000 takes 8. The
    // parameter is 64 bits wide so that an address refused for lying past 32 bits can be shown
    // whole.
    const int digits = address > 0xFFFF'FFFFull ? 16 : address > 0xFFFF ? 8 : 4;
    return QLatin1String("0x") + HexDigits(address, digits);
}

QString ByteCountText(qint64 count)
{
    return GroupedCount(count) + (count == 1 ? QLatin1String(" byte") : QLatin1String(" bytes"));
}

QString RangeText(const TAddressRange &range)
{
    return QStringLiteral("%1-%2").arg(AddressText(range.First), AddressText(range.Last));
}

QString RangesText(const QList<TAddressRange> &ranges)
{
    QStringList shown;
    for (qsizetype i = 0; i < std::min(ranges.size(), RangesShown); ++i)
        shown << RangeText(ranges[i]);
    QString text = shown.join(QLatin1String(", "));
    // Ten ranges give the first eight and then "and 2 more"; exactly eight give no such tail.
    if (ranges.size() > RangesShown)
        text += QStringLiteral(" and %1 more").arg(GroupedCount(ranges.size() - RangesShown));
    return text;
}

QString FirmwareKindText(TFirmwareFormat format)
{
    switch (format) {
    case TFirmwareFormat::IntelHex: return QStringLiteral("an Intel HEX file");
    case TFirmwareFormat::SRecord: return QStringLiteral("a Motorola S-record file");
    case TFirmwareFormat::Elf: return QStringLiteral("an ELF executable");
    case TFirmwareFormat::Binary: return QStringLiteral("a raw binary, as far as its content tells");
    }
    return {};
}

QString NotAnImageText(const QString &fileName, TFirmwareFormat format)
{
    return QStringLiteral("%1 is %2, not an application image").arg(fileName, FirmwareKindText(format));
}

QString MakeImageHintText(const QString &fileName)
{
    return QStringLiteral("make one with korvex-mkimage --word2 N %1 IMAGE.xml").arg(fileName);
}
