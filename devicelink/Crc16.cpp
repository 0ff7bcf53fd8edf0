// Bitwise CRC-16/CCITT-FALSE; frames are at most 54 bytes and image bodies a few tens of
// kilobytes, so a table would buy nothing that matters.

#include "devicelink/Crc16.h"

quint16 Crc16(const quint8 *data, qsizetype length)
{
    quint16 crc = 0xFFFF;
    for (qsizetype i = 0; i < length; ++i) {
        crc ^= quint16(data[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

quint16 Crc16(std::span<const quint8> data)
{
    return Crc16(data.data(), qsizetype(data.size()));
}

quint16 Crc16(const QByteArray &data)
{
    return Crc16(reinterpret_cast<const quint8 *>(data.constData()), data.size());
}

QByteArray WithCrc16(QByteArray block)
{
    const quint16 crc = Crc16(block);
    block.append(char(crc >> 8));
    block.append(char(crc & 0xFF));
    return block;
}
