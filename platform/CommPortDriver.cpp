// The serial port component over QSerialPort, used without an event loop: writes are pushed
// out with waitForBytesWritten and reads block in waitForReadyRead, which wakes as soon as
// bytes arrive.

#include "CommPortDriver.h"

#include "ComPortNames.h"

#include <QSerialPort>

TCommPortDriver::TCommPortDriver() = default;

// A subclass with its own line closes it in its own destructor; only the device is left here.
TCommPortDriver::~TCommPortDriver()
{
    if (FPort)
        Disconnect();
}

void TCommPortDriver::SetPortName(const QString &name)
{
    if (!FConnected)
        FPortName = name;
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
    FErrorString.clear();
    FPendingOutput.clear();
    FConnected = OpenLine(FErrorString);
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
}

bool TCommPortDriver::SendByte(quint8 value)
{
    if (!FConnected)
        return false;
    if (FPendingOutput.size() >= TransmitQueueSize && !FlushPendingOutput())
        return false;
    FPendingOutput.append(char(value));
    return true;
}

int TCommPortDriver::ReadBytes(quint8 *buffer, int count)
{
    if (!FConnected)
        return 0;
    FlushPendingOutput();
    const int received = count > 0 ? ReadLine(buffer, count) : 0;
    if (OnTrace)
        Trace(Direction::Received, QByteArray(reinterpret_cast<const char *>(buffer), received));
    return received;
}

// Anything that arrived since the last read is stale by now (junk after a reply, an answer
// nobody waited for): drop it before the frame goes out, so the reply read next is only the
// reply to this frame.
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

bool TCommPortDriver::OpenLine(QString &errorString)
{
    const QString device = ComPortDevicePath(FPortName);
    if (device.isEmpty()) {
        errorString = QStringLiteral("%1: no serial device has this name").arg(FPortName);
        return false;
    }
    FPort = std::make_unique<QSerialPort>(device);
    FPort->setBaudRate(FBaudRateValue);
    FPort->setDataBits(QSerialPort::Data8);
    FPort->setParity(QSerialPort::NoParity);
    FPort->setStopBits(QSerialPort::OneStop);
    FPort->setFlowControl(QSerialPort::NoFlowControl);
    if (!FPort->open(QIODevice::ReadWrite)) {
        errorString = OpenFailure(device);
        FPort.reset();
        return false;
    }
    // Pseudo-terminals and some adapters have no modem lines; the port works without them.
    FPort->setDataTerminalReady(true);
    FPort->setRequestToSend(true);
    FPort->clearError();
    return true;
}

// The serial port reports a busy port (locked by another program) and a refused one alike as
// a permission error; the user is told both possibilities.
QString TCommPortDriver::OpenFailure(const QString &device) const
{
    const QString port = device == FPortName ? device : QStringLiteral("%1 (%2)").arg(FPortName, device);
    QString reason = FPort->errorString();
    if (FPort->error() == QSerialPort::PermissionError)
        reason += QStringLiteral(" (the port is in use by another program, or this user may not open it)");
    return port + QStringLiteral(": ") + reason;
}

void TCommPortDriver::CloseLine()
{
    FPort.reset();
}

void TCommPortDriver::DiscardLineInput()
{
    FPort->clear(QSerialPort::Input);
    FPort->readAll();
    FPort->clearError();
}

bool TCommPortDriver::WriteLine(const QByteArray &bytes)
{
    if (FPort->write(bytes) != bytes.size())
        return false;
    while (FPort->bytesToWrite() > 0) {
        if (!FPort->waitForBytesWritten(FOutputTimeout))
            return false;
    }
    return true;
}

// waitForReadyRead only wakes for bytes that are new to the port, so what the port holds
// already is taken first. Each wait starts the silence clock afresh.
int TCommPortDriver::ReadLine(quint8 *buffer, int count)
{
    auto *target = reinterpret_cast<char *>(buffer);
    qint64 received = FPort->read(target, count);
    if (received < 0)
        return 0;
    while (received < count && FPort->waitForReadyRead(FInputTimeout)) {
        const qint64 more = FPort->read(target + received, count - received);
        if (more < 0)
            break;
        received += more;
    }
    FPort->clearError();
    return int(received);
}
