#pragma once
// The firmware options that korvex-mkimage and korvex-cli write-app share (--word2, --base,
// --fill, --format), read from the text given on the command line; each value that is not one
// is refused with what the option takes.

#include "firmware/FirmwareInput.h"

#include <QString>

#include <optional>

struct TFirmwareArgumentTexts {   // unset: the option was not given
    std::optional<QString> Word2, Base, Fill, Format;
};

struct TFirmwareArguments {
    std::optional<quint16> Word2;
    TFirmwareOptions Firmware;
    QString Problem;   // the first value refused, and what its option takes; empty when all are sound
};

TFirmwareArguments ParseFirmwareArguments(const TFirmwareArgumentTexts &texts);

// Why firmware needs --word2 (a silent default would leave most modules without a data segment).
QString Word2RequiredText();
