// The receive side is one small state machine over the bytes; the negotiation keeps, for each
// option and each direction, whether it is off, asked for or agreed.

#include "platform/network/TelnetStream.h"

#include <QtEndian>

namespace {

// A subnegotiation longer than any COM-port command is junk; it is dropped, not stored.
constexpr qsizetype LongestSubnegotiation = 64;

QByteArray Bytes(std::initializer_list<quint8> bytes)
{
    QByteArray out;
    for (quint8 byte : bytes)
        out.append(char(byte));
    return out;
}

} // namespace

QByteArray TTelnetStream::Escape(const QByteArray &data)
{
    QByteArray out;
    out.reserve(data.size() + data.count(char(Telnet::Iac)));
    for (char byte : data) {
        out.append(byte);
        if (quint8(byte) == Telnet::Iac)
            out.append(byte);
    }
    return out;
}

QByteArray TTelnetStream::ComPortCommand(quint8 command, const QByteArray &value)
{
    return Bytes({Telnet::Iac, Telnet::Sb, Telnet::ComPortOption, command}) + Escape(value)
           + Bytes({Telnet::Iac, Telnet::Se});
}

QByteArray TTelnetStream::LineSettings(qint32 baudRate)
{
    QByteArray rate(4, '\0');
    qToBigEndian(quint32(baudRate), rate.data());
    using namespace Telnet;
    return ComPortCommand(SetBaudRate, rate) + ComPortCommand(SetDataSize, Bytes({8}))
           + ComPortCommand(SetParity, Bytes({ParityNone})) + ComPortCommand(SetStopSize, Bytes({OneStopBit}))
           + ComPortCommand(SetControl, Bytes({NoFlowControl})) + ComPortCommand(SetControl, Bytes({DtrOn}))
           + ComPortCommand(SetControl, Bytes({RtsOn}));
}

QByteArray TTelnetStream::Opening()
{
    using namespace Telnet;
    FOurs[BinaryOption] = FTheirs[BinaryOption] = FOurs[ComPortOption] = Agreement::Asked;
    return Bytes({Iac, Will, BinaryOption, Iac, Do, BinaryOption, Iac, Will, ComPortOption});
}

QByteArray TTelnetStream::Take(const QByteArray &received)
{
    QByteArray data;
    for (const char character : received) {
        const quint8 byte = quint8(character);
        switch (FState) {
        case State::Data:
            if (byte == Telnet::Iac)
                FState = State::Command;
            else
                data.append(character);
            break;
        case State::Command:
            FState = State::Data;
            if (byte == Telnet::Iac)
                data.append(character);
            else if (byte >= Telnet::Will)
                FVerb = byte, FState = State::Option;
            else if (byte == Telnet::Sb)
                FSub.clear(), FState = State::Sub;
            break;   // any other command (NOP, go-ahead, break) carries nothing for the module
        case State::Option:
            Negotiate(FVerb, byte);
            FState = State::Data;
            break;
        case State::Sub:
            if (byte == Telnet::Iac)
                FState = State::SubCommand;
            else if (FSub.size() < LongestSubnegotiation)
                FSub.append(character);
            break;
        case State::SubCommand:
            if (byte == Telnet::Iac) {
                if (FSub.size() < LongestSubnegotiation)
                    FSub.append(character);
                FState = State::Sub;
            } else {
                SubnegotiationEnded();
                FState = State::Data;
            }
            break;
        }
    }
    return data;
}

bool TTelnetStream::Wanted(quint8 option, bool ours) const
{
    using namespace Telnet;
    if (option == BinaryOption)
        return true;
    if (option == ComPortOption)
        return ours == (FRole == Role::Client);
    return option == SuppressGoAheadOption;
}

void TTelnetStream::Negotiate(quint8 verb, quint8 option)
{
    using namespace Telnet;
    const bool aboutUs = verb == Do || verb == Dont;
    const bool enable = verb == Do || verb == Will;
    if (FRole == Role::Client && option == ComPortOption && aboutUs)
        FComPortAccepted = enable;
    if (aboutUs)
        Answer(FOurs[option], enable, Wanted(option, true), Will, Wont, option);
    else
        Answer(FTheirs[option], enable, Wanted(option, false), Do, Dont, option);
}

// A request answers an earlier one of ours (Asked) or changes the agreement; only a change is
// answered, and a wish this end does not share is declined.
void TTelnetStream::Answer(Agreement &agreement, bool enable, bool wanted, quint8 yes, quint8 no, quint8 option)
{
    const bool asked = agreement == Agreement::Asked;
    if (enable && wanted) {
        if (agreement == Agreement::No)
            FReplies += Bytes({Telnet::Iac, yes, option});
        agreement = Agreement::Yes;
    } else {
        if (agreement == Agreement::Yes || (enable && !asked))
            FReplies += Bytes({Telnet::Iac, no, option});
        agreement = Agreement::No;
    }
}

// The server confirms each COM-port command with its own number; the client's confirmations
// and the server's notifications (line and modem state) need nothing.
void TTelnetStream::SubnegotiationEnded()
{
    if (FRole != Role::Server || FSub.size() < 2 || quint8(FSub[0]) != Telnet::ComPortOption)
        return;
    const quint8 command = quint8(FSub[1]);
    if (command >= Telnet::ServerReplyOffset)
        return;
    if (command == Telnet::PurgeData)
        FPurgeRequested = true;
    FReplies += ComPortCommand(command + Telnet::ServerReplyOffset, FSub.mid(2));
}
