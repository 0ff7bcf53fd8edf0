#pragma once
// The host's end of a line on the network: a TCP connection to a serial server, raw (the bytes
// as they are) or Telnet with the COM-port option (RFC 2217), used without an event loop as the
// serial port component uses a local device. Nagle's algorithm is off: each exchange is one small
// frame each way, and waiting to gather more would only add to every reply's delay.
//
// On RFC 2217 the line is set up as the bootloader wants it (see TTelnetStream::LineSettings)
// right after the server has taken the COM-port option; a server that refuses it, or does not
// answer, is no RFC 2217 server and the open fails saying so.

#include "platform/serial/PortError.h"
#include "platform/network/NetworkAddress.h"
#include "platform/network/TelnetStream.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class QTcpSocket;

class TNetworkLine {
public:
    // Whole time an open may take, name lookup and negotiation included: the name is resolved
    // within it too (see HostLookup.h).
    static constexpr int OpenTimeoutMs = 2500;
    // How long the open watches a fresh connection for a server that turns it away at once
    // (ser2net closes a second connection to a line in use, after a word on why).
    static constexpr int TurnAwayWatchMs = 100;

    explicit TNetworkLine(const TNetworkAddress &address);
    ~TNetworkLine();
    TNetworkLine(const TNetworkLine &) = delete;
    TNetworkLine &operator=(const TNetworkLine &) = delete;

    // False with Error() and ErrorString() saying why; the caller names the line.
    bool Open(qint32 baudRate);
    // Asks an RFC 2217 server to empty its buffers, then drops what has come in.
    void Purge();
    void DiscardInput();
    bool Write(const QByteArray &data, int timeoutMs);
    // Waits up to timeoutMs for data and stores what came, at most `count`; 0 on silence or
    // when the connection ended (Error() then says so).
    int Read(quint8 *buffer, int count, int timeoutMs);

    TPortError Error() const { return FError; }
    QString ErrorString() const { return FErrorString; }
    QTcpSocket *Socket() const { return FSocket.get(); }
    const TNetworkAddress &Address() const { return FAddress; }
    // The address as opened: its host the numeric address the name resolved to and the
    // connection reached. Empty before a successful Open.
    const std::optional<TNetworkAddress> &Reached() const { return FReached; }

private:
    bool ConnectToAny(const QList<QHostAddress> &addresses, const QDeadlineTimer &deadline);
    bool Negotiate(int timeoutMs);
    // Puts bytes on the connection as they are (Telnet's own words, or data escaped already).
    bool Send(const QByteArray &bytes, int timeoutMs);
    bool TurnedAway(int timeoutMs);
    // Waits up to timeoutMs for bytes off the connection and takes them in; false on silence
    // or a closed connection.
    bool Receive(int timeoutMs);
    bool Fail(TPortError error, const QString &sentence);
    bool FailClosed();
    QString ServerWords() const;

    TNetworkAddress FAddress;
    std::optional<TNetworkAddress> FReached;
    std::unique_ptr<QTcpSocket> FSocket;
    std::unique_ptr<TTelnetStream> FTelnet;   // for RFC 2217 only
    QByteArray FData;                         // data received and not yet read
    QByteArray FFirstWords;                   // the start of what the server said, for a refusal
    TPortError FError = TPortError::None;
    QString FErrorString;
};
