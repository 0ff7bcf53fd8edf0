// The host's end of a network line against servers that misbehave on purpose, over loopback: a
// close at each stage of the set-up, binary mode refused or never answered, a flood of options
// and a flood of data before the line is set up, and a write that times out. The bytes are
// worked out by hand: the host's opening is 9 bytes (WILL BINARY, DO BINARY, WILL
// COM-PORT-OPTION), its line settings 52 (SET-BAUDRATE in 10, six more commands in 7 each).

#include "platform/network/NetworkLine.h"
#include "tests/support/HostileServer.h"

#include <QTest>

using TScript = QList<THostileServer::TStep>;
Q_DECLARE_METATYPE(TScript)

namespace {

QByteArray hex(const char *digits) { return QByteArray::fromHex(digits); }

constexpr qsizetype OpeningSize = 9, SettingsSize = 52;
// DO BINARY, WILL BINARY, DO COM-PORT-OPTION: the server takes all the host asked for.
const QByteArray TakesAll = hex("fffd00" "fffb00" "fffd2c");

TNetworkAddress loopback(bool telnet, quint16 port)
{
    return {telnet ? TNetworkProtocol::Rfc2217 : TNetworkProtocol::RawTcp, QStringLiteral("127.0.0.1"), port};
}

} // namespace

class NetworkLineTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aCloseAtEachStageOfTheSetUpIsTold_data()
    {
        QTest::addColumn<bool>("telnet");
        QTest::addColumn<TScript>("script");
        QTest::newRow("raw, at once") << false << TScript{{.HangUp = true}};
        QTest::newRow("RFC 2217, at once") << true << TScript{{.HangUp = true}};
        QTest::newRow("RFC 2217, once the opening came") << true << TScript{{.After = OpeningSize, .HangUp = true}};
        QTest::newRow("RFC 2217, binary mode taken") << true << TScript{{.After = OpeningSize, .Words = hex("fffd00fffb00"),
                                                                         .HangUp = true}};
        QTest::newRow("RFC 2217, all taken") << true << TScript{{.After = OpeningSize, .Words = TakesAll, .HangUp = true}};
        QTest::newRow("RFC 2217, once the settings came")
            << true << TScript{{.After = OpeningSize, .Words = TakesAll}, {.After = OpeningSize + SettingsSize, .HangUp = true}};
    }

    void aCloseAtEachStageOfTheSetUpIsTold()
    {
        QFETCH(bool, telnet);
        QFETCH(TScript, script);
        THostileServer server(script);
        TNetworkLine line(loopback(telnet, server.Port));
        QVERIFY(!line.Open(19200));
        QCOMPARE(line.Error(), TPortError::OpenFailed);
        QVERIFY2(line.ErrorString().startsWith("the server took the connection and closed it at once"), qPrintable(line.ErrorString()));
    }

    void binaryModeRefusedFailsTheOpen_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("said");
        QTest::newRow("DONT BINARY") << hex("fffe00" "fffb00" "fffd2c") << "the server refuses binary mode (RFC 856) for what it is sent";
        QTest::newRow("WONT BINARY") << hex("fffd00" "fffc00" "fffd2c") << "the server refuses binary mode (RFC 856) for what it sends";
        QTest::newRow("both") << hex("fffe00" "fffc00" "fffd2c") << "the server refuses binary mode (RFC 856) both ways";
        QTest::newRow("before the COM-port option") << hex("fffe00") << "the server refuses binary mode (RFC 856) for what it is sent";
        QTest::newRow("never answered") << hex("fffd2c") << "the server does not answer the request for binary mode (RFC 856)";
    }

    // The open fails without setting the line up, and names the raw address to try instead.
    void binaryModeRefusedFailsTheOpen()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, said);
        THostileServer server({{.After = OpeningSize, .Words = answer}});
        {
            TNetworkLine line(loopback(true, server.Port));
            QVERIFY(!line.Open(19200));
            QCOMPARE(line.Error(), TPortError::OpenFailed);
            QVERIFY2(line.ErrorString().startsWith(said)
                         && line.ErrorString().endsWith("use tcp://127.0.0.1:" + QString::number(server.Port)),
                     qPrintable(line.ErrorString()));
        }
        QTRY_VERIFY(server.HostGone());
        QCOMPARE(server.Received().size(), OpeningSize);
    }

    // 100,000 DO 5 (an option nobody here wants), then DO 6 as a mark: each refused once.
    void anOptionFloodGetsOneAnswer()
    {
        THostileServer server({{.After = OpeningSize, .Words = TakesAll},
                               {.Words = hex("fffd05"), .Times = 100000},
                               {.Words = hex("fffd06")}});
        TNetworkLine line(loopback(true, server.Port));
        QVERIFY2(line.Open(19200), qPrintable(line.ErrorString()));
        quint8 byte = 0;
        QTRY_VERIFY((line.Read(&byte, 1, 10), server.Received().contains(hex("fffc06"))));
        const QByteArray received = server.Received();
        QCOMPARE(received.count(hex("fffc05")), 1);
        QCOMPARE(received.size(), OpeningSize + SettingsSize + 3 + 3);
    }

    // 16 MiB of data at accept: the line keeps no more of it than Qt reads ahead and a refusal
    // quotes, whether it opens or gives up on a server that never answers.
    void aFloodBeforeTheSetUpHoldsNoMemory_data()
    {
        QTest::addColumn<bool>("telnet");
        QTest::addColumn<TScript>("script");
        QTest::addColumn<bool>("opens");
        const THostileServer::TStep flood{.Words = QByteArray(64 * 1024, 'A'), .Times = 256};
        QTest::newRow("raw") << false << TScript{flood} << true;
        QTest::newRow("RFC 2217, set up first") << true << TScript{{.After = OpeningSize, .Words = TakesAll}, flood} << true;
        QTest::newRow("RFC 2217, never answered") << true << TScript{flood} << false;
    }

    void aFloodBeforeTheSetUpHoldsNoMemory()
    {
        QFETCH(bool, telnet);
        QFETCH(TScript, script);
        QFETCH(bool, opens);
        THostileServer server(script);
        TNetworkLine line(loopback(telnet, server.Port));
        QCOMPARE(line.Open(19200), opens);
        QVERIFY2(line.BytesHeld() <= 100 * 1000, qPrintable(QString::number(line.BytesHeld())));
    }

    // The server stops taking bytes: the write gives up, and the rest of it never goes out ahead
    // of the next frame once the server reads again.
    void aWriteThatTimesOutLeavesNothingQueued()
    {
        THostileServer server({}, THostileServer::Reading::Held);
        TNetworkLine line(loopback(false, server.Port));
        QVERIFY2(line.Open(19200), qPrintable(line.ErrorString()));
        const QByteArray frame(16 * 1024 * 1024, 'x');
        QVERIFY(!line.Write(frame, 200));
        QCOMPARE(line.Error(), TPortError::Gone);
        QVERIFY2(line.ErrorString().startsWith("the server took no more bytes within 200 ms"), qPrintable(line.ErrorString()));
        server.ReleaseReading();
        QVERIFY(!line.Write("next", 2000));
        QTRY_VERIFY(server.HostGone());
        const QByteArray received = server.Received();
        QVERIFY(received.size() < frame.size());
        QVERIFY(!received.endsWith("next"));
    }
};

QTEST_GUILESS_MAIN(NetworkLineTest)
#include "tst_NetworkLine.moc"
