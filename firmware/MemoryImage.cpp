#include "firmware/MemoryImage.h"

#include "platform/NumberText.h"
#include "firmware/FirmwareText.h"

#include <algorithm>
#include <optional>

namespace {

constexpr quint64 AddressSpaceEnd = 0x1'0000'0000ull;

} // namespace

bool TMemoryImage::Add(quint64 address, QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return true;
    if (address + quint64(bytes.size()) > AddressSpaceEnd)
        return false;
    const quint32 last = quint32(address + quint64(bytes.size()) - 1);
    // Records usually continue where the last one stopped: one chunk for a whole run of them.
    if (!FChunks.empty() && quint64(FChunks.back().Last) + 1 == address)
        FChunks.back().Last = last;
    else
        FChunks.push_back({quint32(address), last, FBytes.size()});
    FBytes.append(bytes);
    return true;
}

QList<TAddressRange> TMemoryImage::MergedRanges() const
{
    std::vector<TAddressRange> ordered;
    ordered.reserve(FChunks.size());
    for (const TChunk &chunk : FChunks)
        ordered.push_back({chunk.First, chunk.Last});
    std::sort(ordered.begin(), ordered.end(), [](const TAddressRange &a, const TAddressRange &b) { return a.First < b.First; });
    QList<TAddressRange> merged;
    for (const TAddressRange &range : ordered) {
        if (!merged.isEmpty() && quint64(merged.back().Last) + 1 >= range.First)
            merged.back().Last = std::max(merged.back().Last, range.Last);
        else
            merged.append(range);
    }
    return merged;
}

QString TMemoryImage::SpanProblem(TFirmwareFormat format, const QList<TAddressRange> &ranges, quint32 base) const
{
    // A gap from the base up to the data counts too: a --base far below the data is as likely
    // a mistake as a stray record far above it.
    std::optional<TAddressRange> largest;
    const auto consider = [&largest](TAddressRange gap) {
        if (!largest || gap.Size() > largest->Size())
            largest = gap;
    };
    if (base < ranges.front().First)
        consider({base, ranges.front().First - 1});
    for (qsizetype i = 0; i + 1 < ranges.size(); ++i)
        consider({ranges[i].Last + 1, ranges[i + 1].First - 1});

    const quint32 highest = ranges.back().Last;
    const QString span = QStringLiteral("%1 spans %2 from %3 to %4; an image body holds at most %5")
                             .arg(FirmwareFormatName(format), ByteCountText(qint64(highest) - base + 1), AddressText(base),
                                  AddressText(highest), GroupedCount(MaxFirmwareBodySize));
    if (!largest)
        return span + QStringLiteral(", and the data has no gap");
    return span + QStringLiteral("; the largest gap is %1, %2").arg(RangeText(*largest), ByteCountText(largest->Size()));
}

// Writes every chunk in input order, so that a clash names the byte given first and the one
// given after it.
QString TMemoryImage::FillBody(TFirmwareFormat format, TFirmwareBody &body) const
{
    std::vector<bool> written(size_t(body.Body.size()), false);
    qint64 dataBytes = 0;
    for (const TChunk &chunk : FChunks) {
        for (quint32 address = chunk.First;; ++address) {
            const qsizetype at = address - body.Base;
            const char byte = FBytes[chunk.At + (address - chunk.First)];
            if (!written[size_t(at)]) {
                body.Body[at] = byte;
                written[size_t(at)] = true;
                ++dataBytes;
            } else if (body.Body[at] != byte) {
                return QStringLiteral("%1 gives address %2 two different bytes, %3 and then %4")
                    .arg(FirmwareFormatName(format), AddressText(address), HexDigits(quint8(body.Body[at]), 2),
                         HexDigits(quint8(byte), 2));
            }
            if (address == chunk.Last)
                break;
        }
    }
    body.FilledBytes = body.Body.size() - dataBytes;
    return {};
}

TFirmwareRead TMemoryImage::Layout(TFirmwareFormat format, const TFirmwareOptions &options) const
{
    const QString name = FirmwareFormatName(format);
    if (FChunks.empty())
        return {{}, QStringLiteral("%1 holds no data").arg(name)};
    const QList<TAddressRange> ranges = MergedRanges();
    const quint32 lowest = ranges.front().First;
    const quint32 highest = ranges.back().Last;
    const quint32 base = options.Base.value_or(lowest);
    if (lowest < base)
        return {{}, QStringLiteral("%1 holds data at %2, below the base address %3")
                        .arg(name, AddressText(lowest), AddressText(base))};
    if (qint64(highest) - base + 1 > MaxFirmwareBodySize)
        return {{}, SpanProblem(format, ranges, base)};

    TFirmwareBody body{format, ranges, base, 0, QByteArray(qsizetype(highest - base + 1), char(options.Fill))};
    if (const QString clash = FillBody(format, body); !clash.isEmpty())
        return {{}, clash};
    return {body, {}};
}
