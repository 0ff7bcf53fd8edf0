/*
 * Converts a segment descriptor between its four words and its eight bytes, checks it and puts it
 * into words for the user. The checksum is taken over the same bytes DescriptorBytes produces, so
 * byte order is settled there for both. DescriptorOfImage builds the expected descriptor, which
 * Holds can compare with one read from a module.
 */
#include "devicelink/SegmentDescriptor.h"

#include "devicelink/ApplicationImage.h"
#include "devicelink/Crc16.h"
#include "platform/files/NumberText.h"

#include <QStringList>

#include <algorithm>

namespace {

constexpr quint16 ErasedWord = 0xFFFF;

} // namespace

quint16 DescriptorCrc(const std::array<quint16, 4> &words)
{
    // Cutting to six bytes leaves word 3 out, so its value never matters and DescriptorOfImage can
    // call this before filling it in.
    return Crc16(DescriptorBytes(words).first(6));
}

QByteArray DescriptorBytes(const std::array<quint16, 4> &words)
{
    QByteArray bytes;
    for (quint16 word : words) {
        bytes.append(char(word >> 8));
        bytes.append(char(word & 0xFF));
    }
    return bytes;
}

std::array<quint16, 4> DescriptorWords(std::span<const quint8, DescriptorSize> bytes)
{
    std::array<quint16, 4> words{};
    // The high byte comes first: 03 then E8 gives 03E8, which is 1000.
    for (size_t k = 0; k < words.size(); ++k)
        words[k] = quint16(bytes[2 * k] << 8 | bytes[2 * k + 1]);
    return words;
}

bool TSegmentDescriptor::CrcHolds() const { return Words[3] == DescriptorCrc(Words); }

bool TSegmentDescriptor::IsBlank() const
{
    return std::all_of(Words.begin(), Words.end(), [](quint16 word) { return word == ErasedWord; });
}

bool TSegmentDescriptor::Holds(const TSegmentDescriptor &image) const
{
    // Only this descriptor's own CRC is tested; the one in `image` is taken as given.
    return CrcHolds() && BodyLength() == image.BodyLength() && BodyCrc() == image.BodyCrc() && Word2() == image.Word2();
}

QString TSegmentDescriptor::Summary() const
{
    // Blank is tested before the CRC, so an unwritten segment is named as such whatever CrcHolds
    // would say of it.
    if (IsBlank())
        return QStringLiteral("no application");
    if (!CrcHolds())
        return QStringLiteral("a descriptor whose own CRC does not hold (%1)").arg(WordsText());
    if (BodyLength() == 0)
        return QStringLiteral("an empty application");
    return QStringLiteral("an application of %1 bytes, CRC %2").arg(GroupedCount(BodyLength()), HexDigits(BodyCrc(), 4));
}

QString TSegmentDescriptor::ImageSummary() const
{
    return QStringLiteral("%1, for a data segment of %2 bytes (word 2)").arg(Summary(), GroupedCount(Word2()));
}

QString TSegmentDescriptor::WordsText() const
{
    QStringList shown;
    for (quint16 word : Words)
        shown << HexDigits(word, 4);
    return shown.join(QLatin1Char(' '));
}

TSegmentDescriptor DescriptorOfImage(std::span<const quint8> header)
{
    TSegmentDescriptor descriptor;
    for (int k = 0; k < 3; ++k)
        descriptor.Words[size_t(k)] = ImageHeaderWord(header, k);
    descriptor.Words[3] = DescriptorCrc(descriptor.Words);
    return descriptor;
}
