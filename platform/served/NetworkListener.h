#pragma once
// The simulator's listener on the network (POSIX only): the served end of a line, a simulated
// module listening on one address, raw TCP or Telnet with the COM-port option (RFC 2217), as a serial server offers a
// line. It binds only the address it is given, serves one host at a time, and when that host
// goes the next one may connect; a host that connects while another is served is turned away
// with the words a serial server uses ("Port already in use"), as ser2net does by default.
//
// On RFC 2217 the Telnet side is handled here: the host's negotiation and COM-port commands are
// answered and never reach the module, and 0xFF data bytes are undoubled on the way in and
// doubled on the way out.

#include "platform/network/NetworkAddress.h"
#include "platform/served/TerminalLine.h"

#include <memory>

class TTelnetStream;

class TNetworkListener : public TTerminalLine {
public:
    explicit TNetworkListener(const TNetworkAddress &address);   // IsOpen() tells whether it listens
    ~TNetworkListener() override;

    bool IsOpen() const override { return FListener >= 0; }
    // Data from the host served now, waiting for one to connect first; empty on time-out, after
    // Interrupt(), and when the host went away (the next Read waits for another).
    QByteArray Read(int timeoutMs) override;
    bool Write(const QByteArray &bytes) override;
    // Ends the connection and stops listening, as a serial server that was switched off.
    void Hangup() override;

    // The words a second host is told before its connection is closed.
    static constexpr char TurnAwayWords[] = "Port already in use\r\n";

private:
    bool Listen(const TNetworkAddress &address);
    void Accept();
    void TurnAway(int descriptor);
    QByteArray TakeFromHost();

    TNetworkProtocol FProtocol;
    int FListener = -1;
    std::unique_ptr<TTelnetStream> FTelnet;
};
