#include "devicelink/ComPortProgrammator.h"

#include "devicelink/ApplicationImage.h"
#include "devicelink/ApplicationImageFile.h"
#include "devicelink/CPPCommands.h"
#include "devicelink/SegmentDescriptor.h"
#include "platform/serial/CommPortDriver.h"
#include "platform/files/FileIo.h"
#include "platform/files/NumberText.h"
#include "storage/KorvexFileConverter.h"
#include "storage/WritePercent.h"

#include <QFileInfo>

#include <utility>

namespace {

constexpr int LineSpeed = 19200;
constexpr int ReplySilenceMs = 1000;

TFailureCause openFailureCause(TPortError error)
{
    switch (error) {
    case TPortError::Missing: return TFailureCause::PortMissing;
    case TPortError::Busy: return TFailureCause::PortBusy;
    case TPortError::NoPermission: return TFailureCause::PortNoPermission;
    default: return TFailureCause::PortOther;
    }
}

} // namespace

TComPortProgrammator::TComPortProgrammator()
    : TComPortProgrammator(std::make_unique<TCommPortDriver>())
{
}

TComPortProgrammator::TComPortProgrammator(std::unique_ptr<TCommPortDriver> portDriver)
    : PortDriver(std::move(portDriver)),
      Converter(std::make_unique<TKorvexFileConverter>())
{
    PortDriver->SetBaudRateValue(LineSpeed);
    PortDriver->SetInputTimeout(ReplySilenceMs);
    TCommPortDriver *port = PortDriver.get();
    ConnectCommand = std::make_unique<TCPPCommandConnect>(port);
    SelectMcuIndexCommand = std::make_unique<TCPPCommandSelectMCUIndex>(port);
    DisconnectCommand = std::make_unique<TCPPCommandDisconnect>(port);
    FlashInitCommand = std::make_unique<TCPPCommandFlashInit>(port);
    FlashWriteCommand = std::make_unique<TCPPCommandFlashWrite>(port);
    ReadPSEGCommand = std::make_unique<TCPPCommandReadPSEG>(port);
    WritePSEGCommand = std::make_unique<TCPPCommandWritePSEG>(port);
    ReadDSEGCommand = std::make_unique<TCPPCommandReadDSEG>(port);
    WritePSEGCommand->FlashInit = FlashInitCommand.get();
    WritePSEGCommand->FlashWrite = FlashWriteCommand.get();
    PortDriver->OnGone = [this] { PortGone(); };
}

TComPortProgrammator::~TComPortProgrammator()
{
    // Commands first: they hold the port. Closing the port sends nothing to the module.
    ReadDSEGCommand.reset();
    WritePSEGCommand.reset();
    ReadPSEGCommand.reset();
    FlashWriteCommand.reset();
    FlashInitCommand.reset();
    DisconnectCommand.reset();
    SelectMcuIndexCommand.reset();
    ConnectCommand.reset();
    PortDriver.reset();
}

bool TComPortProgrammator::Fail(TFailureStep step, TFailureCause cause, const QString &reason)
{
    TDeviceFailure failure;
    failure.Step = step;
    failure.Cause = cause;
    failure.Reason = reason;
    return Record(std::move(failure));
}

bool TComPortProgrammator::Record(TDeviceFailure failure)
{
    LastFailure = std::move(failure);
    if (FTransferring) {
        LastFailure.BytesAcknowledged = FBytesAcknowledged;
        // A read-back that fails found every frame acknowledged: the module is not cut short.
        LastFailure.ModuleIncomplete = FModuleChanged && LastFailure.Step != TFailureStep::Verify;
    }
    LastFailure.NetworkLine = PortDriver->NetworkAddress();
    LastFailure.Text = DescribeDeviceFailure(LastFailure, PortDriver->InputTimeout());
    return false;
}

bool TComPortProgrammator::FailedExchange(TFailureStep step, const TCPPCommand &command, int frame, int frames)
{
    TDeviceFailure failure = command.ExchangeFailure;
    failure.Step = step;
    failure.Frame = frame;
    failure.Frames = frames;
    Record(std::move(failure));
    if (LastFailure.Cause == TFailureCause::PortGone)
        DropVanishedPort();
    return false;
}

// The one place a frame of an operation goes out, so that a stop request is heard before each.
bool TComPortProgrammator::Exchange(TFailureStep step, TCPPCommand &command, int frame, int frames)
{
    if (StopRequested()) {
        TDeviceFailure stopped;
        stopped.Step = step;
        stopped.Cause = TFailureCause::Interrupted;
        stopped.Frame = frame;
        stopped.Frames = frames;
        return Record(std::move(stopped));
    }
    // From the application's descriptor on, and from the first data frame, the module no longer
    // holds what it held; a frame whose reply is lost may have been taken all the same.
    if (step == TFailureStep::ImageDescriptor || step == TFailureStep::DataFrame)
        FModuleChanged = true;
    return command.Execute() || FailedExchange(step, command, frame, frames);
}

// A reply that takes seconds (a data segment: over half a minute for 64 KiB) is given up on a
// stop request rather than waited out; the module's rest of it is discarded before the next
// Connect, as any late reply is.
bool TComPortProgrammator::ExchangeLongReply(TFailureStep step, TCPPCommand &command)
{
    PortDriver->AbandonReadWhen = [this] { return StopRequested(); };
    const bool exchanged = Exchange(step, command);
    PortDriver->AbandonReadWhen = nullptr;
    FReplyAbandoned = !exchanged && LastFailure.Cause == TFailureCause::Interrupted && LastFailure.ReplyExpected > 0;
    return exchanged;
}

// A device that went away carries nothing more, and a port left "open" on it would keep every
// later operation failing until the user guessed to close and reopen it. Closed here, the next
// open (the adapter plugged back in, or another port chosen) starts afresh.
void TComPortProgrammator::DropVanishedPort()
{
    PortDriver->Disconnect();
    PortOpened = false;
    Connected = false;
}

void TComPortProgrammator::PortGone()
{
    if (FTransferring)
        FLostDuringTransfer = true;
    else
        DropVanishedPort();
}

TComPortProgrammator::TTransfer::TTransfer(TComPortProgrammator &owner) : FOwner(owner)
{
    FOwner.FTransferring = true;
    FOwner.FModuleChanged = false;
    FOwner.FBytesAcknowledged = 0;
}

TComPortProgrammator::TTransfer::~TTransfer()
{
    FOwner.FTransferring = false;
    if (std::exchange(FOwner.FLostDuringTransfer, false))
        FOwner.DropVanishedPort();
}

bool TComPortProgrammator::FailedOpen()
{
    return Fail(TFailureStep::OpenPort, openFailureCause(PortDriver->Error()), PortDriver->ErrorString());
}

bool TComPortProgrammator::OpenPort(const TNamedLine &line)
{
    LastFailure = {};
    if (PortOpened)
        return Fail(TFailureStep::OpenPort, TFailureCause::PortAlreadyOpen);
    PortDriver->SetLine(line);
    if (!PortDriver->Connect())
        return FailedOpen();
    PortOpened = true;
    return true;
}

std::optional<TLineIdentity> TComPortProgrammator::OpenLine() const
{
    return PortDriver->LineIdentity();
}

bool TComPortProgrammator::ClosePort()
{
    LastFailure = {};
    if (!PortOpened)
        return Fail(TFailureStep::ClosePort, TFailureCause::PortNotOpen);
    PortDriver->Disconnect();
    PortOpened = false;
    return true;
}

bool TComPortProgrammator::Connect(const TNamedLine &)
{
    LastFailure = {};
    if (!PortOpened)
        return Fail(TFailureStep::ConnectFrame, TFailureCause::PortNotOpen);
    if (Connected)
        return true;
    if (!ExchangeConnect())
        return false;
    Connected = true;
    return true;
}

// A session starts on a clean line: the rest of a late reply, or junk after one, would
// otherwise be read as the Connect frame's reply and fail it.
bool TComPortProgrammator::ExchangeConnect()
{
    PortDriver->DiscardInput();
    FReplyAbandoned = false;
    return Exchange(TFailureStep::ConnectFrame, *ConnectCommand);
}

bool TComPortProgrammator::Disconnect()
{
    // A module still sending the reply it was cut off from would bury the answer to Disconnect.
    const bool moduleWasSilent = LastFailure.Cause == TFailureCause::NoReply || std::exchange(FReplyAbandoned, false);
    LastFailure = {};
    if (!PortOpened)
        return Fail(TFailureStep::NotStarted, TFailureCause::PortNotOpen);
    if (Connected) {
        SendDisconnect(moduleWasSilent);
        Connected = false;
    }
    return true;
}

// The module may already be gone; we are done either way. One that has just let a whole
// time-out pass is told all the same, but not waited for again.
void TComPortProgrammator::SendDisconnect(bool moduleWasSilent)
{
    if (moduleWasSilent)
        DisconnectCommand->SendOnly();
    else
        DisconnectCommand->Execute();
}

bool TComPortProgrammator::SelectMcuIndex(const TNamedLine &line, quint8 index)
{
    if (!Connect(line))
        return false;
    Connected = false;
    SelectMcuIndexCommand->Index = index;
    if (!Exchange(TFailureStep::SelectFrame, *SelectMcuIndexCommand) || !ExchangeConnect())
        return false;
    Connected = true;
    return true;
}

bool TComPortProgrammator::sendInFrames(TFailureStep step, const quint8 *content, qsizetype length,
                                         const std::function<void(qsizetype)> &accepted)
{
    const int frames = int((length + TCPPCommand::MaxDataLength - 1) / TCPPCommand::MaxDataLength);
    int frame = 0;
    for (qsizetype sent = 0; sent < length;) {
        const int count = int(std::min<qsizetype>(TCPPCommand::MaxDataLength, length - sent));
        for (int i = 0; i < count; ++i)
            FlashWriteCommand->SetByte(i, content[sent + i]);
        FlashWriteCommand->Count = quint8(count);
        ++frame;
        if (!Exchange(step, *FlashWriteCommand, frame, frames))
            return false;
        sent += count;
        FBytesAcknowledged = sent;
        if (accepted)
            accepted(sent);
    }
    return true;
}

void TComPortProgrammator::reportTransfer(qint64 done, qint64 total)
{
    if (OnTransfer)
        OnTransfer(this, done, total);
}

bool TComPortProgrammator::WriteApplication(const QString &fileName)
{
    LastFailure = {};
    const TImageFileCheck loaded = LoadApplicationImageFile(*Converter, fileName);
    if (!loaded.IsValid())
        return Fail(TFailureStep::ImageFile, TFailureCause::BadImage, loaded.Problem);
    return WriteApplicationImage(loaded.Image, fileName);
}

bool TComPortProgrammator::WriteApplicationImage(const TApplicationImage &image, const QString &label)
{
    const TTransfer transfer(*this);
    LastFailure = {};
    const TImageCheck check = CheckApplicationImage(image);
    if (!check.IsValid())
        return Fail(TFailureStep::ImageFile, TFailureCause::BadImage,
                    ImageProblemSentence(label, DescribeImageProblem(check.Problem)));
    if (!Connected)
        return Fail(TFailureStep::NotStarted, TFailureCause::NotConnected);

    WritePSEGCommand->Header = DescriptorOfImage(ImageBytes(image.Header)).Words;
    if (!Exchange(TFailureStep::ImageDescriptor, *WritePSEGCommand))
        return false;

    FlashInitCommand->Offset = check.Offset;
    FlashInitCommand->SetMode(TCPPCommandFlashInit::ModeApplication);
    if (!Exchange(TFailureStep::FlashInit, *FlashInitCommand))
        return false;

    Progress = 0;
    const QByteArray &body = image.StoredBody;
    const qsizetype total = body.size();
    const bool sent = sendInFrames(TFailureStep::BodyFrame, reinterpret_cast<const quint8 *>(body.constData()),
                                   total, [this, total](qsizetype done) {
                                       Progress = WritePercent(done, total);
                                       if (OnProgress)
                                           OnProgress(this);
                                   });
    if (!sent)
        return false;
    // The header's words as they went out: the write puts the CRC of the six bytes before it in word 3.
    return !VerifyWrites || ReadBackDescriptor({WritePSEGCommand->Header});
}

// The bootloader has no command that reads the program segment, so the descriptor is all that
// can be compared: a module that keeps it but drops body frames is not caught.
bool TComPortProgrammator::ReadBackDescriptor(const TSegmentDescriptor &written)
{
    if (!Exchange(TFailureStep::Verify, *ReadPSEGCommand))
        return false;
    const TSegmentDescriptor stored{ReadPSEGCommand->Info};
    if (stored == written)
        return true;
    return Fail(TFailureStep::Verify, TFailureCause::ReadBackDiffers,
                QStringLiteral("the descriptor reads %1, written %2").arg(stored.WordsText(), written.WordsText()));
}

// The module answers a data-segment read with as many bytes as asked; the whole segment is
// asked for, as a read of the segment does, and must start with what was written.
bool TComPortProgrammator::ReadBackDataSegment(const QByteArray &written, quint16 segmentSize)
{
    if (written.isEmpty())
        return true;   // nothing to compare, and a whole segment to wait for
    ReadDSEGCommand->SetSize(segmentSize);
    if (!ExchangeLongReply(TFailureStep::Verify, *ReadDSEGCommand))
        return false;
    for (qsizetype i = 0; i < written.size(); ++i) {
        const quint8 stored = ReadDSEGCommand->GetByte(int(i));
        const auto sent = quint8(written.at(i));
        if (stored != sent)
            return Fail(TFailureStep::Verify, TFailureCause::ReadBackDiffers,
                        QStringLiteral("data byte %1 reads %2, written %3")
                            .arg(QString::number(i), HexDigits(stored, 2), HexDigits(sent, 2)));
    }
    return true;
}

std::optional<TSegmentDescriptor> TComPortProgrammator::ReadSegmentDescriptor()
{
    LastFailure = {};
    if (!Connected) {
        Fail(TFailureStep::NotStarted, TFailureCause::NotConnected);
        return std::nullopt;
    }
    if (!Exchange(TFailureStep::SegmentDescriptorRead, *ReadPSEGCommand))
        return std::nullopt;
    return TSegmentDescriptor{ReadPSEGCommand->Info};
}

bool TComPortProgrammator::ReadData(const QString &fileName)
{
    const TTransfer transfer(*this);
    LastFailure = {};
    if (!Connected)
        return Fail(TFailureStep::NotStarted, TFailureCause::NotConnected);
    if (!Exchange(TFailureStep::SegmentDescriptorRead, *ReadPSEGCommand))
        return false;
    const quint16 size = ReadPSEGCommand->Info[TCPPCommandReadPSEG::DataSegmentSizeWord];
    ReadDSEGCommand->SetSize(size);
    // The segment comes as one long reply (over half a minute for 64 KiB): report it as it comes.
    PortDriver->OnReceive = [this, size](int received, int) { reportTransfer(qMin<qint64>(received, size), size); };
    const bool read = ExchangeLongReply(TFailureStep::DataSegmentRead, *ReadDSEGCommand);
    PortDriver->OnReceive = nullptr;
    if (!read)
        return false;
    // Only now, with the module's answer in hand, is the user's file touched.
    try {
        ReplaceFileContent(fileName, ReadDSEGCommand->Segment());
    } catch (const EInOutError &e) {
        Fail(TFailureStep::DataFile, TFailureCause::FileError,
             QStringLiteral("the data segment was read, but %1 could not be written: %2")
                 .arg(e.FileName, e.SystemMessage));
        throw;
    }
    return true;
}

bool TComPortProgrammator::WriteData(const QString &fileName)
{
    LastFailure = {};
    if (!Connected)
        return Fail(TFailureStep::NotStarted, TFailureCause::NotConnected);
    QByteArray content;
    try {
        content = ReadWholeFile(fileName);
    } catch (const EInOutError &e) {
        Fail(TFailureStep::DataFile, TFailureCause::FileError,
             QStringLiteral("%1 could not be read: %2; nothing was sent").arg(e.FileName, e.SystemMessage));
        throw;
    }
    return WriteDataSegment(content, fileName);
}

bool TComPortProgrammator::WriteDataSegment(const QByteArray &content, const QString &label)
{
    const TTransfer transfer(*this);
    LastFailure = {};
    if (!Connected)
        return Fail(TFailureStep::NotStarted, TFailureCause::NotConnected);
    // A file bigger than the segment would run past its end in the module's memory, and the
    // module would still accept every frame: ask the module for its size before sending a byte.
    if (!Exchange(TFailureStep::SegmentDescriptorRead, *ReadPSEGCommand))
        return false;
    const quint16 segmentSize = ReadPSEGCommand->Info[TCPPCommandReadPSEG::DataSegmentSizeWord];
    if (content.size() > segmentSize)
        return Fail(TFailureStep::DataFile, TFailureCause::FileTooLarge,
                    QStringLiteral("%1 holds %2 bytes, more than the module's data segment of %3 bytes; nothing "
                                   "was sent. Choose the data file made for this module")
                        .arg(QFileInfo(label).fileName(), QString::number(content.size()),
                             QString::number(segmentSize)));
    FlashInitCommand->Offset = 0;
    FlashInitCommand->SetMode(TCPPCommandFlashInit::ModeDataSegment);
    if (!Exchange(TFailureStep::FlashInit, *FlashInitCommand))
        return false;
    const qsizetype total = content.size();
    if (!sendInFrames(TFailureStep::DataFrame, reinterpret_cast<const quint8 *>(content.constData()), total,
                      [this, total](qsizetype sent) { reportTransfer(sent, total); }))
        return false;
    return !VerifyWrites || ReadBackDataSegment(content, segmentSize);
}
