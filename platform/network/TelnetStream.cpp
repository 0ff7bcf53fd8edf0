// The receive side is one small state machine over the bytes (RFC 854 and 855); the negotiation
// keeps, for each option and each direction, whether it is off, asked for or agreed (RFC 1143).

#include "platform/network/TelnetStream.h"

#include <QtEndian>

namespace {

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

bool TTelnetStream::OpensWithNegotiation(const QByteArray &bytes)
{
    using namespace Telnet;
    if (bytes.size() < 3 || quint8(bytes[0]) != Iac)
        return false;
    const quint8 verb = quint8(bytes[1]);
    return (verb >= Will && verb <= Dont) || verb == Sb;
}

QByteArray TTelnetStream::Opening()
{
    using namespace Telnet;
    FOurs[BinaryOption].Now = FTheirs[BinaryOption].Now = Agreement::WantYes;
    if (FRole == Role::Server) {
        FTheirs[ComPortOption].Now = Agreement::WantYes;
        return Bytes({Iac, Will, BinaryOption, Iac, Do, BinaryOption, Iac, Do, ComPortOption});
    }
    FOurs[ComPortOption].Now = Agreement::WantYes;
    return Bytes({Iac, Will, BinaryOption, Iac, Do, BinaryOption, Iac, Will, ComPortOption});
}

QByteArray TTelnetStream::Take(const QByteArray &received)
{
    using namespace Telnet;
    QByteArray data;
    for (const char character : received) {
        const quint8 byte = quint8(character);
        switch (FState) {
        case State::Data:
            if (byte == Iac)
                FState = State::Command;
            else
                data.append(character);
            break;
        case State::Command:
            FState = State::Data;
            if (byte == Iac)
                data.append(character);
            else if (byte >= Will)
                FVerb = byte, FState = State::Option;
            else if (byte == Sb)
                FSub.clear(), FSubTooLong = false, FState = State::Sub;
            break;   // any other command (NOP, go-ahead, break, a stray SE) carries nothing for the module
        case State::Option:
            Negotiate(FVerb, byte);
            FState = State::Data;
            break;
        case State::Sub:
            if (byte == Iac)
                FState = State::SubCommand;
            else
                KeepInSubnegotiation(character);
            break;
        case State::SubCommand:
            FState = State::Sub;
            if (byte == Iac)
                KeepInSubnegotiation(character);
            else if (byte == Se)
                SubnegotiationEnded(), FState = State::Data;
            break;   // any other command is no part of the subnegotiation, nor of the data
        }
    }
    return data;
}

void TTelnetStream::KeepInSubnegotiation(char byte)
{
    if (FSub.size() < LongestSubnegotiation)
        FSub.append(byte);
    else
        FSubTooLong = true;
}

std::optional<bool> TTelnetStream::Settled(const TOption &option)
{
    if (option.Now == Agreement::WantYes)
        return std::nullopt;
    return option.Now == Agreement::Yes;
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

void TTelnetStream::Negotiate(quint8 verb, quint8 code)
{
    using namespace Telnet;
    const bool aboutUs = verb == Do || verb == Dont;
    TOption &option = aboutUs ? FOurs[code] : FTheirs[code];
    // A peer that keeps changing its mind is no longer heard on that option.
    if (option.Answers >= MostAnswersPerOption)
        return;
    const quint8 no = aboutUs ? Wont : Dont;
    if (verb == Do || verb == Will)
        Requested(option, Wanted(code, aboutUs), aboutUs ? Will : Do, no, code);
    else
        Withdrawn(option, no, code);
}

// The other end asks for the option: the answer to this end's own request, agreed already, or a
// new wish, taken when this end shares it and declined (once) when not.
void TTelnetStream::Requested(TOption &option, bool wanted, quint8 yes, quint8 no, quint8 code)
{
    switch (option.Now) {
    case Agreement::WantYes:
        option.Now = Agreement::Yes;
        break;
    case Agreement::Yes:
        break;
    case Agreement::No:
        if (wanted) {
            option.Now = Agreement::Yes;
            Reply(option, yes, code);
        } else if (!std::exchange(option.Declined, true)) {
            Reply(option, no, code);
        }
        break;
    }
}

// The other end refuses the option: this end's own request turned down, or what was agreed
// taken back, which is acknowledged.
void TTelnetStream::Withdrawn(TOption &option, quint8 no, quint8 code)
{
    const bool wasAgreed = option.Now == Agreement::Yes;
    option.Now = Agreement::No;
    if (wasAgreed)
        Reply(option, no, code);
}

void TTelnetStream::Reply(TOption &option, quint8 verb, quint8 code)
{
    ++option.Answers;
    FReplies += Bytes({Telnet::Iac, verb, code});
}

// The server confirms each COM-port command with its own number; the client's confirmations
// and the server's notifications (line and modem state) need nothing.
void TTelnetStream::SubnegotiationEnded()
{
    if (FRole != Role::Server || FSubTooLong || FSub.size() < 2 || quint8(FSub[0]) != Telnet::ComPortOption)
        return;
    const quint8 command = quint8(FSub[1]);
    if (command >= Telnet::ServerReplyOffset)
        return;
    if (command == Telnet::PurgeData)
        FPurgeRequested = true;
    FReplies += ComPortCommand(command + Telnet::ServerReplyOffset, FSub.mid(2));
}
