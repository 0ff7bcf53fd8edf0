#pragma once
// The programmer over a serial port: holds the port, the bootloader connection and the eight
// command objects, and runs whole operations (write an application image, read or write the
// data segment). Results are plain success flags, with LastFailure saying why an operation
// failed; only data-file errors raise EInOutError (and are recorded in LastFailure too).

#include "devicelink/Programmator.h"

#include "devicelink/DeviceFailure.h"

#include <memory>

class TCommPortDriver;
class TCPPCommand;
class TCPPCommandConnect;
class TCPPCommandSelectMCUIndex;
class TCPPCommandDisconnect;
class TCPPCommandFlashInit;
class TCPPCommandFlashWrite;
class TCPPCommandReadPSEG;
class TCPPCommandWritePSEG;
class TCPPCommandReadDSEG;
class TKorvexFileConverter;

class TComPortProgrammator : public TProgrammator {
public:
    TComPortProgrammator();
    // For tests and tools that talk to a module some other way than a real serial device.
    explicit TComPortProgrammator(std::unique_ptr<TCommPortDriver> portDriver);
    ~TComPortProgrammator() override;

    bool Connect(const TNamedLine &line) override;
    bool SelectMcuIndex(const TNamedLine &line, quint8 index) override;
    bool Disconnect() override;
    bool WriteApplication(const QString &fileName) override;
    bool WriteApplicationImage(const TApplicationImage &image, const QString &label) override;
    std::optional<TSegmentDescriptor> ReadSegmentDescriptor() override;
    bool ReadData(const QString &fileName) override;
    bool WriteData(const QString &fileName) override;
    bool WriteDataSegment(const QByteArray &content, const QString &label) override;
    bool OpenPort(const TNamedLine &line) override;
    bool ClosePort() override;
    // The bytes of the body or data segment the module acknowledged in the current or last transfer
    // (none in a read).
    qint64 BytesAcknowledged() const override { return FBytesAcknowledged; }
    std::optional<TLineIdentity> OpenLine() const override;

    std::unique_ptr<TCommPortDriver> PortDriver;
    std::unique_ptr<TCPPCommandConnect> ConnectCommand;
    std::unique_ptr<TCPPCommandSelectMCUIndex> SelectMcuIndexCommand;
    std::unique_ptr<TCPPCommandDisconnect> DisconnectCommand;
    std::unique_ptr<TCPPCommandFlashInit> FlashInitCommand;
    std::unique_ptr<TCPPCommandFlashWrite> FlashWriteCommand;
    std::unique_ptr<TCPPCommandReadPSEG> ReadPSEGCommand;
    std::unique_ptr<TCPPCommandWritePSEG> WritePSEGCommand;
    std::unique_ptr<TCPPCommandReadDSEG> ReadDSEGCommand;
    std::unique_ptr<TKorvexFileConverter> Converter;

protected:
    // Record LastFailure (with its sentence) and give false.
    bool Fail(TFailureStep step, TFailureCause cause, const QString &reason = {});
    bool Record(TDeviceFailure failure);
    bool FailedExchange(TFailureStep step, const TCPPCommand &command, int frame = 0, int frames = 0);
    // Sends the frame of `command` and checks its reply, unless a stop was requested; false
    // with LastFailure at `step` (frame k of n) when it was not sent or not answered.
    bool Exchange(TFailureStep step, TCPPCommand &command, int frame = 0, int frames = 0);
    // Exchange for a reply that takes seconds: a stop request also ends the wait for the reply,
    // with LastFailure Interrupted and the bytes of it that came.
    bool ExchangeLongReply(TFailureStep step, TCPPCommand &command);
    // The port component's refusal to open, as LastFailure; gives false.
    bool FailedOpen();
    // Ends the bootloader session; `moduleWasSilent`: the last operation failed on a time-out.
    void SendDisconnect(bool moduleWasSilent);
    // Sends the Connect frame on a line emptied of what came before; true when it was answered.
    bool ExchangeConnect();
    // Closes the port of a device that went away and forgets the connection.
    void DropVanishedPort();

private:
    // Marks a whole write or read, and starts its count of what the module acknowledged. It may
    // let the event loop run (the progress box redraws between frames), and a loss of the device
    // the loop reports meanwhile is acted on when the transfer ends, not half-way through an
    // exchange: the exchange reports it itself.
    class TTransfer {
    public:
        explicit TTransfer(TComPortProgrammator &owner);
        ~TTransfer();
        TTransfer(const TTransfer &) = delete;
        TTransfer &operator=(const TTransfer &) = delete;

    private:
        TComPortProgrammator &FOwner;
    };
    // The port component's word that the device went away while no exchange ran.
    void PortGone();

    // Sends `content` in FlashWrite frames of up to 50 bytes; after each accepted frame calls
    // `accepted` with the number of bytes sent so far. False at the first refused frame, which
    // is recorded as frame k of n of `step`.
    bool sendInFrames(TFailureStep step, const quint8 *content, qsizetype length,
                      const std::function<void(qsizetype sent)> &accepted);
    void reportTransfer(qint64 done, qint64 total);
    // The read-back after a completed write; false, at step Verify, when it differs or fails.
    bool ReadBackDescriptor(const TSegmentDescriptor &written);
    bool ReadBackDataSegment(const QByteArray &written, quint16 segmentSize);

    bool FTransferring = false;
    bool FLostDuringTransfer = false;
    bool FReplyAbandoned = false;   // the module may still be sending the reply left unread
    bool FModuleChanged = false;      // a frame that changes the module went out in this transfer
    qint64 FBytesAcknowledged = 0;
};
