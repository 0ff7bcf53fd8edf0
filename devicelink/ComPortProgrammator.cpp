#include "ComPortProgrammator.h"

#include "ApplicationImage.h"
#include "CommPortDriver.h"
#include "CPPCommands.h"
#include "FileIo.h"
#include "KorvexFileConverter.h"

namespace {

constexpr int LineSpeed = 19200;
constexpr int ReplySilenceMs = 1000;
constexpr int FrameDataSize = 50;

// sent * 100 / total, rounded to the nearest integer with halves going to the even neighbour.
qint32 percentage(qsizetype sent, qsizetype total)
{
    const qint64 scaled = qint64(sent) * 100;
    qint64 whole = scaled / total;
    const qint64 twiceRest = 2 * (scaled % total);
    if (twiceRest > total || (twiceRest == total && whole % 2 == 1))
        ++whole;
    return qint32(whole);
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

bool TComPortProgrammator::OpenPort(int portNumber)
{
    if (PortOpened)
        return false;
    PortDriver->SetPortName(QStringLiteral("\\\\.\\COM%1").arg(portNumber));
    if (!PortDriver->Connect())
        return false;
    PortOpened = true;
    return true;
}

bool TComPortProgrammator::ClosePort()
{
    if (!PortOpened)
        return false;
    PortDriver->Disconnect();
    PortOpened = false;
    return true;
}

bool TComPortProgrammator::Connect(int)
{
    if (!PortOpened)
        return false;
    if (Connected)
        return true;
    if (!ConnectCommand->Execute())
        return false;
    Connected = true;
    return true;
}

bool TComPortProgrammator::Disconnect()
{
    if (!PortOpened)
        return false;
    if (Connected) {
        DisconnectCommand->Execute();   // the module may already be gone; we are done either way
        Connected = false;
    }
    return true;
}

bool TComPortProgrammator::SelectMcuIndex(int portNumber, quint8 index)
{
    if (!Connect(portNumber))
        return false;
    Connected = false;
    SelectMcuIndexCommand->Index = index;
    if (!SelectMcuIndexCommand->Execute() || !ConnectCommand->Execute())
        return false;
    Connected = true;
    return true;
}

bool TComPortProgrammator::sendInFrames(const quint8 *content, qsizetype length,
                                         const std::function<void(qsizetype)> &accepted)
{
    for (qsizetype sent = 0; sent < length;) {
        const int count = int(std::min<qsizetype>(FrameDataSize, length - sent));
        for (int i = 0; i < count; ++i)
            FlashWriteCommand->SetByte(i, content[sent + i]);
        FlashWriteCommand->Count = quint8(count);
        if (!FlashWriteCommand->Execute())
            return false;
        sent += count;
        if (accepted)
            accepted(sent);
    }
    return true;
}

bool TComPortProgrammator::WriteApplication(const QString &fileName)
{
    // A failed load leaves the previous image's header behind, so only its result can tell.
    if (!Converter->LoadFromFile(fileName) || !Converter->Decode() || !Connected)
        return false;
    const TByteDinamicalArray &header = Converter->Header;
    const TByteDinamicalArray &body = Converter->Body;
    const TImageCheck image = CheckApplicationImage(header.View(), body.View());
    if (!image.Sound())
        return false;

    for (int k = 0; k < 4; ++k)
        WritePSEGCommand->Header[k] = ImageHeaderWord(header.View(), k);
    if (!WritePSEGCommand->Execute())
        return false;

    FlashInitCommand->Offset = image.Offset;
    FlashInitCommand->SetMode(TCPPCommandFlashInit::ModeApplication);
    if (!FlashInitCommand->Execute())
        return false;

    Progress = 0;
    const qsizetype total = body.Length();
    return sendInFrames(body.Data(), total, [this, total](qsizetype sent) {
        Progress = percentage(sent, total);
        if (OnProgress)
            OnProgress(this);
    });
}

bool TComPortProgrammator::ReadData(const QString &fileName)
{
    if (!Connected || !ReadPSEGCommand->Execute())
        return false;
    ReadDSEGCommand->SetSize(ReadPSEGCommand->Info[TCPPCommandReadPSEG::DataSegmentSizeWord]);
    if (!ReadDSEGCommand->Execute())
        return false;
    // Only now, with the module's answer in hand, is the user's file touched.
    // The segment is data positions 0 .. Size-1, which start at Buffer[2].
    const auto *segment = reinterpret_cast<const char *>(ReadDSEGCommand->Buffer.data() + 2);
    ReplaceFileContent(fileName, QByteArray(segment, ReadDSEGCommand->Size()));
    return true;
}

bool TComPortProgrammator::WriteData(const QString &fileName)
{
    if (!Connected)
        return false;
    const QByteArray content = ReadWholeFile(fileName);
    FlashInitCommand->Offset = 0;
    FlashInitCommand->SetMode(TCPPCommandFlashInit::ModeDataSegment);
    if (!FlashInitCommand->Execute())
        return false;
    return sendInFrames(reinterpret_cast<const quint8 *>(content.constData()), content.size());
}
