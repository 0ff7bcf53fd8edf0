#pragma once
// What a write costs on the line at 19200 baud, for the benchmarks to set the
// host's time against: the descriptor (FlashInit, an 8-byte FlashWrite), the body's FlashInit,
// then the body in frames of up to 50 bytes, each answered by a 2-byte reply; and what the
// read-back after a write adds.

namespace ApplicationWireTime {

constexpr double SecondsPerByte = 10.0 / 19200;   // start bit, 8 data bits, stop bit

// A frame of L data bytes is L + 4 bytes on the wire; a reply of R bytes is R + 2.
constexpr int ExchangeBytes(int dataLength, int replyLength) { return dataLength + 4 + replyLength + 2; }

// The content in FlashWrite frames of up to 50 bytes.
inline double FramesBytes(int size)
{
    double bytes = (size / 50) * double(ExchangeBytes(50, 2));
    if (size % 50)
        bytes += ExchangeBytes(size % 50, 2);
    return bytes;
}

inline double WireSeconds(int bodySize)
{
    return (ExchangeBytes(50, 2) + ExchangeBytes(8, 2) + ExchangeBytes(50, 2) + FramesBytes(bodySize))
        * SecondsPerByte;
}

// A data write: the descriptor read for the segment's size, a FlashInit, then the content.
inline double DataWireSeconds(int size)
{
    return (ExchangeBytes(0, 8) + ExchangeBytes(50, 2) + FramesBytes(size)) * SecondsPerByte;
}

constexpr int Exchanges(int bodySize) { return 3 + (bodySize + 49) / 50; }

// A read-back is one exchange with no data: the descriptor (8 reply bytes) after an application
// write, the whole data segment after a data write.
inline double ReadBackSeconds(int replyLength) { return ExchangeBytes(0, replyLength) * SecondsPerByte; }

} // namespace ApplicationWireTime
