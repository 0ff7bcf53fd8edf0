#pragma once
// Intel HEX: ":" records of byte count, 16-bit address, type, data and checksum. Types 00 data,
// 01 end of file, 02 extended segment address, 03 start segment address, 04 extended linear
// address, 05 start linear address; the start addresses say where a program begins to run,
// which the module decides itself, so they are checked and set aside.
//
// Refused with the line's number: a line that is not a sound record (not hex, odd digits, a
// byte count that disagrees with the line, a wrong checksum, an unknown type, a type with the
// wrong byte count), and what TRecordReader refuses of every record file.

#include "firmware/MemoryImage.h"

#include <QByteArray>
#include <QString>

// The problem, or empty when every data record is in the image.
QString ReadIntelHex(const QByteArray &content, TMemoryImage &image);
