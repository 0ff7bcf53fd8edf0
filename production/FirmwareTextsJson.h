#pragma once
// The firmware options as given (--word2, --base, --fill, --format, each --section,
// --remove-section and --range), as JSON: how a report records them, which --retry-failed
// compares and takes up, and how a line worker is given them.

#include "firmware/FirmwareArguments.h"

#include <QJsonObject>
#include <QJsonValue>

#include <optional>

// Each single option as its text, or null when it was not given; each repeated one as a list.
QJsonObject FirmwareTextsToJson(const TFirmwareArgumentTexts &texts);
// ... and back; empty when `value` is no such object. A list left out is one given no time.
std::optional<TFirmwareArgumentTexts> FirmwareTextsFromJson(const QJsonValue &value);
