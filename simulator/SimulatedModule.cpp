// How the simulated bootloader reads frames and answers them. A frame the module cannot trust
// (LEN over 50, bad CRC, unknown command, a module index nobody has) gets no answer, as with a
// real bootloader; the host then sees silence and its read times out.

#include "simulator/SimulatedModule.h"

#include "devicelink/CPPCommand.h"
#include "devicelink/CPPCommands.h"
#include "devicelink/Crc16.h"
#include "devicelink/SegmentDescriptor.h"

#include <algorithm>

namespace {

constexpr quint8 ErasedByte = 0xFF;

quint8 ByteAt(const QByteArray &bytes, int position)
{
    return quint8(bytes.at(position));
}

// Whether frame `number` falls under a fault that starts at frame `from`.
bool Reached(int number, int from)
{
    return from != TFaultPlan::Never && number >= from;
}

bool ValidIndex(int index)
{
    return index >= 0 && index < TSimulatedModule::ModuleCount;
}

} // namespace

TSimulatedModule::TSimulatedModule(int dataSegmentSize)
{
    const int size = qBound(0, dataSegmentSize, 0xFFFF);
    for (int index = 0; index < ModuleCount; ++index) {
        TModuleMemory &memory = FModules[size_t(index)];
        // An empty application: length 0, the CRC of nothing, then the data segment's size.
        memory.Descriptor = {0, 0xFFFF, quint16(size), 0};
        memory.Descriptor[3] = DescriptorCrc(memory.Descriptor);
        memory.DataSegment = DefaultDataSegment(index, size);
    }
}

QByteArray TSimulatedModule::DefaultDataSegment(int index, int size)
{
    QByteArray content(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        content[i] = char(quint8(i + 0x33 * index));
    return content;
}

QByteArray TSimulatedModule::Receive(const QByteArray &bytes)
{
    std::lock_guard lock(FMutex);
    FPending.append(bytes);
    TakeFrames();
    return std::exchange(FOutput, {});
}

// A LEN over 50 leaves no way to tell where the frame ends: everything received so far is
// taken as that one bad frame, and the module waits for the next frame to start afresh.
void TSimulatedModule::TakeFrames()
{
    while (!FPending.isEmpty()) {
        TReceivedFrame frame;
        const int length = ByteAt(FPending, 0);
        if (length > TCPPCommand::MaxDataLength) {
            frame.Raw = std::exchange(FPending, {});
        } else if (FPending.size() >= length + TCPPCommand::FrameOverhead) {
            frame.Raw = FPending.left(length + TCPPCommand::FrameOverhead);
            FPending.remove(0, frame.Raw.size());
            frame.LengthValid = true;
            frame.Data = frame.Raw.mid(TCPPCommand::DataStart, length);
            frame.CrcValid = Crc16(frame.Raw) == 0;
        } else {
            return;
        }
        frame.Code = frame.Raw.size() > 1 ? ByteAt(frame.Raw, 1) : 0;
        RecordFrame(std::move(frame));
    }
}

bool TSimulatedModule::HasPartialFrame() const
{
    std::lock_guard lock(FMutex);
    return !FPending.isEmpty();
}

void TSimulatedModule::AbandonPartialFrame()
{
    std::lock_guard lock(FMutex);
    if (FPending.isEmpty())
        return;
    TReceivedFrame frame;
    frame.Raw = std::exchange(FPending, {});
    frame.Code = frame.Raw.size() > 1 ? ByteAt(frame.Raw, 1) : 0;
    RecordFrame(std::move(frame));
}

// A module silenced by the fault plan is gone from the line: it neither answers nor acts.
void TSimulatedModule::RecordFrame(TReceivedFrame frame)
{
    const int number = FFrameCount++;
    const bool silenced =
        Reached(number, FFaults.SilentFrom) || Reached(number, FFaults.GoneFrom) || number == FFaults.LostFrame;
    QByteArray reply;
    if (frame.LengthValid && frame.CrcValid && !silenced && Answer(frame, reply)) {
        frame.Answered = true;
        FOutput.append(ApplyReplyFaults(number, WithCrc16(reply)));
    }
    frame.Number = number;
    frame.ModuleIndex = FSelected;
    FFrames.push_back(std::move(frame));
    while (FFrames.size() > FFramesKept)
        FFrames.pop_front();
}

bool TSimulatedModule::Answer(const TReceivedFrame &frame, QByteArray &reply)
{
    TModuleMemory &memory = FModules[size_t(FSelected)];
    switch (frame.Code) {
    case TCPPCommandConnect::Code:
        reply = ConnectReply;
        return !FConnectSelectsModule || SelectModule(frame.Data);
    case TCPPCommandSelectMCUIndex::Code:
        reply = ShortReply;
        return SelectModule(frame.Data);
    case TCPPCommandDisconnect::Code:
        FWriteTarget = TWriteTarget::None;
        reply = ShortReply;
        return true;
    case TCPPCommandFlashInit::Code:
        reply = ShortReply;
        return StartWrite(frame.Data);
    case TCPPCommandFlashWrite::Code:
        reply = ShortReply;
        return Forgets() || Write(frame.Data);
    case TCPPCommandReadPSEG::Code:
        reply = DescriptorBytes(memory.Descriptor);
        return true;
    case TCPPCommandReadDSEG::Code:
        reply = memory.DataSegment;
        return true;
    default:
        return false;
    }
}

bool TSimulatedModule::Forgets() const
{
    // The frame being answered is counted before its answer.
    return Reached(FFrameCount - 1, FFaults.ForgetWritesFrom);
}

// The module index is the first data byte; an index no module has is not answered.
bool TSimulatedModule::SelectModule(const QByteArray &data)
{
    if (data.isEmpty() || !ValidIndex(ByteAt(data, 0)))
        return false;
    FSelected = ByteAt(data, 0);
    FWriteTarget = TWriteTarget::None;
    return true;
}

bool TSimulatedModule::StartWrite(const QByteArray &data)
{
    if (data.size() <= TCPPCommandFlashInit::OffsetPosition)
        return false;
    FWritePosition = 0;
    switch (ByteAt(data, TCPPCommandFlashInit::ModePosition)) {
    case TCPPCommandFlashInit::ModeDescriptor:
        FWriteTarget = TWriteTarget::Descriptor;
        return true;
    case TCPPCommandFlashInit::ModeDataSegment:
        FWriteTarget = TWriteTarget::DataSegment;
        return true;
    case TCPPCommandFlashInit::ModeApplication: {
        TModuleMemory &memory = FModules[size_t(FSelected)];
        memory.Application.clear();
        memory.ApplicationOffset = ByteAt(data, TCPPCommandFlashInit::OffsetPosition);
        FWriteTarget = TWriteTarget::Application;
        return true;
    }
    default:
        FWriteTarget = TWriteTarget::None;
        return false;
    }
}

// The descriptor is one frame of its 8 bytes and sets the data segment's size (word 2). Data-segment
// bytes past its end are dropped, as a real segment of fixed size would.
bool TSimulatedModule::Write(const QByteArray &data)
{
    TModuleMemory &memory = FModules[size_t(FSelected)];
    switch (FWriteTarget) {
    case TWriteTarget::Descriptor:
        if (data.size() != DescriptorSize)
            return false;
        memory.Descriptor = DescriptorWords(std::span<const quint8, DescriptorSize>(
            reinterpret_cast<const quint8 *>(data.constData()), DescriptorSize));
        memory.DataSegment.resize(memory.Descriptor[2], char(ErasedByte));
        FWriteTarget = TWriteTarget::None;
        return true;
    case TWriteTarget::DataSegment: {
        const qsizetype room = qMax<qsizetype>(memory.DataSegment.size() - FWritePosition, 0);
        const qsizetype taken = qMin(room, data.size());
        if (taken > 0)
            memory.DataSegment.replace(FWritePosition, taken, data.left(taken));
        FWritePosition += data.size();
        return true;
    }
    case TWriteTarget::Application:
        memory.Application.append(data);
        return true;
    case TWriteTarget::None:
        return false;
    }
    return false;
}

QByteArray TSimulatedModule::ApplyReplyFaults(int frameNumber, QByteArray reply) const
{
    if (frameNumber == FFaults.CorruptReplyTo && FFaults.CorruptedByte >= 0 && FFaults.CorruptedByte < reply.size())
        reply[FFaults.CorruptedByte] = char(~ByteAt(reply, FFaults.CorruptedByte));
    if (frameNumber == FFaults.ShortReplyTo)
        reply.chop(1);
    if (frameNumber == FFaults.JunkAfterReplyTo)
        reply.append(FFaults.Junk);
    return reply;
}

std::vector<TReceivedFrame> TSimulatedModule::Frames() const
{
    return FramesFrom(0);
}

std::vector<TReceivedFrame> TSimulatedModule::FramesFrom(int first) const
{
    std::lock_guard lock(FMutex);
    // The frames are kept in the order of their numbers: the first one asked for is found by halving.
    const auto from = std::partition_point(FFrames.begin(), FFrames.end(),
                                           [first](const TReceivedFrame &frame) { return frame.Number < first; });
    return std::vector<TReceivedFrame>(from, FFrames.end());
}

int TSimulatedModule::FrameCount() const
{
    std::lock_guard lock(FMutex);
    return FFrameCount;
}

void TSimulatedModule::ClearFrames()
{
    std::lock_guard lock(FMutex);
    FFrames.clear();
    FFrameCount = 0;
}

void TSimulatedModule::KeepRecentFrames(int count)
{
    std::lock_guard lock(FMutex);
    FFramesKept = size_t(qMax(count, 0));
    while (FFrames.size() > FFramesKept)
        FFrames.pop_front();
}

int TSimulatedModule::SelectedIndex() const
{
    std::lock_guard lock(FMutex);
    return FSelected;
}

TModuleMemory TSimulatedModule::Memory(int index) const
{
    std::lock_guard lock(FMutex);
    return ValidIndex(index) ? FModules[size_t(index)] : TModuleMemory{};
}

void TSimulatedModule::SetMemory(int index, const TModuleMemory &memory)
{
    std::lock_guard lock(FMutex);
    if (!ValidIndex(index))
        return;
    FModules[size_t(index)] = memory;
    FModules[size_t(index)].DataSegment.resize(memory.Descriptor[2], char(ErasedByte));
}

void TSimulatedModule::SetDataSegment(int index, const QByteArray &content)
{
    std::lock_guard lock(FMutex);
    if (!ValidIndex(index))
        return;
    TModuleMemory &memory = FModules[size_t(index)];
    memory.DataSegment = content.left(0xFFFF);
    memory.Descriptor[2] = quint16(memory.DataSegment.size());
    memory.Descriptor[3] = DescriptorCrc(memory.Descriptor);
}

TFaultPlan TSimulatedModule::Faults() const
{
    std::lock_guard lock(FMutex);
    return FFaults;
}

void TSimulatedModule::SetFaults(const TFaultPlan &faults)
{
    std::lock_guard lock(FMutex);
    FFaults = faults;
}

bool TSimulatedModule::LineCut() const
{
    std::lock_guard lock(FMutex);
    return FFaults.GoneFrom != TFaultPlan::Never && FFrameCount > FFaults.GoneFrom;
}

bool TSimulatedModule::ConnectSelectsModule() const
{
    std::lock_guard lock(FMutex);
    return FConnectSelectsModule;
}

void TSimulatedModule::SetConnectSelectsModule(bool selects)
{
    std::lock_guard lock(FMutex);
    FConnectSelectsModule = selects;
}
