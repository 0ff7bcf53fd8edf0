#pragma once
// How addresses, byte counts and address ranges read in the firmware messages and reports, so
// that every front end shows them alike; plain counts and bytes are platform/NumberText.h's
// (GroupedCount, HexDigits).

#include "firmware/FirmwareInput.h"

#include <QString>

QString AddressText(quint32 address);   // "0x0800"; eight digits where four do not suffice
QString ByteCountText(qint64 count);    // "1 byte", "65,535 bytes"
QString RangeText(const TAddressRange &range);   // "0x0000-0x0FFF"
// The ranges in order, the first few of a long list and how many more there are.
QString RangesText(const QList<TAddressRange> &ranges);
