#pragma once
// What a write costs on the line at 19200 baud, for the benchmarks to set the
// host's time against: the descriptor (FlashInit, an 8-byte FlashWrite), the body's FlashInit,
// then the body in frames of up to 50 bytes, each answered by a 2-byte reply; and what the
// read-back after a write adds. The frame's sizes are the device layer's.

#include "devicelink/CPPCommand.h"
#include "devicelink/SegmentDescriptor.h"

namespace ApplicationWireTime {

constexpr double SecondsPerByte = 10.0 / 19200;   // start bit, 8 data bits, stop bit
constexpr int FrameData = TCPPCommand::MaxDataLength;
constexpr int ShortReply = 2;   // what FlashInit and FlashWrite answer

// A frame of L data bytes is L + 4 bytes on the wire; a reply of R bytes is R + 2.
constexpr int ExchangeBytes(int dataLength, int replyLength)
{
    return dataLength + TCPPCommand::FrameOverhead + replyLength + TCPPCommand::CrcSize;
}

// The content in FlashWrite frames of up to 50 bytes.
inline double FramesBytes(int size)
{
    double bytes = (size / FrameData) * double(ExchangeBytes(FrameData, ShortReply));
    if (size % FrameData)
        bytes += ExchangeBytes(size % FrameData, ShortReply);
    return bytes;
}

inline double WireSeconds(int bodySize)
{
    return (ExchangeBytes(FrameData, ShortReply) + ExchangeBytes(DescriptorSize, ShortReply)
            + ExchangeBytes(FrameData, ShortReply) + FramesBytes(bodySize))
        * SecondsPerByte;
}

// A data write: the descriptor read for the segment's size, a FlashInit, then the content.
inline double DataWireSeconds(int size)
{
    return (ExchangeBytes(0, DescriptorSize) + ExchangeBytes(FrameData, ShortReply) + FramesBytes(size)) * SecondsPerByte;
}

constexpr int Exchanges(int bodySize) { return 3 + (bodySize + FrameData - 1) / FrameData; }

// A read-back is one exchange with no data: the descriptor (8 reply bytes) after an application
// write, the whole data segment after a data write.
inline double ReadBackSeconds(int replyLength) { return ExchangeBytes(0, replyLength) * SecondsPerByte; }

} // namespace ApplicationWireTime
