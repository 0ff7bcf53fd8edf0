#pragma once
// Telnet as a serial server speaks it with the COM-port control option (RFC 2217), for either
// end of the connection: the host that flashes (Client) and the simulator's listener (Server).
//
// Data bytes 0xFF travel doubled; everything else that starts with 0xFF is a Telnet command,
// an option negotiation or a subnegotiation, and never reaches the data. Inside a
// subnegotiation only IAC SE ends it and IAC IAC is one 0xFF of it; any other IAC command
// there is dropped, and the subnegotiation goes on.
//
// Both ends want binary mode both ways (a firmware body is not text); the client offers the
// COM-port option and the server accepts it. Each option keeps, for each direction, the state
// of RFC 1143's negotiation: a request is answered only when it changes that state, a request
// this end declined once is not declined again, and a peer that keeps changing its mind runs
// out of answers. However long the other end goes on, the replies it gets stay bounded.

#include <QByteArray>
#include <QtGlobal>
#include <array>
#include <optional>
#include <utility>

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

    // A subnegotiation longer than any COM-port command (option, command and value) is junk:
    // it is dropped whole, never answered.
    static constexpr qsizetype LongestSubnegotiation = 64;
    // How many times one option may be answered in one direction: enough for every honest
    // change of mind, too few for a loop or a flood.
    static constexpr int MostAnswersPerOption = 4;

    explicit TTelnetStream(Role role) : FRole(role) {}

    // `data` with every 0xFF doubled.
    static QByteArray Escape(const QByteArray &data);
    // IAC SB COM-PORT-OPTION command value IAC SE, the value escaped.
    static QByteArray ComPortCommand(quint8 command, const QByteArray &value);
    // The line as the bootloader wants it: the rate given, 8 data bits, no parity, 1 stop bit, no
    // flow control, and DTR and RTS raised as a local port raises them.
    static QByteArray LineSettings(qint32 baudRate);
    static QByteArray Purge() { return ComPortCommand(Telnet::PurgeData, QByteArray(1, char(Telnet::PurgeBothBuffers))); }
    // Whether `bytes` open as a Telnet end opens a connection: IAC and a negotiation.
    static bool OpensWithNegotiation(const QByteArray &bytes);

    // This end's first words: binary both ways, and the COM-port option (the client offers it,
    // the server asks for it). Where both ends open at once, each takes the other's words as
    // the answers to its own, and neither says more.
    QByteArray Opening();

    // Takes bytes as they came off the connection (a command may be split across calls) and
    // gives the data among them. Answers owed to the other end collect for TakeReplies.
    QByteArray Take(const QByteArray &received);
    QByteArray TakeReplies() { return std::exchange(FReplies, {}); }

    // Client, after Opening: whether the server took each request (true), refused it (false),
    // or has not answered yet. ComPortAccepted: the COM-port option; BinarySent: binary mode for
    // what this end sends (the server's DO or DONT); BinaryReceived: for what the server sends
    // (its WILL or WONT).
    std::optional<bool> ComPortAccepted() const { return Settled(FOurs[Telnet::ComPortOption]); }
    std::optional<bool> BinarySent() const { return Settled(FOurs[Telnet::BinaryOption]); }
    std::optional<bool> BinaryReceived() const { return Settled(FTheirs[Telnet::BinaryOption]); }
    // Server: the client asked for the buffers to be purged since the last call.
    bool TakePurgeRequest() { return std::exchange(FPurgeRequested, false); }

private:
    enum class State : quint8 { Data, Command, Option, Sub, SubCommand };
    // One option in one direction (RFC 1143, without the queue: this end never changes its own
    // mind, so it never has a second request waiting behind its first).
    enum class Agreement : quint8 { No, WantYes, Yes };
    struct TOption {
        Agreement Now = Agreement::No;
        bool Declined = false;   // a request was declined while No; a repeat is not answered
        quint8 Answers = 0;
    };

    static std::optional<bool> Settled(const TOption &option);
    bool Wanted(quint8 option, bool ours) const;
    void Negotiate(quint8 verb, quint8 option);
    void Requested(TOption &option, bool wanted, quint8 yes, quint8 no, quint8 code);
    void Withdrawn(TOption &option, quint8 no, quint8 code);
    void Reply(TOption &option, quint8 verb, quint8 code);
    void KeepInSubnegotiation(char byte);
    void SubnegotiationEnded();

    Role FRole;
    State FState = State::Data;
    quint8 FVerb = 0;
    QByteArray FSub;
    bool FSubTooLong = false;
    QByteArray FReplies;
    std::array<TOption, 256> FOurs{};     // what this end does (WILL/WONT)
    std::array<TOption, 256> FTheirs{};   // what the other end does (DO/DONT)
    bool FPurgeRequested = false;
};
