// The bootloader commands: what each one places in its frame and takes from its reply.

#include "devicelink/CPPCommands.h"

#include "devicelink/McuIndex.h"
#include "devicelink/SegmentDescriptor.h"
#include "platform/serial/CommPortDriver.h"

#include <QRandomGenerator>

namespace {

// Room for the largest frame (50 data bytes) and every fixed-size reply.
constexpr int CommandCapacity = 100;

} // namespace

TCPPCommandConnect::TCPPCommandConnect(TCommPortDriver *portDriver)
    : TCPPCommand(portDriver), ModuleIndex([] { return quint8(CurrentMcuIndex.Index); })
{
    SetBufferSize(CommandCapacity);
}

bool TCPPCommandConnect::Execute()
{
    const quint8 index = ModuleIndex ? ModuleIndex() : 0;
    for (int i = 0; i < MaxDataLength; ++i)
        SetByte(i, quint8(i + index));
    return Exchange(Code, MaxDataLength, ReplyLength);
}

TCPPCommandSelectMCUIndex::TCPPCommandSelectMCUIndex(TCommPortDriver *portDriver) : TCPPCommand(portDriver)
{
    SetBufferSize(CommandCapacity);
}

bool TCPPCommandSelectMCUIndex::Execute()
{
    SetByte(0, Index);
    return Exchange(Code, 1, 2);
}

TCPPCommandDisconnect::TCPPCommandDisconnect(TCommPortDriver *portDriver) : TCPPCommand(portDriver)
{
    SetBufferSize(CommandCapacity);
}

bool TCPPCommandDisconnect::Execute()
{
    return Exchange(Code, 0, 2);
}

bool TCPPCommandDisconnect::SendOnly()
{
    return SendFrame(Code, 0, 2) && PortDriver->Flush();
}

TCPPCommandFlashInit::TCPPCommandFlashInit(TCommPortDriver *portDriver) : TCPPCommand(portDriver)
{
    SetBufferSize(CommandCapacity);
}

void TCPPCommandFlashInit::SetMode(quint8 mode)
{
    if (mode <= ModeApplication)
        FMode = mode;
}

// The filler carries nothing; it only has to vary. The shared generator is seeded once by the
// system, so two frames sent within one clock tick still differ.
bool TCPPCommandFlashInit::Execute()
{
    for (int i = 0; i < MaxDataLength; ++i)
        SetByte(i, quint8(QRandomGenerator::global()->bounded(255)));
    SetByte(ModePosition, FMode);
    SetByte(OffsetPosition, Offset);
    return Exchange(Code, MaxDataLength, 2);
}

TCPPCommandFlashWrite::TCPPCommandFlashWrite(TCommPortDriver *portDriver) : TCPPCommand(portDriver)
{
    SetBufferSize(CommandCapacity);
}

bool TCPPCommandFlashWrite::Execute()
{
    return Count > 0 ? Exchange(Code, Count, 2) : Fail(TFailureCause::InvalidFrame);
}

TCPPCommandReadPSEG::TCPPCommandReadPSEG(TCommPortDriver *portDriver) : TCPPCommand(portDriver)
{
    SetBufferSize(CommandCapacity);
}

bool TCPPCommandReadPSEG::Execute()
{
    if (!Exchange(Code, 0, DescriptorSize))
        return false;
    std::array<quint8, DescriptorSize> bytes{};
    for (int i = 0; i < DescriptorSize; ++i)
        bytes[size_t(i)] = GetByte(i);
    Info = DescriptorWords(bytes);
    return true;
}

// The reply is Size bytes plus their CRC, and it is read from data position 0 on.
void TCPPCommandReadDSEG::SetSize(quint16 size)
{
    FSize = size;
    SetBufferSize(qsizetype(size) + CrcSize);
}

QByteArray TCPPCommandReadDSEG::Segment() const
{
    return QByteArray(reinterpret_cast<const char *>(Buffer.data() + DataStart), FSize);
}

bool TCPPCommandReadDSEG::Execute()
{
    return Exchange(Code, 0, FSize);
}

TCPPCommandWritePSEG::TCPPCommandWritePSEG(TCommPortDriver *portDriver) : TCPPCommand(portDriver)
{
    SetBufferSize(CommandCapacity);
}

// The exchanges are the two commands' own; their failure is passed on as this command's.
bool TCPPCommandWritePSEG::Execute()
{
    ExchangeFailure = {};
    if (!FlashInit || !FlashWrite)
        return Fail(TFailureCause::InvalidFrame);
    FlashInit->SetMode(TCPPCommandFlashInit::ModeDescriptor);
    FlashInit->Offset = 0;
    if (!FlashInit->Execute()) {
        ExchangeFailure = FlashInit->ExchangeFailure;
        return false;
    }

    Header[3] = DescriptorCrc(Header);
    const QByteArray descriptor = DescriptorBytes(Header);
    for (int i = 0; i < DescriptorSize; ++i)
        FlashWrite->SetByte(i, quint8(descriptor[i]));
    FlashWrite->Count = quint8(descriptor.size());
    if (!FlashWrite->Execute()) {
        ExchangeFailure = FlashWrite->ExchangeFailure;
        return false;
    }
    return true;
}
