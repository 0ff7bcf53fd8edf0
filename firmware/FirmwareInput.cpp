/*
 * Turns the bytes of a firmware input into an image body, or into a sentence saying why it is
 * refused. ReadFirmware settles the format, checks that the options suit it, and sends a raw
 * binary straight to ReadRawBinary. The other formats share one path: a TMemoryImage is made for
 * the call, the format's reader adds the data to it, and Layout builds the body once the reader
 * has reported no problem. The small parsers and DetectFirmwareFormat keep no state.
 */
#include "firmware/FirmwareInput.h"

#include "firmware/ElfReader.h"
#include "firmware/IntelHexReader.h"
#include "firmware/MemoryImage.h"
#include "firmware/RawBinary.h"
#include "firmware/RecordFile.h"
#include "firmware/SRecordReader.h"

namespace {

// The literal is in two parts because E is a hex digit: written as one, the escape would swallow
// it and the magic would be wrong.
constexpr QByteArrayView ElfMagic("\x7F" "ELF");

// What picking sections or addresses cannot do with an input of this format.
QString selectionProblem(TFirmwareFormat format, const TFirmwareOptions &options)
{
    if (format != TFirmwareFormat::Elf && (!options.Sections.isEmpty() || !options.RemovedSections.isEmpty()))
        return QStringLiteral("%1 has no sections to pick: --section and --remove-section are for ELF executables; "
                              "--range keeps addresses").arg(FirmwareFormatName(format));
    if (format == TFirmwareFormat::Binary && !options.KeptRanges.isEmpty())
        return QStringLiteral("%1 carries no addresses for --range to keep: it is the body as it stands")
            .arg(FirmwareFormatName(format));
    return {};
}

} // namespace

QString FirmwareFormatName(TFirmwareFormat format)
{
    switch (format) {
    case TFirmwareFormat::IntelHex: return QStringLiteral("Intel HEX");
    case TFirmwareFormat::SRecord: return QStringLiteral("Motorola S-record");
    case TFirmwareFormat::Elf: return QStringLiteral("ELF executable");
    case TFirmwareFormat::Binary: return QStringLiteral("raw binary");
    }
    return {};
}

std::optional<TFirmwareFormat> ParseFirmwareFormat(const QString &name)
{
    if (name == QLatin1String("hex"))
        return TFirmwareFormat::IntelHex;
    if (name == QLatin1String("srec"))
        return TFirmwareFormat::SRecord;
    if (name == QLatin1String("elf"))
        return TFirmwareFormat::Elf;
    if (name == QLatin1String("bin"))
        return TFirmwareFormat::Binary;
    return std::nullopt;
}

std::optional<quint32> ParseFirmwareNumber(const QString &text, quint32 max)
{
    // The prefix is cut off before parsing, so a bare "0x" leaves empty text, which fails to parse
    // and gives nullopt.
    const bool isHex = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
    bool ok = false;
    const qulonglong value = (isHex ? text.mid(2) : text).toULongLong(&ok, isHex ? 16 : 10);
    // Compared as 64 bits before narrowing: 4294967296 is refused here, where a quint32 would have
    // wrapped to 0.
    return ok && value <= max ? std::optional<quint32>(quint32(value)) : std::nullopt;
}

bool LooksLikeImageFile(const QByteArray &content)
{
    static const QByteArray byteOrderMark("\xEF\xBB\xBF");
    const QByteArray text = content.startsWith(byteOrderMark) ? content.mid(byteOrderMark.size()) : content;
    return text.trimmed().startsWith('<');
}

// A first line that begins like a record settles the format: a file with a broken record is then
// refused with the first broken line, never taken as a binary.
TFirmwareFormat DetectFirmwareFormat(const QByteArray &content)
{
    if (QByteArrayView(content).startsWith(ElfMagic))
        return TFirmwareFormat::Elf;
    // Next skips blank lines, so this is the first line with something on it; content without one
    // gives an empty text.
    const QByteArrayView first = TRecordLines(content).Next().value_or(TRecordLine{}).Text;
    // The mark alone is not enough, two hex digits must follow it: ":10" passes, ":he" does not
    // and falls through.
    if (first.startsWith(':') && BeginsLikeRecord(first, 1))
        return TFirmwareFormat::IntelHex;
    if (IsSRecordMark(first) && BeginsLikeRecord(first, 2))
        return TFirmwareFormat::SRecord;
    return TFirmwareFormat::Binary;
}

TFirmwareRead ReadFirmware(const QByteArray &content, const TFirmwareOptions &options)
{
    if (content.isEmpty())
        return {{}, QStringLiteral("empty: there is no firmware in it")};
    const TFirmwareFormat format = options.Format.value_or(DetectFirmwareFormat(content));
    // Options that cannot apply are refused before any reading, so that a user's selection is
    // never silently ignored.
    if (const QString problem = selectionProblem(format, options); !problem.isEmpty())
        return {{}, problem};
    if (format == TFirmwareFormat::Binary)
        return ReadRawBinary(content, options);
    // Reached only when the caller named the format, since detection answers Elf on this magic
    // alone.
    if (format == TFirmwareFormat::Elf && !QByteArrayView(content).startsWith(ElfMagic))
        return {{}, QStringLiteral("not an ELF file: it does not begin with the ELF magic bytes")};

    TMemoryImage image(format, options);
    QString problem;
    switch (format) {
    case TFirmwareFormat::IntelHex: problem = ReadIntelHex(content, image); break;
    case TFirmwareFormat::SRecord: problem = ReadSRecords(content, image); break;
    case TFirmwareFormat::Elf: problem = ReadElf(content, options, image); break;
    // Already returned above; listed so that the switch names every format.
    case TFirmwareFormat::Binary: break;
    }
    if (!problem.isEmpty())
        return {{}, problem};
    return image.Layout();
}
