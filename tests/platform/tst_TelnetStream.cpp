// Telnet with the COM-port option, against byte sequences worked out by hand from the option's
// command numbers: what the host says to open and set up a line, 0xFF escaping both ways,
// commands split across reads, IAC inside and outside subnegotiations, and a negotiation that
// never answers itself into a loop, nor a flood into a flood.

#include "platform/network/TelnetStream.h"

#include <QTest>

namespace {

QByteArray hex(const char *digits) { return QByteArray::fromHex(digits); }

// -1: not answered yet; 0: refused; 1: taken.
int answer(std::optional<bool> taken) { return taken ? int(*taken) : -1; }

} // namespace

class TelnetStreamTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // WILL BINARY, DO BINARY, WILL COM-PORT-OPTION; then each setting as IAC SB 44 command value
    // IAC SE: 19200 = 0x00004B00, 8 bits, parity 1 (none), 1 stop bit, control 1 (no flow
    // control), 8 (DTR on) and 11 (RTS on); PURGE-DATA 12 with 3 (both buffers).
    void hostOpensAndSetsUpTheLine()
    {
        TTelnetStream client(TTelnetStream::Role::Client);
        QCOMPARE(client.Opening(), hex("fffb00" "fffd00" "fffb2c"));
        QCOMPARE(TTelnetStream::LineSettings(19200), hex("fffa2c0100004b00fff0"
                                                         "fffa2c0208fff0"
                                                         "fffa2c0301fff0"
                                                         "fffa2c0401fff0"
                                                         "fffa2c0501fff0"
                                                         "fffa2c0508fff0"
                                                         "fffa2c050bfff0"));
        QCOMPARE(TTelnetStream::Purge(), hex("fffa2c0c03fff0"));
        // A rate with 0xFF in it is escaped inside the subnegotiation too: 65535 = 0x0000FFFF.
        QCOMPARE(TTelnetStream::ComPortCommand(1, hex("0000ffff")), hex("fffa2c010000ffffffff" "fff0"));
    }

    void dataIsEscapedAndUnescaped_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("wire");
        QTest::newRow("no 0xFF") << hex("55aa00") << hex("55aa00");
        QTest::newRow("one 0xFF") << hex("ff") << hex("ffff");
        QTest::newRow("a pair") << hex("00ffff00") << hex("00ffffffff00");
        QTest::newRow("a body of them") << QByteArray(50, char(0xFF)) << QByteArray(100, char(0xFF));
    }

    void dataIsEscapedAndUnescaped()
    {
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, wire);
        QCOMPARE(TTelnetStream::Escape(data), wire);
        TTelnetStream server(TTelnetStream::Role::Server);
        QCOMPARE(server.Take(wire), data);
        // Split after every byte: an escape or a command cut in two by the connection still reads.
        TTelnetStream bytewise(TTelnetStream::Role::Client);
        QByteArray taken;
        for (char byte : wire)
            taken += bytewise.Take(QByteArray(1, byte));
        QCOMPARE(taken, data);
    }

    // What a serial server puts between the module's bytes: its answers to the opening, the
    // confirmation of a setting (SET-BAUDRATE + 100), a line-state notification (106) holding an
    // escaped 0xFF, a NOP (F1) and a Go-Ahead (F9). Only the module's bytes come out.
    void serverWordsNeverReachTheData()
    {
        TTelnetStream client(TTelnetStream::Role::Client);
        client.Opening();
        QCOMPARE(client.ComPortAccepted(), std::nullopt);
        const QByteArray wire = hex("fffd00" "fffb00" "4b" "fffd2c" "fffa2c6500004b00fff0" "56"
                                    "fffa2c6aff" "ff" "fff0" "fff1" "ffff" "fff9" "58");
        QByteArray data = client.Take(wire.left(13));   // cut inside the confirmation
        data += client.Take(wire.mid(13));
        QCOMPARE(data, hex("4b56ff58"));
        QCOMPARE(client.ComPortAccepted(), std::optional<bool>(true));
        QCOMPARE(client.TakeReplies(), QByteArray());   // every answer was to its own request
    }

    // Each case fed whole and byte by byte: the data and the replies come out alike.
    void commandsAndSubnegotiations_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("replies");
        // IAC WILL 00 inside SB 44 01 is dropped, and 00 'A' 'B' stay in the subnegotiation.
        QTest::newRow("IAC WILL inside, never ended") << false << hex("fffa2c01" "fffb00" "4142") << QByteArray() << QByteArray();
        QTest::newRow("IAC WILL inside, then ended") << false << hex("fffa2c01" "fffb00" "4142" "fff0" "43") << hex("43")
                                                     << QByteArray();
        // The server's confirmation (SET-BAUDRATE + 100 = 0x65) shows what the subnegotiation held.
        QTest::newRow("IAC WILL inside, as the server sees it")
            << true << hex("fffa2c01" "fffb00" "4142" "fff0") << QByteArray() << hex("fffa2c65" "004142" "fff0");
        QTest::newRow("IAC IAC inside is one 0xFF of it")
            << true << hex("fffa2c01" "0000ffff4b" "fff0") << QByteArray() << hex("fffa2c65" "0000ffff4b" "fff0");
        QTest::newRow("IAC NOP inside is dropped")
            << true << hex("fffa2c01" "00" "fff1" "004b00" "fff0") << QByteArray() << hex("fffa2c65" "00004b00" "fff0");
        // SET-CONTROL 5 with 01, an IAC SB between: confirmed as 105 = 0x69 with 01.
        QTest::newRow("IAC SB inside is dropped") << true << hex("fffa2c05" "fffa" "01" "fff0") << QByteArray()
                                                  << hex("fffa2c69" "01" "fff0");
        QTest::newRow("an over-long subnegotiation is dropped whole")
            << true << hex("fffa2c01") + QByteArray(1000, '\0') + hex("fff0" "5a") << hex("5a") << QByteArray();
        QTest::newRow("a subnegotiation of another option is not answered")
            << true << hex("fffa1801fff0" "41") << hex("41") << QByteArray();
        // SE, NOP, Data Mark and Go-Ahead outside a subnegotiation carry nothing.
        QTest::newRow("commands outside") << false << hex("41" "fff0" "fff1" "fff2" "fff9" "42") << hex("4142") << QByteArray();
        QTest::newRow("negotiation between data bytes") << false << hex("41" "fffb01" "42") << hex("4142") << hex("fffe01");
    }

    void commandsAndSubnegotiations()
    {
        QFETCH(bool, server);
        QFETCH(QByteArray, wire);
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, replies);
        const TTelnetStream::Role role = server ? TTelnetStream::Role::Server : TTelnetStream::Role::Client;
        TTelnetStream whole(role);
        QCOMPARE(whole.Take(wire), data);
        QCOMPARE(whole.TakeReplies(), replies);
        TTelnetStream bytewise(role);
        QByteArray taken, answered;
        for (char byte : wire) {
            taken += bytewise.Take(QByteArray(1, byte));
            answered += bytewise.TakeReplies();
        }
        QCOMPARE(taken, data);
        QCOMPARE(answered, replies);
    }

    void negotiationAnswersOnlyChanges()
    {
        TTelnetStream client(TTelnetStream::Role::Client);
        client.Opening();
        // ser2net's own first words: WILL ECHO (1) and DO LINEMODE (34) are declined, WILL
        // SUPPRESS-GO-AHEAD taken; asked again, nothing more is said.
        client.Take(hex("fffb01" "fffd22" "fffb03"));
        QCOMPARE(client.TakeReplies(), hex("fffe01" "fffc22" "fffd03"));
        // DO BINARY answers the host's own WILL: agreed, not answered; repeats change nothing.
        client.Take(hex("fffb03" "fffd00" "fffd00" "fffb01" "fffd22"));
        QCOMPARE(client.TakeReplies(), QByteArray());
        // Taking back what was agreed is acknowledged once.
        client.Take(hex("fffe00" "fffe00"));
        QCOMPARE(client.TakeReplies(), hex("fffc00"));
    }

    // The same words 100,000 times over: a refusal is said once, and an option taken back and
    // offered again and again gets four answers (WONT, WILL, WONT, WILL), then none.
    void floodsGetBoundedReplies_data()
    {
        QTest::addColumn<QByteArray>("words");
        QTest::addColumn<QByteArray>("replies");
        QTest::newRow("DO 5") << hex("fffd05") << hex("fffc05");
        QTest::newRow("WILL ECHO") << hex("fffb01") << hex("fffe01");
        QTest::newRow("DONT and DO BINARY") << hex("fffe00" "fffd00") << hex("fffc00" "fffb00" "fffc00" "fffb00");
    }

    void floodsGetBoundedReplies()
    {
        QFETCH(QByteArray, words);
        QFETCH(QByteArray, replies);
        TTelnetStream client(TTelnetStream::Role::Client);
        client.Opening();
        client.Take(hex("fffd00" "fffb00" "fffd2c"));
        QCOMPARE(client.TakeReplies(), QByteArray());
        QCOMPARE(client.Take(words.repeated(100000)), QByteArray());
        QCOMPARE(client.TakeReplies(), replies);
    }

    // What the server makes of each of the host's three requests: -1 not answered, 0 refused, 1 taken.
    void answersToTheOpeningAreSeen_data()
    {
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<int>("comPort");
        QTest::addColumn<int>("binarySent");
        QTest::addColumn<int>("binaryReceived");
        QTest::newRow("nothing yet") << QByteArray() << -1 << -1 << -1;
        QTest::newRow("all taken") << hex("fffd00" "fffb00" "fffd2c") << 1 << 1 << 1;
        QTest::newRow("COM-port option refused") << hex("fffe2c") << 0 << -1 << -1;
        QTest::newRow("binary refused for the host's bytes") << hex("fffe00" "fffb00" "fffd2c") << 1 << 0 << 1;
        QTest::newRow("binary refused for the server's bytes") << hex("fffd00" "fffc00" "fffd2c") << 1 << 1 << 0;
    }

    void answersToTheOpeningAreSeen()
    {
        QFETCH(QByteArray, wire);
        TTelnetStream client(TTelnetStream::Role::Client);
        client.Opening();
        client.Take(wire);
        QTEST(answer(client.ComPortAccepted()), "comPort");
        QTEST(answer(client.BinarySent()), "binarySent");
        QTEST(answer(client.BinaryReceived()), "binaryReceived");
        QCOMPARE(client.TakeReplies(), QByteArray());   // a refused request is not answered
    }

    // Both ends open at once (the simulator's listener speaks first, as ser2net does): each takes
    // the other's opening as the answers to its own requests, and neither owes a word more.
    void bothEndsOpeningAtOnceAgreeInSilence()
    {
        TTelnetStream client(TTelnetStream::Role::Client), server(TTelnetStream::Role::Server);
        const QByteArray fromServer = server.Opening();
        QCOMPARE(fromServer, hex("fffb00" "fffd00" "fffd2c"));
        const QByteArray fromClient = client.Opening();
        QCOMPARE(client.Take(fromServer), QByteArray());
        QCOMPARE(server.Take(fromClient), QByteArray());
        QCOMPARE(client.TakeReplies(), QByteArray());
        QCOMPARE(server.TakeReplies(), QByteArray());
        QCOMPARE(client.ComPortAccepted(), std::optional<bool>(true));
        QCOMPARE(client.BinarySent(), std::optional<bool>(true));
        QCOMPARE(client.BinaryReceived(), std::optional<bool>(true));
    }

    // The listening end takes the COM-port option and confirms each command, purge included.
    void serverConfirmsTheHostsCommands()
    {
        TTelnetStream server(TTelnetStream::Role::Server);
        QCOMPARE(server.Take(hex("fffb00" "fffd00" "fffb2c") + TTelnetStream::Purge()), QByteArray());
        QCOMPARE(server.TakeReplies(), hex("fffd00" "fffb00" "fffd2c" "fffa2c7003fff0"));
        QVERIFY(server.TakePurgeRequest());
        QVERIFY(!server.TakePurgeRequest());
    }
};

QTEST_GUILESS_MAIN(TelnetStreamTest)
#include "tst_TelnetStream.moc"
