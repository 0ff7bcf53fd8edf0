#pragma once
// The firmware options that korvex-mkimage and korvex-cli write-app share (--word2, --base,
// --fill, --format, --section, --remove-section, --range), read from the text given on the
// command line; each value that is not one is refused with what the option takes.

#include "firmware/FirmwareInput.h"

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct TFirmwareArgumentTexts {   // unset or empty: the option was not given
    std::optional<QString> Word2, Base, Fill, Format;
    QStringList Sections, RemovedSections, Ranges;   // each as often as given

    bool IsEmpty() const;
    // As the options are given again on a command line (a line worker's), in one order.
    QStringList Arguments() const;
};

struct TFirmwareArguments {
    std::optional<quint16> Word2;
    TFirmwareOptions Firmware;
    QString Problem;   // the first value refused, and what its option takes; empty when all are sound
};

TFirmwareArguments ParseFirmwareArguments(const TFirmwareArgumentTexts &texts);

// --section, --remove-section and --range, as both programs offer them.
struct TFirmwareSelectionOptions {
    QCommandLineOption Section{"section", "ELF: take only this section (give it again for more).", "NAME"};
    QCommandLineOption RemoveSection{"remove-section", "ELF: leave this section out, such as .eeprom (give it again for more).",
                                     "NAME"};
    QCommandLineOption Range{"range", "Keep only the bytes from LOW to HIGH (give it again for more).", "LOW-HIGH"};
    QList<QCommandLineOption> All() const { return {Section, RemoveSection, Range}; }
};

// Why firmware needs --word2 (a silent default would leave most modules without a data segment).
QString Word2RequiredText();
