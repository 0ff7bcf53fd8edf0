#include "firmware/FirmwareArguments.h"

TFirmwareArguments ParseFirmwareArguments(const TFirmwareArgumentTexts &texts)
{
    TFirmwareArguments parsed;
    if (texts.Word2) {
        const std::optional<quint32> word2 = ParseFirmwareNumber(*texts.Word2, 0xFFFF);
        if (!word2) {
            parsed.Problem = QStringLiteral("--word2 takes a number from 0 to 65535 (decimal, or hex as 0x200), not '%1'")
                                 .arg(*texts.Word2);
            return parsed;
        }
        parsed.Word2 = quint16(*word2);
    }
    if (texts.Base) {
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
        if (!parsed.Firmware.Format)
            parsed.Problem = QStringLiteral("--format takes hex, srec, elf or bin, not '%1'").arg(*texts.Format);
    }
    return parsed;
}

QString Word2RequiredText()
{
    return QStringLiteral("--word2 is required: modules take header word 2 as the size of their data segment, "
                          "so give the size the firmware expects (for example --word2 512)");
}
