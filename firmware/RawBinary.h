#pragma once
// A raw binary is the body as it stands: it carries no addresses, so the base only names where
// it belongs and the fill byte has nothing to fill. Text is refused unless the caller says the
// input is a binary: a HEX file with a damaged first line, a README or a map file would
// otherwise be written to a module as its program.

#include "firmware/FirmwareInput.h"

#include <QByteArray>

TFirmwareRead ReadRawBinary(const QByteArray &content, const TFirmwareOptions &options);
