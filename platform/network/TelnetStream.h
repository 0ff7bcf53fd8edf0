#pragma once
// Telnet as a serial server speaks it with the COM-port control option (RFC 2217), for either
// end of the connection: the host that flashes (Client) and the simulator's listener (Server).
//
// Data bytes 0xFF travel doubled; everything else that starts with 0xFF is a Telnet command,
// an option negotiation or a subnegotiation, and never reaches the data. Both ends want binary
// mode both ways (a firmware body is not text); the client offers the COM-port option and the
// server accepts it. Options nobody here wants are declined, and a request already agreed is
// not answered again, so two ends can never talk each other into a loop.

#include <QByteArray>
#include <QtGlobal>
#include <array>
#include <optional>

namespace Telnet {
inline constexpr quint8 Iac = 0xFF, Dont = 0xFE, Do = 0xFD, Wont = 0xFC, Will = 0xFB, Sb = 0xFA, Se = 0xF0;
inline constexpr quint8 BinaryOption = 0, SuppressGoAheadOption = 3, ComPortOption = 44;
// The client's COM-port commands; the server answers each with the same number plus 100.
inline constexpr quint8 SetBaudRate = 1, SetDataSize = 2, SetParity = 3, SetStopSize = 4, SetControl = 5,
                        PurgeData = 12, ServerReplyOffset = 100;
inline constexpr quint8 ParityNone = 1, OneStopBit = 1, NoFlowControl = 1, DtrOn = 8, RtsOn = 11,
                        PurgeBothBuffers = 3;
} // namespace Telnet

class TTelnetStream {
public:
    enum class Role { Client, Server };

    explicit TTelnetStream(Role role) : FRole(role) {}

    // `data` with every 0xFF doubled.
    static QByteArray Escape(const QByteArray &data);
    // IAC SB COM-PORT-OPTION command value IAC SE, the value escaped.
    static QByteArray ComPortCommand(quint8 command, const QByteArray &value);
    // The line as the bootloader wants it: the rate given, 8 data bits, no parity, 1 stop bit, no
    // flow control, and DTR and RTS raised as a local port raises them.
    static QByteArray LineSettings(qint32 baudRate);
    static QByteArray Purge() { return ComPortCommand(Telnet::PurgeData, QByteArray(1, char(Telnet::PurgeBothBuffers))); }

    // The client's first words: binary both ways and the COM-port option.
    QByteArray Opening();

    // Takes bytes as they came off the connection (a command may be split across calls) and
    // gives the data among them. Answers owed to the other end collect for TakeReplies.
    QByteArray Take(const QByteArray &received);
    QByteArray TakeReplies() { return std::exchange(FReplies, {}); }

    // Client: whether the server took the COM-port option (DO) or refused it (DONT); nothing yet.
    std::optional<bool> ComPortAccepted() const { return FComPortAccepted; }
    // Server: the client asked for the buffers to be purged since the last call.
    bool TakePurgeRequest() { return std::exchange(FPurgeRequested, false); }

private:
    enum class State : quint8 { Data, Command, Option, Sub, SubCommand };
    enum class Agreement : quint8 { No, Asked, Yes };

    bool Wanted(quint8 option, bool ours) const;
    void Negotiate(quint8 verb, quint8 option);
    void Answer(Agreement &agreement, bool enable, bool wanted, quint8 yes, quint8 no, quint8 option);
    void SubnegotiationEnded();

    Role FRole;
    State FState = State::Data;
    quint8 FVerb = 0;
    QByteArray FSub;
    QByteArray FReplies;
    std::array<Agreement, 256> FOurs{};     // what this end does (WILL/WONT)
    std::array<Agreement, 256> FTheirs{};   // what the other end does (DO/DONT)
    std::optional<bool> FComPortAccepted;
    bool FPurgeRequested = false;
};
