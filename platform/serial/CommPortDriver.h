#pragma once
// The serial port component the bootloader protocol talks through: it opens a COM port by
// name with the bootloader's line settings (8N1, no flow control, DTR and RTS raised), hands
// out single bytes and reads a given number of bytes with a silence time-out.
//
// Bytes given to SendByte are collected and leave as one write when the next read starts, so
// a request frame reaches the line whole. Input nobody asked for (junk after a reply, a late
// answer) is thrown away right before a frame goes out: it can never count as part of the
// reply to that frame. A read that follows a read without a frame between continues where
// the first one stopped.
//
// A name may also stand for a line on the network (see NetworkAddress.h): a network line is then
// opened in place of the device, and everything above this component works as on a local port.
// A line the user named (see NamedLine.h) is given as it is, and a network address in it is
// opened as it stands.
//
// Tests put a simulated line in place of the device by overriding the protected line
// operations; everything else (buffering, draining, tracing, errors) stays shared.
// Blocking calls need a QCoreApplication to exist.

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>

#include "platform/serial/LineIdentity.h"
#include "platform/serial/NamedLine.h"
#include "platform/serial/PortError.h"

class QObject;
class QSerialPort;
class TNetworkLine;

class TCommPortDriver {
public:
    enum class Direction { Sent, Received };

    // Called with each frame as it is flushed to the line and with the bytes each read
    // returned (also a short or empty read). Empty = no tracing.
    using TTraceEvent = std::function<void(Direction direction, const QByteArray &bytes)>;
    // Called during a read whenever more bytes have come: how many so far, and how many asked for.
    using TReceiveEvent = std::function<void(int received, int expected)>;

    static constexpr qint32 DefaultBaudRate = 19200;
    static constexpr int DefaultInputTimeout = 1000;
    static constexpr int DefaultOutputTimeout = 500;
    static constexpr int TransmitQueueSize = 2048;
    // Quiet on the line after which DiscardInput takes it as settled.
    static constexpr int InputSettleMs = 50;

    TCommPortDriver();
    virtual ~TCommPortDriver();   // closes the port if still open
    TCommPortDriver(const TCommPortDriver &) = delete;
    TCommPortDriver &operator=(const TCommPortDriver &) = delete;

    // "\\.\COM7", "COM7" (any case) or, outside Windows, an absolute device path.
    // A new name is ignored while the port is open.
    QString PortName() const { return FPortName; }
    void SetPortName(const QString &name);
    // The line the user named: its port name ("\\.\COM7", or "COM7" as Plain spells it), and for
    // a network line its address, opened as it stands.
    enum class TComSpelling { Device, Plain };
    void SetLine(const TNamedLine &line, TComSpelling spelling = TComSpelling::Device);

    qint32 BaudRateValue() const { return FBaudRateValue; }
    void SetBaudRateValue(qint32 rate);   // takes effect at once when open

    // Milliseconds of silence after which a read gives up.
    int InputTimeout() const { return FInputTimeout; }
    void SetInputTimeout(int milliseconds) { FInputTimeout = qMax(0, milliseconds); }

    // Milliseconds a flush may wait for the transmit queue to take the bytes.
    int OutputTimeout() const { return FOutputTimeout; }
    void SetOutputTimeout(int milliseconds) { FOutputTimeout = qMax(0, milliseconds); }

    // Opens the port and discards whatever was queued in either direction. Already open:
    // true, and the open port is kept. On failure Error() and ErrorString() say why.
    bool Connect();
    void Disconnect();   // sends what is still pending, then closes
    bool Connected() const { return FConnected; }

    // Queues one byte; false when the port is closed or the queue could not be flushed.
    bool SendByte(quint8 value);
    // Sends the queued bytes now, for a frame whose reply is not read; false as SendByte.
    bool Flush() { return FlushPendingOutput(); }

    // Throws away what was received and not read, then whatever keeps arriving until the line
    // has been quiet for InputSettleMs (InputTimeout at most, so a babbling line cannot hold
    // it): the rest of a late reply must not be read as the reply to the next frame. Nothing
    // happens while the port is closed.
    void DiscardInput();

    // Flushes pending output, then stores arriving bytes until `count` have arrived or
    // InputTimeout ms pass without a new byte. Returns how many were stored (0 if closed).
    int ReadBytes(quint8 *buffer, int count);

    // Why the last Connect or ReadBytes fell short: None after a success and after a read
    // that only timed out. For a failed open ErrorString() is a sentence naming the port and
    // the device and what to do; otherwise it is the system's reason.
    TPortError Error() const { return FError; }
    QString ErrorString() const { return FErrorString; }

    // What the open line is, however its name spelled it (see LineIdentity.h); empty while the
    // port is closed.
    const std::optional<TLineIdentity> &LineIdentity() const { return FIdentity; }

    // The address of the network line that is open; empty for a local port or none.
    QString NetworkAddress() const;
    // On a raw network line whose server speaks Telnet, the words that tell the user to use its
    // rfc2217:// address: no reply there is the module's as it sent it. Empty otherwise.
    QString TelnetServerAdvice() const;

    TTraceEvent OnTrace;
    TReceiveEvent OnReceive;
    // Asked before each wait of a read: true gives the read up there, with the bytes so far and
    // Error() Abandoned. For replies that take seconds; empty = every read runs to its end.
    std::function<bool()> AbandonReadWhen;
    // Called from the event loop when the device went away while the port was open and idle
    // (an adapter pulled out, a simulator stopped between operations). The port stays open
    // until the owner closes it; during a read or write the failed call says so instead.
    std::function<void()> OnGone;

protected:
    // The line itself. The default works on the serial device PortName resolves to. A
    // subclass that replaces them calls Disconnect() in its own destructor, and reports its
    // failures with ReportError.
    virtual bool OpenLine();                            // false after ReportError
    virtual void CloseLine();
    // Drops every byte received and not read, without waiting: the port's (or the program's)
    // buffer and the operating system's queue alike; a byte that has come in before a frame
    // leaves must never be read as its reply.
    virtual void DiscardLineInput();
    virtual bool WriteLine(const QByteArray &bytes);    // waits at most OutputTimeout
    // Waits up to InputTimeout ms for bytes and stores those that came, at most `count`.
    // 0 when the line stayed silent, or failed (after ReportError).
    virtual int ReadLine(quint8 *buffer, int count);

    bool ReportError(TPortError error, const QString &text);   // records it, gives false

private:
    bool FlushPendingOutput();
    bool ReportOpenFailure(const QString &device, const QString &described);
    bool OpenNetworkLine(const TNetworkAddress &address, const QString &described);
    bool ReportNetworkFailure();
    void ReportGone();
    void WatchForLoss();
    void WatchNetworkForLoss();
    void ReportLossLater(const QObject *line);
    void Trace(Direction direction, const QByteArray &bytes) const;

    QString FPortName;
    std::optional<TNamedLine> FLine;   // the line given by SetLine, if it was given so
    std::optional<TLineIdentity> FIdentity;
    qint32 FBaudRateValue = DefaultBaudRate;
    int FInputTimeout = DefaultInputTimeout;
    int FOutputTimeout = DefaultOutputTimeout;
    bool FConnected = false;
    TPortError FError = TPortError::None;
    QString FErrorString;
    QByteArray FPendingOutput;
    bool FInCall = false;         // inside a read or write: its own result tells of a loss
    bool FLossReported = false;   // OnGone is on its way for the open port
    std::unique_ptr<QSerialPort> FPort;
    std::unique_ptr<TNetworkLine> FNetwork;
};
