// The blocking calls of QTcpSocket (waitForConnected, waitForReadyRead, waitForBytesWritten)
// do the work; each wakes as soon as there is something to do. The name is resolved first, within
// the open's deadline, and the connection made to a numeric address: QTcpSocket's own lookup
// would block waitForConnected for as long as the resolver takes.

#include "platform/network/NetworkLine.h"

#include "platform/network/HostLookup.h"

#include <QDeadlineTimer>
#include <QTcpSocket>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

namespace {

constexpr qsizetype FirstWordsKept = 80;
// Qt reads no further ahead than this; the rest waits in the system, which slows a flooding
// server down instead of holding all it sends.
constexpr qint64 ReadAhead = 64 * 1024;

// Asks the system to acknowledge the next bytes that come as soon as they come (see the header).
void AcknowledgeAtOnce([[maybe_unused]] const QTcpSocket &socket)
{
#ifdef Q_OS_LINUX
    const int on = 1;
    ::setsockopt(int(socket.socketDescriptor()), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
#endif
}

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
// Only the text it sent before the first frame is its own: from then on the bytes are the
// module's replies, and quoting them would put the module's words in the server's mouth.
QString TNetworkLine::ServerWords() const
{
    const QString words = QString::fromLatin1(FFirstWords).simplified();
    const bool readable = !words.isEmpty() && std::all_of(words.begin(), words.end(), [](QChar c) { return c.isPrint(); });
    return readable ? QStringLiteral("it said \"%1\"").arg(words) : QString();
}

// The connection ended under an open line: the caller tells where, and by what address. What is
// left to say is the server's own word on why, while no frame has gone out yet, or the system's,
// where it knows more than that the server closed the connection.
bool TNetworkLine::FailClosed()
{
    const QString words = FFrameSent ? QString() : ServerWords();
    const QAbstractSocket::SocketError error = FSocket->error();
    const bool plainClose = error == QAbstractSocket::RemoteHostClosedError || error == QAbstractSocket::SocketTimeoutError;
    return Fail(TPortError::Gone, !words.isEmpty() ? words : plainClose ? QString() : FSocket->errorString());
}

// A server that takes a connection and ends it before anything was asked of the line: what it
// said, if anything, is why; this end cannot know more (a line in use, a device the server could
// not open, a server that serves nobody from here).
bool TNetworkLine::FailClosedAtOnce()
{
    const QString words = ServerWords();
    return Fail(TPortError::OpenFailed,
                words.isEmpty() ? QStringLiteral("the server took the connection and closed it at once, without a "
                                                 "word; its own log says why")
                                : QStringLiteral("the server closed the connection at once (%1)").arg(words));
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
    FSocket->setReadBufferSize(ReadAhead);
    AcknowledgeAtOnce(*FSocket);
    if (FAddress.Protocol == TNetworkProtocol::Rfc2217) {
        FTelnet = std::make_unique<TTelnetStream>(TTelnetStream::Role::Client);
        const bool setUp = Send(FTelnet->Opening(), int(deadline.remainingTime()))
                           && Negotiate(int(deadline.remainingTime()))
                           && Send(TTelnetStream::LineSettings(baudRate), int(deadline.remainingTime()));
        // ser2net agrees to the options first and then turns a second program away: a connection
        // closed during the set-up is that, not a line that went away.
        if (!setUp)
            return FSocket->state() == QAbstractSocket::ConnectedState ? false : !WatchForClose(0);
    }
    if (WatchForClose(qMin<int>(TurnAwayWatchMs, int(deadline.remainingTime()))))
        return false;
    FSetUp = true;
    return true;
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

QString TNetworkLine::AddressAs(TNetworkProtocol protocol) const
{
    TNetworkAddress address = FAddress;
    address.Protocol = protocol;
    return address.Text();
}

QString TNetworkLine::TelnetServerAdvice() const
{
    if (FTelnet || !TTelnetStream::OpensWithNegotiation(FFirstWords))
        return {};
    return QStringLiteral("this server speaks Telnet; use %1").arg(AddressAs(TNetworkProtocol::Rfc2217));
}

// The server's answers to the opening's three requests; what it says meanwhile is kept, so that a
// refusal in words is passed on. Without binary mode both ways Telnet would change the bytes of
// a firmware on the way (a carriage return gains a NUL), so a server that refuses it cannot serve.
bool TNetworkLine::Negotiate(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!OpeningSettled() && !deadline.hasExpired()) {
        if (!Receive(int(deadline.remainingTime())) && FSocket->state() != QAbstractSocket::ConnectedState)
            return FailClosedAtOnce();
    }
    const QString refusal = OpeningRefusal();
    return refusal.isEmpty()
           || Fail(TPortError::OpenFailed, QStringLiteral("%1; if it serves the line raw, use %2")
                                               .arg(refusal, AddressAs(TNetworkProtocol::RawTcp)));
}

// Every request answered, or one refused: nothing more to wait for.
bool TNetworkLine::OpeningSettled() const
{
    const std::optional<bool> answers[] = {FTelnet->ComPortAccepted(), FTelnet->BinarySent(), FTelnet->BinaryReceived()};
    return std::all_of(std::begin(answers), std::end(answers), [](std::optional<bool> taken) { return taken.has_value(); })
           || std::find(std::begin(answers), std::end(answers), false) != std::end(answers);
}

QString TNetworkLine::OpeningRefusal() const
{
    const std::optional<bool> sent = FTelnet->BinarySent(), received = FTelnet->BinaryReceived();
    if (FTelnet->ComPortAccepted() == false)
        return QStringLiteral("the server refuses the COM-port option of RFC 2217, so the line cannot be set up");
    if (sent == false || received == false) {
        const QString way = sent == received ? QStringLiteral("both ways")
                            : sent == false  ? QStringLiteral("for what it is sent")
                                             : QStringLiteral("for what it sends");
        return QStringLiteral("the server refuses binary mode (RFC 856) %1, and without it Telnet changes some bytes "
                              "of a firmware on the way").arg(way);
    }
    if (!FTelnet->ComPortAccepted())
        return QStringLiteral("the server does not answer the COM-port option of RFC 2217");
    if (!sent || !received)
        return QStringLiteral("the server does not answer the request for binary mode (RFC 856), without which "
                              "Telnet changes some bytes of a firmware on the way");
    return {};
}

// A server that will not serve this connection closes it right away; told now, that is a refusal
// of the open, not a module gone silent.
bool TNetworkLine::WatchForClose(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired() && FSocket->state() == QAbstractSocket::ConnectedState)
        Receive(int(deadline.remainingTime()));
    if (FSocket->state() == QAbstractSocket::ConnectedState)
        return false;
    while (FSocket->bytesAvailable() > 0)
        Receive(0);
    FailClosedAtOnce();
    return true;
}

bool TNetworkLine::Receive(int timeoutMs)
{
    if (FSocket->bytesAvailable() == 0 && !FSocket->waitForReadyRead(qMax(timeoutMs, 0)))
        return false;
    const QByteArray bytes = FSocket->readAll();
    AcknowledgeAtOnce(*FSocket);
    // On Telnet the server's words come after its option negotiation, so they are kept as data.
    const QByteArray data = FTelnet ? FTelnet->Take(bytes) : bytes;
    if (!FFrameSent && FFirstWords.size() < FirstWordsKept)
        FFirstWords += data.left(FirstWordsKept - FFirstWords.size());
    // Until the line is set up, what the server says is kept only as far as a refusal quotes it:
    // no frame has gone out, so none of it is a reply.
    if (FSetUp)
        FData += data;
    const QByteArray replies = FTelnet ? FTelnet->TakeReplies() : QByteArray();
    if (!replies.isEmpty() && FSocket->state() == QAbstractSocket::ConnectedState)
        FSocket->write(replies);
    return true;
}

// The request leaves with the next bytes written or waited for.
void TNetworkLine::Purge()
{
    if (FTelnet)
        FSocket->write(TTelnetStream::Purge());
}

// Qt only learns of what the system holds when it looks, so every look without waiting is taken
// in until one finds nothing; the Telnet commands among the bytes are heard as always.
void TNetworkLine::DiscardWaitingInput()
{
    const QDeadlineTimer limit(DiscardLimitMs);
    while (Receive(0) && !limit.hasExpired()) {
    }
    FData.clear();
}

bool TNetworkLine::Write(const QByteArray &data, int timeoutMs)
{
    const bool sent = Send(FTelnet ? TTelnetStream::Escape(data) : data, timeoutMs);
    FFrameSent = true;
    return sent;
}

bool TNetworkLine::Send(const QByteArray &bytes, int timeoutMs)
{
    bool written = FSocket->state() == QAbstractSocket::ConnectedState && FSocket->write(bytes) == bytes.size();
    const QDeadlineTimer deadline(timeoutMs);
    while (written && FSocket->bytesToWrite() > 0)
        written = FSocket->waitForBytesWritten(int(deadline.remainingTime()));
    if (written) {
        AcknowledgeAtOnce(*FSocket);   // the system takes a reply soon after a request as a cue to wait
        return true;
    }
    if (FSocket->state() != QAbstractSocket::ConnectedState)
        return FailClosed();
    // What did not go out would stay queued and leave ahead of the next frame. The connection
    // goes instead, and with it the rest; the next open starts on a clean one.
    const QString reason = FSocket->errorString();
    FSocket->abort();
    return Fail(TPortError::Gone, QStringLiteral("the server took no more bytes within %1 ms (%2), so the connection "
                                                 "was closed rather than send the rest of the frame ahead of the next")
                                      .arg(QString::number(timeoutMs), reason));
}

qsizetype TNetworkLine::BytesHeld() const
{
    return FData.size() + FFirstWords.size() + (FSocket ? FSocket->bytesAvailable() : 0);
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
