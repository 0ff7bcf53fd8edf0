// The blocking calls of QTcpSocket (waitForConnected, waitForReadyRead, waitForBytesWritten)
// do the work; each wakes as soon as there is something to do. The name is resolved first, within
// the open's deadline, and the connection made to a numeric address: QTcpSocket's own lookup
// would block waitForConnected for as long as the resolver takes.

#include "platform/network/NetworkLine.h"

#include "platform/network/HostLookup.h"

#include <QDeadlineTimer>
#include <QTcpSocket>

#include <algorithm>

namespace {

constexpr qsizetype FirstWordsKept = 80;

} // namespace

TNetworkLine::TNetworkLine(const TNetworkAddress &address) : FAddress(address) {}

TNetworkLine::~TNetworkLine() = default;

bool TNetworkLine::Fail(TPortError error, const QString &sentence)
{
    FError = error;
    FErrorString = sentence;
    return false;
}

// What a server says before it closes the connection is usually why ("Port already in use").
QString TNetworkLine::ServerWords() const
{
    const QString words = QString::fromLatin1(FFirstWords).simplified();
    const bool readable = !words.isEmpty() && std::all_of(words.begin(), words.end(), [](QChar c) { return c.isPrint(); });
    return readable ? QStringLiteral(" (it said \"%1\")").arg(words) : QString();
}

bool TNetworkLine::FailClosed()
{
    return Fail(TPortError::Gone, QStringLiteral("the server closed the connection%1").arg(ServerWords()));
}

bool TNetworkLine::Open(qint32 baudRate)
{
    const QDeadlineTimer deadline(OpenTimeoutMs);
    const THostLookup lookup = LookUpHost(FAddress.Host, deadline);
    if (lookup.Addresses.isEmpty())
        return Fail(lookup.TimedOut ? TPortError::OpenFailed : TPortError::Missing, lookup.Problem);
    if (!ConnectToAny(lookup.Addresses, deadline))
        return false;
    FSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (FAddress.Protocol == TNetworkProtocol::Rfc2217) {
        FTelnet = std::make_unique<TTelnetStream>(TTelnetStream::Role::Client);
        const bool setUp = Send(FTelnet->Opening(), int(deadline.remainingTime()))
                           && Negotiate(int(deadline.remainingTime()))
                           && Send(TTelnetStream::LineSettings(baudRate), int(deadline.remainingTime()));
        // ser2net agrees to the options first and then turns a second program away: a connection
        // closed during the set-up is that, not a line that went away.
        if (!setUp)
            return FSocket->state() == QAbstractSocket::ConnectedState ? false : !TurnedAway(0);
    }
    return !TurnedAway(qMin<int>(TurnAwayWatchMs, int(deadline.remainingTime())));
}

// Each address the name resolved to in turn, while time is left; the first one that takes the
// connection is the line. Of the failures, the first is told: the name's own address.
bool TNetworkLine::ConnectToAny(const QList<QHostAddress> &addresses, const QDeadlineTimer &deadline)
{
    QAbstractSocket::SocketError firstError = QAbstractSocket::UnknownSocketError;
    QString firstText;
    bool timedOut = false;
    for (const QHostAddress &address : addresses) {
        FSocket = std::make_unique<QTcpSocket>();
        FSocket->connectToHost(address, FAddress.Port);
        if (FSocket->waitForConnected(int(qMax<qint64>(deadline.remainingTime(), 0)))) {
            FReached = TNetworkAddress{FAddress.Protocol, address.toString(), FAddress.Port};
            return true;
        }
        timedOut = FSocket->error() == QAbstractSocket::SocketTimeoutError
                   || FSocket->state() != QAbstractSocket::UnconnectedState;
        if (firstText.isEmpty()) {
            firstError = FSocket->error();
            firstText = FSocket->errorString();
        }
        if (timedOut || deadline.hasExpired())
            break;
    }
    if (timedOut)
        return Fail(TPortError::OpenFailed, QStringLiteral("no answer within %1 s; check the address and that the "
                                                           "network reaches it")
                                                .arg(QString::number(OpenTimeoutMs / 1000.0)));
    if (firstError == QAbstractSocket::ConnectionRefusedError)
        return Fail(TPortError::Missing, QStringLiteral("nothing listens there (the connection was refused); check "
                                                        "that the serial server runs and serves that port"));
    return Fail(TPortError::OpenFailed, firstText);
}

// The server's answer to the COM-port option; what it says meanwhile is kept, so that a refusal
// in words is passed on.
bool TNetworkLine::Negotiate(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!FTelnet->ComPortAccepted() && !deadline.hasExpired()) {
        if (!Receive(int(deadline.remainingTime())) && FSocket->state() != QAbstractSocket::ConnectedState)
            return Fail(TPortError::Busy, QStringLiteral("the server closed the connection at once%1; "
                                                         "another program may hold the line")
                                              .arg(ServerWords()));
    }
    if (!FTelnet->ComPortAccepted())
        return Fail(TPortError::OpenFailed, QStringLiteral("the server does not answer the COM-port "
                                                           "option of RFC 2217; if it serves the line raw, use tcp://%1")
                                                .arg(FAddress.Text().section(QStringLiteral("://"), 1)));
    if (!*FTelnet->ComPortAccepted())
        return Fail(TPortError::OpenFailed, QStringLiteral("the server refuses the COM-port option "
                                                           "of RFC 2217, so the line cannot be set up; if it serves the "
                                                           "line raw, use tcp://%1")
                                                .arg(FAddress.Text().section(QStringLiteral("://"), 1)));
    return true;
}

// A server that will not serve this connection closes it right away; told now, that is a line
// held by someone else, not a module gone silent.
bool TNetworkLine::TurnedAway(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired() && FSocket->state() == QAbstractSocket::ConnectedState)
        Receive(int(deadline.remainingTime()));
    if (FSocket->state() == QAbstractSocket::ConnectedState)
        return false;
    while (FSocket->bytesAvailable() > 0)
        Receive(0);
    Fail(TPortError::Busy, QStringLiteral("the server closed the connection at once%1; another "
                                          "program may hold the line").arg(ServerWords()));
    return true;
}

bool TNetworkLine::Receive(int timeoutMs)
{
    if (FSocket->bytesAvailable() == 0 && !FSocket->waitForReadyRead(qMax(timeoutMs, 0)))
        return false;
    const QByteArray bytes = FSocket->readAll();
    // On Telnet the server's words come after its option negotiation, so they are kept as data.
    const QByteArray data = FTelnet ? FTelnet->Take(bytes) : bytes;
    if (FFirstWords.size() < FirstWordsKept)
        FFirstWords += data.left(FirstWordsKept - FFirstWords.size());
    FData += data;
    const QByteArray replies = FTelnet ? FTelnet->TakeReplies() : QByteArray();
    if (!replies.isEmpty() && FSocket->state() == QAbstractSocket::ConnectedState)
        FSocket->write(replies);
    return true;
}

void TNetworkLine::Purge()
{
    if (FTelnet)
        FSocket->write(TTelnetStream::Purge());
    DiscardInput();
}

void TNetworkLine::DiscardInput()
{
    while (FSocket->bytesAvailable() > 0)
        Receive(0);
    FData.clear();
}

bool TNetworkLine::Write(const QByteArray &data, int timeoutMs)
{
    return Send(FTelnet ? TTelnetStream::Escape(data) : data, timeoutMs);
}

bool TNetworkLine::Send(const QByteArray &bytes, int timeoutMs)
{
    bool written = FSocket->state() == QAbstractSocket::ConnectedState && FSocket->write(bytes) == bytes.size();
    const QDeadlineTimer deadline(timeoutMs);
    while (written && FSocket->bytesToWrite() > 0)
        written = FSocket->waitForBytesWritten(int(deadline.remainingTime()));
    if (written)
        return true;
    if (FSocket->state() != QAbstractSocket::ConnectedState)
        return FailClosed();
    return Fail(TPortError::WriteFailed, FSocket->errorString());
}

int TNetworkLine::Read(quint8 *buffer, int count, int timeoutMs)
{
    FError = TPortError::None;
    const QDeadlineTimer deadline(timeoutMs);
    // Telnet commands and notifications may come alone: they are no data, and the wait goes on.
    while (FData.isEmpty() && !deadline.hasExpired()) {
        if (!Receive(int(deadline.remainingTime())) && FSocket->state() != QAbstractSocket::ConnectedState) {
            FailClosed();
            return 0;
        }
    }
    const int taken = int(qMin<qsizetype>(count, FData.size()));
    std::copy_n(FData.constData(), taken, reinterpret_cast<char *>(buffer));
    FData.remove(0, taken);
    return taken;
}
