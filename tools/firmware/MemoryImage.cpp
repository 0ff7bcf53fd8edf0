/*
 * Gathers bytes by 32-bit address and lays them out as one unbroken body. Add collects chunks in
 * input order without comparing them; conflicts come to light in Layout, which has Merged sort and
 * join the chunks, then checks base and span and copies the data over a body of fill bytes. The
 * stored chunks are not changed by this, so Layout can be called again with other options.
 */
#include "tools/firmware/MemoryImage.h"

#include "tools/firmware/FirmwareText.h"

#include <algorithm>

namespace {

// One past the last address. It needs 33 bits, which is why ends of ranges are compared in 64.
constexpr quint64 AddressSpaceEnd = 0x1'0000'0000ull;

struct TGap {
    quint32 First = 0;
    qint64 Size = 0;
};

QString spanProblem(TFirmwareFormat format, quint32 base, quint32 highest, const TGap &largestGap)
{
    const QString span = QStringLiteral("%1 spans %2 bytes from %3 to %4; an image body holds at most %5")
                             .arg(FirmwareFormatName(format), CountText(qint64(highest) - base + 1), AddressText(base),
                                  AddressText(highest), CountText(MaxFirmwareBodySize));
    if (largestGap.Size == 0)
        return span + QStringLiteral(", and the data has no gap");
    // Ranges include their last address: a gap of 0x100 bytes from 0x1000 reads 0x1000-0x10FF.
    const TAddressRange gap{largestGap.First, quint32(largestGap.First + largestGap.Size - 1)};
    return span + QStringLiteral("; the largest gap is %1, %2 bytes").arg(RangeText(gap), CountText(largestGap.Size));
}

} // namespace

bool TMemoryImage::Add(quint64 address, QByteArrayView bytes)
{
    // Keeps empty chunks out of the list: Last() of one would lie before its First.
    if (bytes.isEmpty())
        return true;
    // One byte at 0xFFFFFFFF still fits, two do not.
    if (address + quint64(bytes.size()) > AddressSpaceEnd)
        return false;
    // Records usually continue where the last one stopped: one chunk for a whole run of them.
    if (!FChunks.empty() && quint64(FChunks.back().Last()) + 1 == address)
        FChunks.back().Bytes.append(bytes);
    else
        FChunks.push_back({quint32(address), bytes.toByteArray()});
    return true;
}

TMemoryImage::TMerged TMemoryImage::Merged() const
{
    // Pointers spare a copy of the bytes for the sort; they hold as long as FChunks is not
    // changed.
    std::vector<const TChunk *> ordered;
    for (const TChunk &chunk : FChunks)
        ordered.push_back(&chunk);
    // Stable, so that chunks with the same start stay in input order.
    std::stable_sort(ordered.begin(), ordered.end(), [](const TChunk *a, const TChunk *b) { return a->First < b->First; });

    TMerged merged;
    for (const TChunk *chunk : ordered) {
        // Widened before the 1 is added, since a chunk ending at 0xFFFFFFFF would otherwise wrap
        // to 0 and seem to leave a gap.
        if (merged.Chunks.empty() || quint64(merged.Chunks.back().Last()) + 1 < chunk->First) {
            merged.Chunks.push_back(*chunk);
            continue;
        }
        // The chunk starts inside or right after the last merged one: what they share must
        // agree, and what lies beyond extends it.
        TChunk &last = merged.Chunks.back();
        // With 0x100-0x10F merged and 16 bytes coming at 0x108, 8 are shared and compared, and the
        // other 8 are appended. A chunk that starts at 0x110 shares 0.
        const qsizetype shared = std::min<qint64>(qint64(last.Last()) - chunk->First + 1, chunk->Bytes.size());
        const qsizetype at = chunk->First - last.First;
        for (qsizetype i = 0; i < shared; ++i) {
            if (last.Bytes[at + i] != chunk->Bytes[i]) {
                // The merge stops half done here, so Layout looks at Conflict before it uses the
                // chunks.
                merged.Conflict = TConflict{quint32(chunk->First + i), quint8(last.Bytes[at + i]), quint8(chunk->Bytes[i])};
                return merged;
            }
        }
        if (shared < chunk->Bytes.size())
            last.Bytes.append(QByteArrayView(chunk->Bytes).sliced(shared));
    }
    return merged;
}

TFirmwareRead TMemoryImage::Layout(TFirmwareFormat format, const TFirmwareOptions &options) const
{
    const QString name = FirmwareFormatName(format);
    if (FChunks.empty())
        return {{}, QStringLiteral("%1 holds no data").arg(name)};
    const TMerged merged = Merged();
    if (const std::optional<TConflict> conflict = merged.Conflict)
        return {{}, QStringLiteral("%1 gives address %2 two different bytes, %3 and %4")
                        .arg(name, AddressText(conflict->Address), HexByteText(conflict->Earlier), HexByteText(conflict->Later))};

    const quint32 lowest = merged.Chunks.front().First;
    const quint32 highest = merged.Chunks.back().Last();
    const quint32 base = options.Base.value_or(lowest);
    if (lowest < base)
        return {{}, QStringLiteral("%1 holds data at %2, below the base address %3")
                        .arg(name, AddressText(lowest), AddressText(base))};

    // Addresses between the base and the first data count as a gap too: base 0 with data from
    // 0x100 starts this at 0x100 bytes.
    TGap largestGap{base, qint64(lowest) - base};
    for (size_t i = 0; i + 1 < merged.Chunks.size(); ++i) {
        const qint64 size = qint64(merged.Chunks[i + 1].First) - merged.Chunks[i].Last() - 1;
        if (size > largestGap.Size)
            largestGap = {merged.Chunks[i].Last() + 1, size};
    }
    // Has to come before the body is made: two records far apart could otherwise ask for up to 4
    // GiB.
    if (qint64(highest) - base + 1 > MaxFirmwareBodySize)
        return {{}, spanProblem(format, base, highest, largestGap)};

    TFirmwareBody body{format, {}, base, 0, QByteArray(qsizetype(highest - base + 1), char(options.Fill))};
    // Starts at the full size and loses each chunk's: chunks of 4 and 8 bytes in a body of 16
    // leave 4 filled. This relies on merged chunks not overlapping.
    body.FilledBytes = body.Body.size();
    for (const TChunk &chunk : merged.Chunks) {
        body.Ranges.append({chunk.First, chunk.Last()});
        // Replaces as many bytes as it puts in, so the body keeps its length and later positions
        // do not shift.
        body.Body.replace(chunk.First - base, chunk.Bytes.size(), chunk.Bytes);
        body.FilledBytes -= chunk.Bytes.size();
    }
    return {body, {}};
}
