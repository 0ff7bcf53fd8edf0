#pragma once
// What an application write costs on the line at 19200 baud, for the benchmarks to set the
// host's time against: the descriptor (FlashInit, an 8-byte FlashWrite), the body's FlashInit,
// then the body in frames of up to 50 bytes, each answered by a 2-byte reply.

namespace ApplicationWireTime {

constexpr double SecondsPerByte = 10.0 / 19200;   // start bit, 8 data bits, stop bit

// A frame of L data bytes is L + 4 bytes on the wire; a reply of R bytes is R + 2.
constexpr int ExchangeBytes(int dataLength, int replyLength) { return dataLength + 4 + replyLength + 2; }

inline double WireSeconds(int bodySize)
{
    double bytes = ExchangeBytes(50, 2) + ExchangeBytes(8, 2) + ExchangeBytes(50, 2);
    bytes += (bodySize / 50) * double(ExchangeBytes(50, 2));
    if (bodySize % 50)
        bytes += ExchangeBytes(bodySize % 50, 2);
    return bytes * SecondsPerByte;
}

constexpr int Exchanges(int bodySize) { return 3 + (bodySize + 49) / 50; }

} // namespace ApplicationWireTime
