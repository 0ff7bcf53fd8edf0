#pragma once
// Motorola S-records: "S", a type digit, then byte count, address, data and checksum. S0 is a
// header (set aside), S1/S2/S3 data with 16/24/32-bit addresses, S5/S6 the number of data records
// so far (checked: against all data records before it, or those since the previous count record,
// as both readings are in use), S7/S8/S9 end the file with a start address, which the module
// decides itself and is set aside. S4 is reserved.
//
// Refused with the line's number: a line that is not a sound record, a count that disagrees,
// and what TRecordReader refuses of every record file.

#include "firmware/MemoryImage.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The problem, or empty when every data record is in the image.
QString ReadSRecords(const QByteArray &content, TMemoryImage &image);

// Whether the line begins as an S-record does: "S" and a type digit.
bool IsSRecordMark(QByteArrayView line);
