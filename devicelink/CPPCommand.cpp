// The frame transaction shared by all bootloader commands.

#include "devicelink/CPPCommand.h"

#include "devicelink/Crc16.h"
#include "platform/serial/CommPortDriver.h"

void TCPPCommand::SetBufferSize(qsizetype capacity)
{
    Buffer.resize(size_t(qMax<qsizetype>(capacity, 0) + FrameOverhead), 0);
}

qsizetype TCPPCommand::Capacity() const
{
    return qMax<qsizetype>(qsizetype(Buffer.size()) - FrameOverhead, 0);
}

void TCPPCommand::SetByte(int position, quint8 value)
{
    if (position >= 0 && position < Capacity())
        Buffer[size_t(position) + DataStart] = value;
}

quint8 TCPPCommand::GetByte(int position) const
{
    return position >= 0 && position < Capacity() ? Buffer[size_t(position) + DataStart] : 0;
}

// The reply is read over the frame it answers: it starts where the data started, so reply
// byte i lands at data position i. A buffer too small for the frame or the reply is refused
// before anything is sent rather than overrun.
bool TCPPCommand::Exchange(quint8 code, quint16 dataLength, quint16 replyLength)
{
    if (!SendFrame(code, dataLength, replyLength))
        return false;
    const int replyBlock = replyLength + CrcSize;
    const int received = PortDriver->ReadBytes(Buffer.data() + DataStart, replyBlock);
    // Telnet's negotiation, and its doubled 0xFF bytes, come through a raw line as if the module
    // had sent them, and the server takes the frames' own 0xFF bytes for commands: even a reply
    // that passed is luck, and the next frame (a body frame, perhaps) would not be. So the line
    // fails at its first exchange, the Connect frame, before the module is changed.
    const QString telnet = PortDriver->TelnetServerAdvice();
    if (telnet.isEmpty() && received == replyBlock && Crc16(Buffer.data() + DataStart, replyBlock) == 0)
        return true;
    switch (PortDriver->Error()) {
    case TPortError::Gone:
        return Fail(TFailureCause::PortGone, replyBlock, received, PortDriver->ErrorString());
    case TPortError::WriteFailed:
        return Fail(TFailureCause::WriteFailed, replyBlock, received, PortDriver->ErrorString());
    case TPortError::NotOpen:
        return Fail(TFailureCause::PortNotOpen, replyBlock, received);
    case TPortError::Abandoned:
        return Fail(TFailureCause::Interrupted, replyBlock, received);
    default:
        break;
    }
    if (!telnet.isEmpty())
        return Fail(TFailureCause::TelnetOnRawLine, replyBlock, received, telnet);
    if (received == 0)
        return Fail(TFailureCause::NoReply, replyBlock, received);
    return Fail(received < replyBlock ? TFailureCause::ShortReply : TFailureCause::BadCrc, replyBlock, received);
}

bool TCPPCommand::SendFrame(quint8 code, quint16 dataLength, quint16 replyLength)
{
    ExchangeFailure = {};
    const size_t needed = size_t(qMax(dataLength, replyLength)) + FrameOverhead;
    if (!PortDriver || dataLength > MaxDataLength || Buffer.size() < needed)
        return Fail(TFailureCause::InvalidFrame);
    if (!PortDriver->Connected())
        return Fail(TFailureCause::PortNotOpen);

    Buffer[0] = quint8(dataLength);
    Buffer[1] = code;
    const quint16 crc = Crc16(Buffer.data(), DataStart + dataLength);
    Buffer[DataStart + dataLength] = quint8(crc >> 8);
    Buffer[DataStart + dataLength + 1] = quint8(crc);
    for (int i = 0; i < dataLength + FrameOverhead; ++i)
        PortDriver->SendByte(Buffer[size_t(i)]);
    return true;
}

bool TCPPCommand::Fail(TFailureCause cause, int expected, int received, const QString &systemMessage)
{
    ExchangeFailure.Cause = cause;
    ExchangeFailure.ReplyExpected = expected;
    ExchangeFailure.ReplyReceived = received;
    ExchangeFailure.Reason = systemMessage;
    return false;
}
