#pragma once
// How addresses, byte counts and address ranges read in the firmware messages and reports, so
// that every front end shows them alike; plain counts and bytes are platform/NumberText.h's
// (GroupedCount, HexDigits).

#include "firmware/FirmwareInput.h"

#include <QString>

QString AddressText(quint64 address);   // "0x0800"; 8 or 16 digits where four do not suffice
QString ByteCountText(qint64 count);    // "1 byte", "65,535 bytes"
QString RangeText(const TAddressRange &range);   // "0x0000-0x0FFF"
// The ranges in order, the first few of a long list and how many more there are.
QString RangesText(const QList<TAddressRange> &ranges);

// What a firmware file is, as the sentences about one that is no image name it: "an Intel HEX
// file", "an ELF executable", ...
QString FirmwareKindText(TFirmwareFormat format);
// "blink.hex is an Intel HEX file, not an application image"
QString NotAnImageText(const QString &fileName, TFirmwareFormat format);
// "make one with korvex-mkimage --word2 N blink.hex IMAGE.xml"
QString MakeImageHintText(const QString &fileName);
