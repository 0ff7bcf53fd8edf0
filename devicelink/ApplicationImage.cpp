/*
 * Tests a stored application image against its own header, and builds images that pass the same
 * test. The check stops at the first fault: header length, header CRC, body length, then the CRC
 * of the body with its offset taken off. The offset has no field of its own; checking and building
 * both derive it from the complete header, so a changed header byte can change how the whole body
 * is read.
 */
#include "devicelink/ApplicationImage.h"

#include "devicelink/Crc16.h"
#include "devicelink/SegmentDescriptor.h"
#include "storage/ImageBodyLimit.h"

#include <numeric>

namespace {

// The stored body itself is never altered: the plain form exists only for this test.
quint16 plainBodyCrc(std::span<const quint8> body, quint8 offset)
{
    // fromRawData borrows the caller's bytes; the writable loop in PlainImageBody detaches from
    // them before changing any.
    return Crc16(PlainImageBody(QByteArray::fromRawData(reinterpret_cast<const char *>(body.data()), qsizetype(body.size())),
                                offset));
}

} // namespace

quint16 ImageHeaderWord(std::span<const quint8> header, int word)
{
    return quint16(header[2 * word] << 8 | header[2 * word + 1]);
}

quint8 ImageBodyOffset(std::span<const quint8> header)
{
    // Only the low byte counts: a sum of 0x1FE gives 0xFE, while 0x200 gives 0 and so the
    // fallback.
    const quint8 sum = quint8(std::accumulate(header.begin(), header.end(), 0u));
    return sum != 0 ? sum : ImageFallbackOffset;
}

TImageCheck CheckApplicationImage(std::span<const quint8> header, std::span<const quint8> body)
{
    if (header.size() != ImageHeaderSize)
        return {TImageProblem::HeaderLength};
    // The header ends with its own CRC, high byte first, so the CRC over all 8 bytes is 0 when
    // word 3 matches.
    if (Crc16(header.data(), qsizetype(header.size())) != 0)
        return {TImageProblem::HeaderCrc};
    if (body.size() != ImageHeaderWord(header, 0))
        return {TImageProblem::BodyLength};
    const quint8 offset = ImageBodyOffset(header);
    if (plainBodyCrc(body, offset) != ImageHeaderWord(header, 1))
        return {TImageProblem::BodyCrc};
    return {TImageProblem::None, offset};
}

std::span<const quint8> ImageBytes(const QByteArray &bytes)
{
    return {reinterpret_cast<const quint8 *>(bytes.constData()), size_t(bytes.size())};
}

TImageCheck CheckApplicationImage(const TApplicationImage &image)
{
    return CheckApplicationImage(ImageBytes(image.Header), ImageBytes(image.StoredBody));
}

QString DescribeImageProblem(TImageProblem problem)
{
    switch (problem) {
    case TImageProblem::None: return QStringLiteral("the image is sound");
    case TImageProblem::HeaderLength: return QStringLiteral("the image header is not 8 bytes long");
    case TImageProblem::HeaderCrc: return QStringLiteral("the image header fails its CRC test");
    case TImageProblem::BodyLength: return QStringLiteral("the image body length differs from the header");
    case TImageProblem::BodyCrc: return QStringLiteral("the image body fails its CRC test");
    }
    return {};
}

QByteArray PlainImageBody(const QByteArray &storedBody, quint8 offset)
{
    QByteArray plain(storedBody);
    for (char &byte : plain)
        byte = char(quint8(byte) - offset);
    return plain;
}

TApplicationImage BuildApplicationImage(const QByteArray &plainBody, quint16 word2)
{
    Q_ASSERT(plainBody.size() <= MaxImageBodySize);
    TApplicationImage image;
    std::array<quint16, 4> words{quint16(plainBody.size()), Crc16(plainBody), word2, 0};
    words[3] = DescriptorCrc(words);
    image.Header = DescriptorBytes(words);
    // The sum takes in the CRC bytes too, so the offset can be derived only once word 3 is in
    // place.
    const quint8 offset = ImageBodyOffset(ImageBytes(image.Header));
    image.StoredBody = plainBody;
    for (char &byte : image.StoredBody)
        byte = char(quint8(byte) + offset);
    return image;
}
