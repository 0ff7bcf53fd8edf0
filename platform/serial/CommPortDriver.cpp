// The serial port component over QSerialPort, used without an event loop: writes are pushed
// out with waitForBytesWritten and reads block in waitForReadyRead, which wakes as soon as
// bytes arrive.

#include "platform/serial/CommPortDriver.h"

#include "platform/serial/ComPortDescription.h"
#include "platform/serial/ComPortNames.h"
#include "platform/signals/HeldTerminals.h"
#include "platform/network/NetworkLine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QScopedValueRollback>
#include <QSerialPort>
#include <QTcpSocket>

namespace {

QString WhereToLook(const QString &portName)
{
#ifdef Q_OS_WIN
    Q_UNUSED(portName);
    return QStringLiteral("check that the adapter is plugged in and its number in the Device Manager");
#else
    if (!ComPortNumber(portName))
        return QStringLiteral("check the device path");
    const QStringList links = ComPortLinks();
    if (links.isEmpty())
        return QStringLiteral("the port directory %1 holds no comN links").arg(ComPortDirectory());
    return QStringLiteral("the port directory %1 holds %2").arg(ComPortDirectory(), links.join(QStringLiteral(", ")));
#endif
}

} // namespace

TCommPortDriver::TCommPortDriver() = default;

// A subclass with its own line closes it in its own destructor; only the device is left here.
TCommPortDriver::~TCommPortDriver()
{
    if (FPort || FNetwork)
        Disconnect();
}

void TCommPortDriver::SetPortName(const QString &name)
{
    if (FConnected)
        return;
    FPortName = name;
    FLine.reset();
}

void TCommPortDriver::SetLine(const TNamedLine &line, TComSpelling spelling)
{
    if (FConnected)
        return;
    FPortName = spelling == TComSpelling::Device ? line.PortName() : line.Text();
    FLine = line;
}

void TCommPortDriver::SetBaudRateValue(qint32 rate)
{
    FBaudRateValue = rate;
    if (FPort && FPort->isOpen())
        FPort->setBaudRate(rate);
}

bool TCommPortDriver::Connect()
{
    if (FConnected)
        return true;
    ReportError(TPortError::None, {});
    FPendingOutput.clear();
    FIdentity.reset();
    FConnected = OpenLine();
    if (FConnected && !FIdentity)
        FIdentity = NamedLineIdentity(FPortName);   // a line of a subclass's own
    if (FConnected)
        DiscardLineInput();
    return FConnected;
}

void TCommPortDriver::Disconnect()
{
    if (!FConnected)
        return;
    FlushPendingOutput();
    CloseLine();
    FConnected = false;
    FIdentity.reset();
}

bool TCommPortDriver::SendByte(quint8 value)
{
    const QScopedValueRollback inCall(FInCall, true);
    if (!FConnected)
        return ReportError(TPortError::NotOpen, QStringLiteral("the port is not open"));
    if (FPendingOutput.size() >= TransmitQueueSize && !FlushPendingOutput())
        return false;
    FPendingOutput.append(char(value));
    return true;
}

int TCommPortDriver::ReadBytes(quint8 *buffer, int count)
{
    const QScopedValueRollback inCall(FInCall, true);
    ReportError(TPortError::None, {});
    if (!FConnected) {
        ReportError(TPortError::NotOpen, QStringLiteral("the port is not open"));
        return 0;
    }
    int received = 0;
    // A frame that never left will not be answered: no use waiting for the silence time-out.
    if (FlushPendingOutput()) {
        while (received < count) {
            if (AbandonReadWhen && AbandonReadWhen()) {
                ReportError(TPortError::Abandoned, {});
                break;
            }
            const int more = ReadLine(buffer + received, count - received);
            if (more <= 0)
                break;
            received += more;
            if (OnReceive)
                OnReceive(received, count);
        }
    }
    if (OnTrace)
        Trace(Direction::Received, QByteArray(reinterpret_cast<const char *>(buffer), received));
    return received;
}

void TCommPortDriver::DiscardInput()
{
    if (!FConnected)
        return;
    const QScopedValueRollback inCall(FInCall, true);
    // A serial server has buffers of its own between the line and the connection.
    if (FNetwork)
        FNetwork->Purge();
    DiscardLineInput();
    // What is still on its way (the rest of a late reply) comes in while the line settles.
    QElapsedTimer clock;
    clock.start();
    const int limit = FInputTimeout;
    const QScopedValueRollback settle(FInputTimeout, qMin(InputSettleMs, limit));
    quint8 discarded[256];
    while (clock.elapsed() < limit && ReadLine(discarded, sizeof discarded) > 0) {
    }
    // A device that went away is told by the frame that follows.
    ReportError(TPortError::None, {});
}

bool TCommPortDriver::ReportError(TPortError error, const QString &text)
{
    FError = error;
    FErrorString = text;
    return false;
}

// Anything that arrived since the last read is stale by now (junk after a reply, an answer
// nobody waited for, a reply that came twice): drop it before the frame goes out, so the reply
// read next is only the reply to this frame. This is the one place the rule is kept for every
// kind of line; DiscardLineInput only knows where each kind holds its input.
bool TCommPortDriver::FlushPendingOutput()
{
    if (FPendingOutput.isEmpty())
        return true;
    DiscardLineInput();
    Trace(Direction::Sent, FPendingOutput);
    const bool written = WriteLine(FPendingOutput);
    FPendingOutput.clear();
    return written;
}

void TCommPortDriver::Trace(Direction direction, const QByteArray &bytes) const
{
    if (OnTrace)
        OnTrace(direction, bytes);
}

QString TCommPortDriver::NetworkAddress() const
{
    return FNetwork ? FNetwork->Address().Text() : QString();
}

QString TCommPortDriver::TelnetServerAdvice() const
{
    return FNetwork ? FNetwork->TelnetServerAdvice() : QString();
}

bool TCommPortDriver::OpenLine()
{
    const TComPortDevice device = FLine ? ResolveComPort(*FLine) : ResolveComPort(FPortName);
    const QString described = DescribeComPort(FPortName, device);
    if (!device.Refusal.isEmpty())
        return ReportError(TPortError::Missing, QStringLiteral("%1: %2").arg(described, device.Refusal));
    if (device.Network)
        return OpenNetworkLine(*device.Network, described);
    if (device.Path.isEmpty())
        return ReportError(TPortError::Missing,
                           QStringLiteral("%1 stands for no device here (COM1-96 are /dev/ttyS0-31, /dev/ttyUSB0-31 "
                                          "and /dev/ttyACM0-31, other numbers need a comN link); %2")
                               .arg(described, WhereToLook(FPortName)));

    FPort = std::make_unique<QSerialPort>(device.Path);
    FPort->setBaudRate(FBaudRateValue);
    FPort->setDataBits(QSerialPort::Data8);
    FPort->setParity(QSerialPort::NoParity);
    FPort->setStopBits(QSerialPort::OneStop);
    FPort->setFlowControl(QSerialPort::NoFlowControl);
    if (!FPort->open(QIODevice::ReadWrite))
        return ReportOpenFailure(device.Path, described);
    // Pseudo-terminals and some adapters have no modem lines; the port works without them.
    FPort->setDataTerminalReady(true);
    FPort->setRequestToSend(true);
    FPort->clearError();
#ifdef Q_OS_UNIX
    RememberHeldTerminal(int(FPort->handle()));
#endif
    FIdentity = DeviceLineIdentity(device.Path);
    WatchForLoss();
    return true;
}

bool TCommPortDriver::OpenNetworkLine(const TNetworkAddress &address, const QString &described)
{
    FNetwork = std::make_unique<TNetworkLine>(address);
    if (!FNetwork->Open(FBaudRateValue)) {
        const TPortError error = FNetwork->Error();
        const QString reason = FNetwork->ErrorString();
        FNetwork.reset();
        // "COM5 (rfc2217://..., network line com5)" also says which file the address came from.
        return ReportError(error, QStringLiteral("%1 cannot be opened: %2").arg(described, reason));
    }
    FIdentity = NetworkLineIdentity(*FNetwork->Reached());
    WatchNetworkForLoss();
    return true;
}

// Between operations the event loop watches the open device. One that vanished reads as end of
// file or fails (a pseudo-terminal whose other side closed, an adapter pulled out), and keeps
// waking the loop until the port is closed. OnGone runs from a queued call, so that the owner
// may close the port (and so delete the serial port object) there; it is skipped once that
// port is closed. During a read or write the failed call reports the loss itself.
void TCommPortDriver::WatchForLoss()
{
    FLossReported = false;
    QObject::connect(FPort.get(), &QSerialPort::errorOccurred, FPort.get(), [this](QSerialPort::SerialPortError error) {
        if (FInCall || FLossReported || (error != QSerialPort::ResourceError && error != QSerialPort::ReadError))
            return;
        ReportLossLater(FPort.get());
    });
}

void TCommPortDriver::WatchNetworkForLoss()
{
    FLossReported = false;
    QTcpSocket *socket = FNetwork->Socket();
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
        if (!FInCall && !FLossReported)
            ReportLossLater(socket);
    });
}

void TCommPortDriver::ReportLossLater(const QObject *line)
{
    FLossReported = true;
    const QPointer<const QObject> watched = line;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, watched, line] {
            const QObject *open = FNetwork ? static_cast<const QObject *>(FNetwork->Socket()) : FPort.get();
            if (watched && line == open && FConnected && OnGone)
                OnGone();
        },
        Qt::QueuedConnection);
}

bool TCommPortDriver::ReportOpenFailure(const QString &device, const QString &described)
{
    const QSerialPort::SerialPortError error = FPort->error();
    const QString reason = FPort->errorString();
    FPort.reset();
    if (error == QSerialPort::DeviceNotFoundError || !QFileInfo::exists(device))
        return ReportError(TPortError::Missing,
                           QStringLiteral("%1 does not exist; %2").arg(described, WhereToLook(FPortName)));
    // A busy device and a forbidden one come alike as a permission error.
    const QString refusal = error == QSerialPort::PermissionError ? ComPortAccessRefusal(device) : QString();
    if (!refusal.isEmpty())
        return ReportError(TPortError::NoPermission, QStringLiteral("%1: %2").arg(described, refusal));
    if (error == QSerialPort::PermissionError)
        return ReportError(TPortError::Busy, QStringLiteral("%1 is busy: another program holds it; close that "
                                                            "program (or its connection) and try again")
                                                 .arg(described));
    return ReportError(TPortError::OpenFailed, QStringLiteral("%1 cannot be opened: %2").arg(described, reason));
}

void TCommPortDriver::CloseLine()
{
#ifdef Q_OS_UNIX
    if (FPort)
        ForgetHeldTerminal(int(FPort->handle()));
#endif
    FPort.reset();
    FNetwork.reset();
}

void TCommPortDriver::DiscardLineInput()
{
    if (FNetwork)
        return FNetwork->DiscardWaitingInput();
    FPort->clear(QSerialPort::Input);
    FPort->readAll();
    FPort->clearError();
}

// A device that went away shows as a failed wait: on a read it is the only sign there is.
bool TCommPortDriver::WriteLine(const QByteArray &bytes)
{
    if (FNetwork)
        return FNetwork->Write(bytes, FOutputTimeout) || ReportNetworkFailure();
    bool written = FPort->write(bytes) == bytes.size();
    while (written && FPort->bytesToWrite() > 0)
        written = FPort->waitForBytesWritten(FOutputTimeout);
    if (written)
        return true;
    const QSerialPort::SerialPortError error = FPort->error();
    if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError)
        ReportGone();
    else
        ReportError(TPortError::WriteFailed, FPort->errorString());
    FPort->clearError();
    return false;
}

// waitForReadyRead only wakes for bytes that are new to the port, so what the port holds
// already is taken first. Each wait starts the silence clock afresh.
int TCommPortDriver::ReadLine(quint8 *buffer, int count)
{
    if (FNetwork) {
        const int received = FNetwork->Read(buffer, count, FInputTimeout);
        if (FNetwork->Error() != TPortError::None)
            ReportNetworkFailure();
        return received;
    }
    auto *target = reinterpret_cast<char *>(buffer);
    qint64 received = FPort->read(target, count);
    if (received == 0 && FPort->waitForReadyRead(FInputTimeout))
        received = FPort->read(target, count);
    const QSerialPort::SerialPortError error = FPort->error();
    if (received <= 0 && error != QSerialPort::NoError && error != QSerialPort::TimeoutError)
        ReportGone();
    FPort->clearError();
    return int(qMax<qint64>(received, 0));
}

bool TCommPortDriver::ReportNetworkFailure()
{
    return ReportError(FNetwork->Error(), FNetwork->ErrorString());
}

// A device that vanished reads as end of file, and the serial port then words whatever error
// number was left from before ("Inappropriate ioctl for device"); only its own "device
// disappeared" is worth passing on.
void TCommPortDriver::ReportGone()
{
    const bool ownWords = FPort->error() == QSerialPort::ResourceError;
    ReportError(TPortError::Gone, ownWords ? FPort->errorString() : QString());
}
