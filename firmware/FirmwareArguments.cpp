/*
 * Turns option texts into typed firmware options, and back into a command line.
 * ParseFirmwareArguments handles the single-value options first and leaves ranges and section
 * names to selectionProblem. The first refused value ends the work with its message in Problem, so
 * a caller must look there before using the other fields, some of which may already be filled.
 */
#include "firmware/FirmwareArguments.h"

#include <limits>

namespace {

// "LOW-HIGH" in the firmware's number syntax, LOW not above HIGH.
std::optional<TAddressRange> parseRange(const QString &text)
{
    // Exactly one dash may appear: "0x0000-0x7FFF" gives two ends, while "1-2-3" gives three and
    // is refused.
    const QStringList ends = text.split(QLatin1Char('-'));
    if (ends.size() != 2)
        return std::nullopt;
    const std::optional<quint32> low = ParseFirmwareNumber(ends[0].trimmed(), 0xFFFFFFFF);
    const std::optional<quint32> high = ParseFirmwareNumber(ends[1].trimmed(), 0xFFFFFFFF);
    // Equal ends pass, so "0x10-0x10" is a valid range; "0x20-0x10" is not.
    if (!low || !high || *low > *high)
        return std::nullopt;
    return TAddressRange{*low, *high};
}

// Ranges are appended as they are parsed, while the section lists are copied only after every
// check has passed. A refusal can therefore leave earlier ranges in firmware.
QString selectionProblem(const TFirmwareArgumentTexts &texts, TFirmwareOptions &firmware)
{
    for (const QString &range : texts.Ranges) {
        const std::optional<TAddressRange> parsed = parseRange(range);
        if (!parsed)
            return QStringLiteral("--range takes LOW-HIGH, two addresses from 0 to 0xFFFFFFFF with LOW not above HIGH "
                                  "(for example 0x0000-0x7FFF), not '%1'").arg(range);
        firmware.KeptRanges << *parsed;
    }
    for (const QString &name : texts.Sections + texts.RemovedSections) {
        if (name.isEmpty())
            return QStringLiteral("--section and --remove-section take a section's name, such as .text or .eeprom");
    }
    // The ELF reader drops a name found in both lists, so without this check the removal would
    // silently win.
    for (const QString &name : texts.Sections) {
        if (texts.RemovedSections.contains(name))
            return QStringLiteral("--section %1 and --remove-section %1 contradict each other").arg(name);
    }
    firmware.Sections = texts.Sections;
    firmware.RemovedSections = texts.RemovedSections;
    return {};
}

} // namespace

// An option given with an empty text still counts as given, as only the presence of these four
// values is tested.
bool TFirmwareArgumentTexts::IsEmpty() const
{
    return !Word2 && !Base && !Fill && !Format && Sections.isEmpty() && RemovedSections.isEmpty() && Ranges.isEmpty();
}

// Texts go out as they were given, unchecked. Word2 "512" with ranges "0-1" and "4-5" becomes
// --word2 512 --range 0-1 --range 4-5; repeats of one option keep their order.
QStringList TFirmwareArgumentTexts::Arguments() const
{
    QStringList arguments;
    for (const auto &[name, text] : {std::pair{"--word2", Word2}, std::pair{"--base", Base}, std::pair{"--fill", Fill},
                                     std::pair{"--format", Format}}) {
        if (text)
            arguments << QLatin1String(name) << *text;
    }
    // The pairs hold pointers, so the lists are not copied.
    for (const auto &[name, texts] : {std::pair{"--section", &Sections}, std::pair{"--remove-section", &RemovedSections},
                                      std::pair{"--range", &Ranges}}) {
        for (const QString &text : *texts)
            arguments << QLatin1String(name) << text;
    }
    return arguments;
}

TFirmwareArguments ParseFirmwareArguments(const TFirmwareArgumentTexts &texts)
{
    TFirmwareArguments parsed;
    if (texts.Word2) {
        // The upper limit makes the later narrowing to quint16 lossless: 65535 fits, 65536 is
        // refused.
        const std::optional<quint32> word2 = ParseFirmwareNumber(*texts.Word2, std::numeric_limits<quint16>::max());
        if (!word2) {
            parsed.Problem = QStringLiteral("--word2 takes a number from 0 to 65535 (decimal, or hex as 0x200), not '%1'")
                                 .arg(*texts.Word2);
            return parsed;
        }
        parsed.Word2 = quint16(*word2);
    }
    if (texts.Base) {
        // Stored directly, as the field is itself optional; being empty after this line means the
        // text was refused, not that the option was absent.
        parsed.Firmware.Base = ParseFirmwareNumber(*texts.Base, 0xFFFFFFFF);
        if (!parsed.Firmware.Base) {
            parsed.Problem = QStringLiteral("--base takes an address from 0 to 0xFFFFFFFF (decimal, or hex as 0x8000), "
                                            "not '%1'").arg(*texts.Base);
            return parsed;
        }
    }
    if (texts.Fill) {
        const std::optional<quint32> fill = ParseFirmwareNumber(*texts.Fill, 0xFF);
        if (!fill) {
            parsed.Problem = QStringLiteral("--fill takes a byte from 0 to 255 (decimal, or hex as 0xFF), not '%1'")
                                 .arg(*texts.Fill);
            return parsed;
        }
        parsed.Firmware.Fill = quint8(*fill);
    }
    if (texts.Format) {
        parsed.Firmware.Format = ParseFirmwareFormat(*texts.Format);
        if (!parsed.Firmware.Format) {
            parsed.Problem = QStringLiteral("--format takes hex, srec, elf or bin, not '%1'").arg(*texts.Format);
            return parsed;
        }
    }
    // An empty result here means that all the options were accepted, since earlier refusals have
    // already returned.
    parsed.Problem = selectionProblem(texts, parsed.Firmware);
    return parsed;
}

QString Word2RequiredText()
{
    return QStringLiteral("--word2 is required: modules take header word 2 as the size of their data segment, "
                          "so give the size the firmware expects (for example --word2 512)");
}
