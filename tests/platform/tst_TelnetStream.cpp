// Telnet with the COM-port option, against byte sequences worked out by hand from the option's
// command numbers: what the host says to open and set up a line, 0xFF escaping both ways,
// commands split across reads, and a negotiation that never answers itself into a loop.

#include "platform/network/TelnetStream.h"

#include <QTest>

namespace {

QByteArray hex(const char *digits) { return QByteArray::fromHex(digits); }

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

    void negotiationAnswersOnlyChanges()
    {
        TTelnetStream client(TTelnetStream::Role::Client);
        client.Opening();
        // ser2net's own first words: WILL ECHO (1) and DO LINEMODE (34) are declined, WILL
        // SUPPRESS-GO-AHEAD taken; asked again, nothing more is said.
        client.Take(hex("fffb01" "fffd22" "fffb03"));
        QCOMPARE(client.TakeReplies(), hex("fffe01" "fffc22" "fffd03"));
        // DO BINARY answers the host's own WILL: agreed, not answered; repeats change nothing.
        client.Take(hex("fffb03" "fffd00" "fffd00"));
        QCOMPARE(client.TakeReplies(), QByteArray());
        // Taking back what was agreed is acknowledged once.
        client.Take(hex("fffe00" "fffe00"));
        QCOMPARE(client.TakeReplies(), hex("fffc00"));
    }

    void refusalOfTheComPortOptionIsSeen()
    {
        TTelnetStream client(TTelnetStream::Role::Client);
        client.Opening();
        client.Take(hex("fffe2c"));
        QCOMPARE(client.ComPortAccepted(), std::optional<bool>(false));
        QCOMPARE(client.TakeReplies(), QByteArray());   // a refused request is not answered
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
