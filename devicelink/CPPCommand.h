#pragma once
// The base of every bootloader command and the protocol's one transaction: build a request
// frame (LEN, CMD, data, CRC high, CRC low) in the buffer, send it, and read the reply block
// of R bytes plus their CRC back into the same buffer.
//
// The buffer is laid out like a frame: Buffer[0] is LEN, Buffer[1] is CMD and data position p
// is Buffer[p + DataStart]. After an exchange the reply lies from Buffer[DataStart] on, so
// GetByte(i) is reply byte i. Failures are reported as false, and ExchangeFailure records why; nothing is thrown,
// logged or retried.

#include "devicelink/DeviceFailure.h"

#include <QtGlobal>
#include <vector>

class TCommPortDriver;

class TCPPCommand {
public:
    static constexpr int MaxDataLength = 50;   // the most data one frame carries
    static constexpr int DataStart = 2;        // LEN and CMD come first: data position 0 is frame byte 2
    static constexpr int CrcSize = 2;          // a frame and a reply end with their CRC-16, high byte first
    static constexpr int FrameOverhead = DataStart + CrcSize;

    explicit TCPPCommand(TCommPortDriver *portDriver) : PortDriver(portDriver) {}
    virtual ~TCPPCommand() = default;
    TCPPCommand(const TCPPCommand &) = delete;
    TCPPCommand &operator=(const TCPPCommand &) = delete;

    virtual bool Execute() { return false; }

    // Makes room for `capacity` data (or reply) bytes; bytes already there are kept and new
    // ones are zero. The capacity is not limited to 16 bits: a data-segment read of 65535
    // bytes needs room for 65537 reply bytes.
    void SetBufferSize(qsizetype capacity);
    qsizetype Capacity() const;

    // Data position p, 0 <= p < Capacity(); out of range: SetByte does nothing, GetByte gives 0.
    void SetByte(int position, quint8 value);
    quint8 GetByte(int position) const;

    // Sends `code` with data positions 0 .. dataLength-1 and reads replyLength bytes plus
    // their CRC. False when dataLength exceeds 50 or the buffer is too small (nothing sent
    // then), when the reply is incomplete, or when its CRC is wrong.
    bool Exchange(quint8 code, quint16 dataLength, quint16 replyLength);

    TCommPortDriver *PortDriver;   // shared by all commands of one programmer; not owned
    std::vector<quint8> Buffer;
    // Why the last exchange failed: Cause, the reply bytes expected and received, and the
    // system's reason for a port failure. No failure after a successful exchange.
    TDeviceFailure ExchangeFailure;

protected:
    // The sending half of Exchange: false, with nothing sent, on the same refusals.
    bool SendFrame(quint8 code, quint16 dataLength, quint16 replyLength);
    bool Fail(TFailureCause cause, int expected = 0, int received = 0, const QString &systemMessage = {});
};
