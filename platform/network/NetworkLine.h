#pragma once
// The host's end of a line on the network: a TCP connection to a serial server, raw (the bytes
// as they are) or Telnet with the COM-port option (RFC 2217), used without an event loop as the
// serial port component uses a local device. Nagle's algorithm is off: each exchange is one small
// frame each way, and waiting to gather more would only add to every reply's delay. For the same
// reason what comes in is acknowledged at once where the system allows it (Linux: TCP_QUICKACK,
// which the system drops again by itself, so it is set anew after every read and write): a
// server that keeps Nagle's algorithm on holds the rest of a reply back until its first bytes
// are acknowledged, and a delayed acknowledgement would make it wait up to 40 ms every frame.
//
// On RFC 2217 the line is set up as the bootloader wants it (see TTelnetStream::LineSettings)
// right after the server has taken the COM-port option and binary mode both ways; a server that
// refuses any of them, or does not answer, cannot serve the line and the open fails saying so.
// Whatever the server says before the line is set up is kept only as far as a refusal quotes it,
// and Qt reads no further ahead than a few frames: a server that floods holds no memory.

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
    // Longest a discard of waiting input goes on taking in more: a flood cannot hold a frame back.
    static constexpr int DiscardLimitMs = 100;

    explicit TNetworkLine(const TNetworkAddress &address);
    ~TNetworkLine();
    TNetworkLine(const TNetworkLine &) = delete;
    TNetworkLine &operator=(const TNetworkLine &) = delete;

    // False with Error() and ErrorString() saying why; the caller names the line.
    bool Open(qint32 baudRate);
    // Asks an RFC 2217 server to empty its buffers; a raw line has no way to ask.
    void Purge();
    // Drops every byte of data that has come in and was not read, whether this end, Qt or the
    // system holds it, without waiting for more (see TCommPortDriver::DiscardLineInput).
    void DiscardWaitingInput();
    // Sends a frame's bytes. What the server says from the first frame on is the module's, no
    // longer the server's own words (see ServerWords).
    bool Write(const QByteArray &data, int timeoutMs);
    // Waits up to timeoutMs for data and stores what came, at most `count`; 0 on silence or
    // when the connection ended (Error() then says so).
    int Read(quint8 *buffer, int count, int timeoutMs);

    // On a raw line whose server opened with Telnet's negotiation, the words that tell the user
    // to use its rfc2217:// address: a reply there came through Telnet, not as the module sent
    // it. Empty otherwise.
    QString TelnetServerAdvice() const;
    // The bytes received and kept (read ahead, not yet read, quoted): bounded whatever comes.
    qsizetype BytesHeld() const;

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
    bool OpeningSettled() const;
    // Why the server's answers to the opening leave the line unusable; empty when they do not.
    QString OpeningRefusal() const;
    QString AddressAs(TNetworkProtocol protocol) const;
    // Puts bytes on the connection as they are (Telnet's own words, or data escaped already).
    bool Send(const QByteArray &bytes, int timeoutMs);
    // Takes in what the server sends for up to timeoutMs; true when it closed the connection
    // meanwhile (Error() then says so). A server that will not serve a connection closes it so.
    bool WatchForClose(int timeoutMs);
    // Waits up to timeoutMs for bytes off the connection and takes them in; false on silence
    // or a closed connection.
    bool Receive(int timeoutMs);
    bool Fail(TPortError error, const QString &sentence);
    bool FailClosed();
    bool FailClosedAtOnce();
    QString ServerWords() const;

    TNetworkAddress FAddress;
    std::optional<TNetworkAddress> FReached;
    std::unique_ptr<QTcpSocket> FSocket;
    std::unique_ptr<TTelnetStream> FTelnet;   // for RFC 2217 only
    QByteArray FData;                         // data received and not yet read
    QByteArray FFirstWords;                   // the start of what the server said, for a refusal
    bool FSetUp = false;                      // opened: what comes now may be a reply
    bool FFrameSent = false;                  // from now on the data is the module's
    TPortError FError = TPortError::None;
    QString FErrorString;
};
