#pragma once
// An image header's words as the tools show them, so that a header reads alike wherever it is
// shown.

#include <QString>
#include <QtGlobal>

#include <span>

QString Crc16Text(quint16 crc);                            // "3256"
QString Word2Text(quint16 word2);                          // "512 (0x0200)"
QString HeaderWordsText(std::span<const quint8> header);   // "0x000B 0x3256 0x0200 0x1D42"
