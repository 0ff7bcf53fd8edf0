#pragma once
// CRC-16/CCITT-FALSE (polynomial 1021 hex, initial FFFF hex, no reflection, no final XOR):
// the checksum of bootloader frames and replies and of application image headers and bodies.
// Since nothing is reflected or XORed at the end, a block followed by its own CRC (high byte
// first) checks to 0.

#include <QByteArray>
#include <QtGlobal>
#include <span>

quint16 Crc16(const quint8 *data, qsizetype length);
quint16 Crc16(std::span<const quint8> data);
quint16 Crc16(const QByteArray &data);

// The block followed by its CRC, high byte first: how replies travel on the line.
QByteArray WithCrc16(QByteArray block);
