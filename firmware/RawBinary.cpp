/*
 * Accepts the content unchanged as the body, after checking that it is not text, that it fits an
 * image and that it fits between the base and the end of the address space. The one range it
 * reports covers every byte, and no byte counts as filled.
 */
#include "firmware/RawBinary.h"

#include "platform/files/NumberText.h"
#include "firmware/FirmwareText.h"

#include <QByteArrayView>

#include <algorithm>

namespace {

bool isTextByte(char c)
{
    const quint8 byte = quint8(c);
    // Bytes from 0x80 up pass here; whether they form text is left to the UTF-8 check.
    return byte >= 0x20 ? byte != 0x7F : (c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == 0x1A);
}

// Valid UTF-8 holding no control characters other than whitespace (and end-of-file characters,
// which some tools end a text with). The empty content is no text.
bool looksLikeText(const QByteArray &content)
{
    return !content.isEmpty() && std::all_of(content.begin(), content.end(), isTextByte)
           && QByteArrayView(content).isValidUtf8();
}

} // namespace

TFirmwareRead ReadRawBinary(const QByteArray &content, const TFirmwareOptions &options)
{
    // A format set by the caller skips this test.
    if (!options.Format && looksLikeText(content))
        return {{}, QStringLiteral("looks like text, not a firmware binary: give --format bin if it is one")};
    const QString name = FirmwareFormatName(TFirmwareFormat::Binary);
    if (content.size() > MaxImageBodySize)
        return {{}, QStringLiteral("%1 of %2 bytes; an image body holds at most %3")
                        .arg(name, GroupedCount(content.size()), GroupedCount(MaxImageBodySize))};
    const quint32 base = options.Base.value_or(0);
    // An end of exactly 2^32 is allowed: 256 bytes at 0xFFFFFF00 fill the space to its last
    // address.
    if (quint64(base) + quint64(content.size()) > 0x1'0000'0000ull)
        return {{}, QStringLiteral("%1 of %2 bytes does not fit between the base address %3 and the last 32-bit address")
                        .arg(name, GroupedCount(content.size()), AddressText(base))};
    // The last address relies on content not being empty, which ReadFirmware checks before it
    // calls.
    return {TFirmwareBody{TFirmwareFormat::Binary, {{base, quint32(base + content.size() - 1)}}, base, 0, content}, {}};
}
