#pragma once
// How addresses, counts and bytes read in the firmware messages and reports, so that every
// front end shows them alike.

#include "tools/firmware/FirmwareInput.h"

#include <QString>

QString AddressText(quint32 address);   // "0x0800"; eight digits where four do not suffice
QString CountText(qint64 count);        // "65,535"
QString ByteCountText(qint64 count);    // "1 byte", "65,535 bytes"
QString HexByteText(quint8 byte);       // "3F"
QString RangeText(const TAddressRange &range);   // "0x0000-0x0FFF"
// The ranges in order, the first few of a long list and how many more there are.
QString RangesText(const QList<TAddressRange> &ranges);
