/*
 * Collects addressed bytes and lays them out as one contiguous body. Add cuts each piece to the
 * kept ranges and AddKept stores it as chunks over the shared byte array, checking the base and
 * the span each time. If the span grows too wide, SpanProblem and FarAwayText work out from the
 * chunks which data lies apart and how to drop it. Layout comes last, once the adds have
 * succeeded: it sizes the body from the lowest and highest address and lets FillBody copy the
 * chunks in.
 */
#include "firmware/MemoryImage.h"

#include "platform/files/NumberText.h"
#include "firmware/FirmwareText.h"

#include <QStringList>

#include <algorithm>
#include <optional>

namespace {

constexpr quint64 AddressSpaceEnd = 0x1'0000'0000ull;

// Counts the ranges from "from" up to but not including "to".
qint64 bytesIn(const QList<TAddressRange> &ranges, qsizetype from, qsizetype to)
{
    qint64 total = 0;
    for (qsizetype i = from; i < to; ++i)
        total += ranges[i].Size();
    return total;
}

} // namespace

TMemoryImage::TMemoryImage(TFirmwareFormat format, const TFirmwareOptions &options) : FFormat(format), FOptions(options) {}

QString TMemoryImage::Add(quint64 address, QByteArrayView bytes, const TDataOrigin &origin)
{
    // An empty piece has no last address: the "- 1" below would put it before the first.
    if (bytes.isEmpty())
        return {};
    const QString where = origin.Name.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(origin.Name);
    // Compared so that neither side can wrap, whatever the 64-bit address.
    if (address >= AddressSpaceEnd || quint64(bytes.size()) > AddressSpaceEnd - address)
        return QStringLiteral("%1 data at %2%3 runs past the last 32-bit address")
            .arg(FirmwareFormatName(FFormat), AddressText(address), where);
    // Both ends fit 32 bits after the check above, so these casts lose nothing.
    const quint32 first = quint32(address);
    const quint32 last = quint32(address + quint64(bytes.size()) - 1);
    // Records name no origin: one entry serves them all, so that they cost nothing here.
    if (FOrigins.empty() || FOrigins.back().Name != origin.Name || FOrigins.back().IsSection != origin.IsSection)
        FOrigins.push_back(origin);
    const int originIndex = int(FOrigins.size()) - 1;
    if (FOptions.KeptRanges.isEmpty())
        return AddKept(first, bytes, originIndex);
    // A piece at 0x100-0x1FF with 0x180-0x2FF kept gives from 0x180 and to 0x1FF: 0x80 bytes,
    // starting 0x80 into the piece. Where kept ranges overlap, the shared bytes are added twice,
    // which FillBody accepts because they are equal.
    for (const TAddressRange &kept : FOptions.KeptRanges) {
        const quint32 from = std::max(first, kept.First);
        const quint32 to = std::min(last, kept.Last);
        if (from > to)
            continue;
        if (const QString problem = AddKept(from, bytes.sliced(from - first, qsizetype(to - from) + 1), originIndex);
            !problem.isEmpty())
            return problem;
    }
    return {};
}

QString TMemoryImage::AddKept(quint32 first, QByteArrayView bytes, int origin)
{
    const quint32 last = quint32(first + quint64(bytes.size()) - 1);
    // Tested after the cut to the kept ranges, so data below the base is dropped quietly if no
    // kept range covers it and refused otherwise.
    if (FOptions.Base && first < *FOptions.Base)
        return QStringLiteral("%1 holds data at %2, below the base address %3")
            .arg(FirmwareFormatName(FFormat), AddressText(first), AddressText(*FOptions.Base));
    // Taken before a chunk is pushed; without it the initial FLowest of 0 would win every
    // std::min.
    const bool isFirst = FChunks.empty();
    // Records usually continue where the last one stopped: one chunk for a whole run of them.
    if (!isFirst && FChunks.back().Origin == origin && quint64(FChunks.back().Last) + 1 == first)
        FChunks.back().Last = last;
    else
        FChunks.push_back({first, last, FBytes.size(), origin});
    // Must follow the chunk update, since a new chunk's At is the array size before its bytes. An
    // extended chunk stays contiguous because it is the last one and its bytes end the array.
    FBytes.append(bytes);
    FLowest = isFirst ? first : std::min(FLowest, first);
    FHighest = isFirst ? last : std::max(FHighest, last);
    // Worked out in signed 64 bits, where even the full address space has a size that fits.
    if (qint64(FHighest) - FOptions.Base.value_or(FLowest) + 1 > MaxImageBodySize)
        return SpanProblem();
    return {};
}

QList<TAddressRange> TMemoryImage::MergedRanges() const
{
    std::vector<TAddressRange> ordered;
    ordered.reserve(FChunks.size());
    for (const TChunk &chunk : FChunks)
        ordered.push_back({chunk.First, chunk.Last});
    // Chunks are in input order, and the single pass below only looks back at the last merged
    // range, so it needs them sorted by start.
    std::sort(ordered.begin(), ordered.end(), [](const TAddressRange &a, const TAddressRange &b) { return a.First < b.First; });
    QList<TAddressRange> merged;
    for (const TAddressRange &range : ordered) {
        // Joins touching ranges as well as overlapping ones: 0x000-0x0FF and 0x100-0x1FF become
        // 0x000-0x1FF. The sum is 64 bits wide so that a Last of 0xFFFFFFFF does not wrap to 0.
        // The std::max keeps the longer end when one range lies inside another.
        if (!merged.isEmpty() && quint64(merged.back().Last) + 1 >= range.First)
            merged.back().Last = std::max(merged.back().Last, range.Last);
        else
            merged.append(range);
    }
    return merged;
}

QString TMemoryImage::SpanProblem() const
{
    // AddKept calls this after storing its chunk, so there is at least one range and front() is
    // valid.
    const QList<TAddressRange> ranges = MergedRanges();
    const quint32 base = FOptions.Base.value_or(FLowest);
    // A gap from the base up to the data counts too: a --base far below the data is as likely
    // a mistake as a stray record far above it.
    std::optional<TAddressRange> largest;
    qsizetype gapAfter = -1;   // the range the largest gap follows; -1: the gap below the data
    // A strict comparison: of two equally large gaps the one considered first, the lower, is
    // reported.
    const auto consider = [&](TAddressRange gap, qsizetype after) {
        if (!largest || gap.Size() > largest->Size()) {
            largest = gap;
            gapAfter = after;
        }
    };
    if (base < ranges.front().First)
        consider({base, ranges.front().First - 1}, -1);
    // Merging has joined touching ranges, so each of these gaps holds at least one address, and
    // Last + 1 cannot wrap because another range follows.
    for (qsizetype i = 0; i + 1 < ranges.size(); ++i)
        consider({ranges[i].Last + 1, ranges[i + 1].First - 1}, i);

    const QString span = QStringLiteral("%1 spans %2 from %3 to %4; an image body holds at most %5")
                             .arg(FirmwareFormatName(FFormat), ByteCountText(qint64(FHighest) - base + 1),
                                  AddressText(base), AddressText(FHighest), GroupedCount(MaxImageBodySize));
    if (!largest)
        return span + QStringLiteral(", and the data has no gap");
    return span + QStringLiteral("; the largest gap is %1, %2").arg(RangeText(*largest), ByteCountText(largest->Size()))
           + FarAwayText(ranges, gapAfter);
}

// The data on the smaller side of the largest gap is the part that lies far away (EEPROM or
// fuse bytes beside a program, a stray record): what it is, and the option that leaves it out.
QString TMemoryImage::FarAwayText(const QList<TAddressRange> &ranges, qsizetype gapAfter) const
{
    // The gap lies between the base and the first data, so no part of the data is apart from
    // another.
    if (gapAfter < 0)
        return {};
    // With 32 KiB at 0x0000-0x7FFF and 512 bytes at 0x810000 the high side is the far one; on a
    // tie it is too.
    const bool farIsHigh = bytesIn(ranges, gapAfter + 1, ranges.size()) <= bytesIn(ranges, 0, gapAfter + 1);
    const TAddressRange farSpan = farIsHigh ? TAddressRange{ranges[gapAfter + 1].First, ranges.back().Last}
                                            : TAddressRange{ranges.front().First, ranges[gapAfter].Last};
    const TAddressRange nearSpan = farIsHigh ? TAddressRange{ranges.front().First, ranges[gapAfter].Last}
                                             : TAddressRange{ranges[gapAfter + 1].First, ranges.back().Last};
    QStringList named, removals;
    bool allSections = true;
    // A chunk lies whole within one merged range, so its first address alone tells which side it
    // is on.
    for (const TChunk &chunk : FChunks) {
        const TDataOrigin &origin = FOrigins[size_t(chunk.Origin)];
        if (chunk.First < farSpan.First || chunk.First > farSpan.Last || origin.Name.isEmpty())
            continue;
        const QString removal = QStringLiteral("--remove-section %1").arg(origin.Name);
        // A section can have several chunks, for example one per kept range; it is named once, at
        // the address of the first.
        if (removals.contains(removal))
            continue;
        named << QStringLiteral("%1 at 0x%2").arg(origin.Name, QString::number(chunk.First, 16).toUpper());
        removals << removal;
        // One origin that is no section is enough to rule out --remove-section, and the advice
        // falls back to --range.
        allSections = allSections && origin.IsSection;
    }
    // The near side may itself be too wide for a body; then keeping it would be refused again, so
    // it is not suggested.
    const QString keep = nearSpan.Size() <= MaxImageBodySize
                             ? QStringLiteral("--range %1").arg(RangeText(nearSpan))
                             : QString();
    const QString option = !named.isEmpty() && allSections ? removals.join(QLatin1Char(' ')) : keep;
    const QString what = named.isEmpty() ? QStringLiteral("the data at %1").arg(RangeText(farSpan)) : named.join(QLatin1String(", "));
    if (option.isEmpty())
        return QStringLiteral("; %1 lies far from the rest").arg(what);
    return QStringLiteral("; %1 lies far from the rest: leave it out with %2").arg(what, option);
}

// Writes every chunk in input order, so that a clash names the byte given first and the one
// given after it.
QString TMemoryImage::FillBody(TFirmwareBody &body) const
{
    // A separate flag per byte, because a data byte may equal the fill byte and so cannot be told
    // from a gap by its value.
    std::vector<bool> written(size_t(body.Body.size()), false);
    qint64 dataBytes = 0;
    for (const TChunk &chunk : FChunks) {
        // Left by the break at the end: a chunk may end at 0xFFFFFFFF, where a test of address <=
        // Last would hold forever.
        for (quint32 address = chunk.First;; ++address) {
            const qsizetype at = address - body.Base;
            const char byte = FBytes[chunk.At + (address - chunk.First)];
            if (!written[size_t(at)]) {
                body.Body[at] = byte;
                written[size_t(at)] = true;
                ++dataBytes;
            } else if (body.Body[at] != byte) {
                return QStringLiteral("%1 gives address %2 two different bytes, %3 and then %4")
                    .arg(FirmwareFormatName(FFormat), AddressText(address), HexDigits(quint8(body.Body[at]), 2),
                         HexDigits(quint8(byte), 2));
            }
            if (address == chunk.Last)
                break;
        }
    }
    // An address written twice with the same byte was counted once, so the difference is exactly
    // the gap bytes.
    body.FilledBytes = body.Body.size() - dataBytes;
    return {};
}

TFirmwareRead TMemoryImage::Layout() const
{
    const QString name = FirmwareFormatName(FFormat);
    // Chunks hold only what was kept, so with ranges given their absence may come from the
    // selection; the message names the ranges.
    if (FChunks.empty() && !FOptions.KeptRanges.isEmpty())
        return {{}, QStringLiteral("%1 holds no data in the addresses kept (%2)").arg(name, RangesText(FOptions.KeptRanges))};
    if (FChunks.empty())
        return {{}, QStringLiteral("%1 holds no data").arg(name)};
    const quint32 base = FOptions.Base.value_or(FLowest);
    // The body starts out as all fill bytes and FillBody overwrites those with data. AddKept has
    // held the span to MaxImageBodySize, which bounds this allocation.
    TFirmwareBody body{FFormat, MergedRanges(), base, 0, QByteArray(qsizetype(FHighest - base + 1), char(FOptions.Fill))};
    if (const QString clash = FillBody(body); !clash.isEmpty())
        return {{}, clash};
    return {body, {}};
}
