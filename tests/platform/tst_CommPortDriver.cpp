// The serial port component on a real device: a pseudo-terminal with the simulated module
// behind it. Replies that trickle, stop short or bring junk, failed opens, and the trace.

#include "devicelink/CPPCommands.h"
#include "devicelink/Crc16.h"
#include "platform/serial/ComPortClaim.h"
#include "platform/serial/ComPortNames.h"
#include "platform/serial/CommPortDriver.h"
#include "tests/support/SessionTerminal.h"
#include "simulator/PtyModuleServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Direction = TCommPortDriver::Direction;
using TTraceLog = QList<QPair<Direction, QByteArray>>;

constexpr int ProgrammerInputTimeout = 1000;
// Far above any scheduling delay on a busy machine, and still a clear sign of a hang.
constexpr int TimeoutSlack = 3000;

const QByteArray DisconnectFrame = QByteArray::fromHex("005157DB");

struct TPtyLine {
    TSimulatedModule Module;
    TPtyModuleServer Server{Module};
    TCommPortDriver Port;
    TTraceLog Trace;

    TPtyLine()
    {
        Port.SetInputTimeout(ProgrammerInputTimeout);
        Port.OnTrace = [this](Direction direction, const QByteArray &bytes) { Trace.append({direction, bytes}); };
    }

    bool Open()
    {
        if (!Server.Start())
            return false;
        Port.SetPortName(Server.DevicePath());
        return Port.Connect();
    }
};

} // namespace

Q_DECLARE_METATYPE(TFaultPlan)
Q_DECLARE_METATYPE(TFailureCause)

class CommPortDriverTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", FConfigHome.path().toLocal8Bit());
    }

    void exchangeThroughComName()
    {
        TPtyLine line;
        QVERIFY(line.Server.Start());
        TComPortClaim claim;
        QVERIFY2(claim.Claim(7, line.Server.DevicePath()), qPrintable(claim.ErrorString()));
        line.Port.SetPortName(R"(\\.\COM7)");
        QVERIFY2(line.Port.Connect(), qPrintable(line.Port.ErrorString()));
        QVERIFY(line.Port.ErrorString().isEmpty());

        TCPPCommandDisconnect disconnect(&line.Port);
        QVERIFY(disconnect.Execute());
        const auto frames = line.Module.Frames();
        QCOMPARE(frames.size(), size_t(1));
        QCOMPARE(frames[0].Raw, DisconnectFrame);
    }

    // Each gap is well under the time-out, the whole reply takes more than twice the time-out:
    // the silence clock must restart after every byte.
    void trickledReplyIsReadWhole()
    {
        TPtyLine line;
        QVERIFY(line.Open());
        line.Module.SetMemory(0, {.Descriptor = {0x1234, 0x0010, 0x0200, 0xABCD}});
        line.Module.SetFaults({.TrickleGap = std::chrono::milliseconds(250)});
        TCPPCommandReadPSEG read(&line.Port);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(read.Execute());
        QVERIFY(clock.elapsed() > 2 * ProgrammerInputTimeout);
        QCOMPARE(read.Info, (std::array<quint16, 4>{0x1234, 0x0010, 0x0200, 0xABCD}));
    }

    // A reply of 4 bytes (2 and the CRC); the exchange records how much of it came.
    void incompleteReplyFailsAfterTimeout_data()
    {
        QTest::addColumn<TFaultPlan>("faults");
        QTest::addColumn<TFailureCause>("cause");
        QTest::addColumn<int>("received");
        QTest::newRow("one byte short") << TFaultPlan{.ShortReplyTo = 0} << TFailureCause::ShortReply << 3;
        QTest::newRow("no reply") << TFaultPlan{.SilentFrom = 0} << TFailureCause::NoReply << 0;
        QTest::newRow("trickle past the time-out")
            << TFaultPlan{.TrickleGap = std::chrono::milliseconds(ProgrammerInputTimeout + 500)}
            << TFailureCause::ShortReply << 1;
    }

    void incompleteReplyFailsAfterTimeout()
    {
        QFETCH(TFaultPlan, faults);
        QFETCH(TFailureCause, cause);
        QFETCH(int, received);
        TPtyLine line;
        QVERIFY(line.Open());
        line.Module.SetFaults(faults);
        TCPPCommandDisconnect disconnect(&line.Port);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!disconnect.Execute());
        const qint64 elapsed = clock.elapsed();
        QVERIFY2(elapsed >= ProgrammerInputTimeout, qPrintable(QString::number(elapsed)));
        QVERIFY2(elapsed < ProgrammerInputTimeout + TimeoutSlack, qPrintable(QString::number(elapsed)));
        QCOMPARE(disconnect.ExchangeFailure.Cause, cause);
        QCOMPARE(disconnect.ExchangeFailure.ReplyExpected, 4);
        QCOMPARE(disconnect.ExchangeFailure.ReplyReceived, received);
        QCOMPARE(line.Port.Error(), TPortError::None);   // the line worked; the module fell short
    }

    void corruptedReplyFails()
    {
        TPtyLine line;
        QVERIFY(line.Open());
        line.Module.SetFaults({.CorruptReplyTo = 0, .CorruptedByte = 2});
        TCPPCommandDisconnect disconnect(&line.Port);
        QVERIFY(!disconnect.Execute());
        QCOMPARE(disconnect.ExchangeFailure.Cause, TFailureCause::BadCrc);
        QCOMPARE(disconnect.ExchangeFailure.ReplyReceived, 4);
        QVERIFY(disconnect.Execute());
        QCOMPARE(disconnect.ExchangeFailure.Cause, TFailureCause::None);
    }

    // An adapter pulled out: the terminal hangs up, and every exchange from then on fails as a
    // port gone.
    void cutLineFailsAsGone()
    {
        TPtyLine line;
        QVERIFY(line.Open());
        line.Module.SetFaults({.GoneFrom = 1});
        TCPPCommandDisconnect disconnect(&line.Port);
        QVERIFY(disconnect.Execute());
        for (int attempt = 0; attempt < 2; ++attempt) {
            QVERIFY(!disconnect.Execute());
            QCOMPARE(disconnect.ExchangeFailure.Cause, TFailureCause::PortGone);
            QCOMPARE(line.Port.Error(), TPortError::Gone);
        }
        line.Port.Disconnect();
        QVERIFY(!disconnect.Execute());
        QCOMPARE(disconnect.ExchangeFailure.Cause, TFailureCause::PortNotOpen);
    }

    // The junk arrives with the reply; the next frame's reply must still be read clean, also
    // when the port was closed and opened again in between.
    void junkAfterReplyIsDropped()
    {
        TPtyLine line;
        QVERIFY(line.Open());
        line.Module.SetFaults({.JunkAfterReplyTo = 0});
        TCPPCommandDisconnect disconnect(&line.Port);
        QVERIFY(disconnect.Execute());
        QVERIFY(disconnect.Execute());
        QCOMPARE(line.Trace[1].second, WithCrc16("OK"));
        QCOMPARE(line.Trace[3].second, WithCrc16("OK"));

        line.Module.SetFaults({.JunkAfterReplyTo = 2});
        QVERIFY(disconnect.Execute());
        line.Port.Disconnect();
        QVERIFY(line.Port.Connect());
        QVERIFY(disconnect.Execute());
        QCOMPARE(line.Module.Frames().size(), size_t(4));
    }

    // Junk that keeps trickling in after a reply is drained until the line is quiet; a line
    // that never falls quiet holds the discard no longer than one silence time-out.
    void discardInputWaitsForQuiet_data()
    {
        QTest::addColumn<int>("junkBytes");
        QTest::addColumn<bool>("nextReplyClean");
        QTest::newRow("junk that ends") << 5 << true;
        QTest::newRow("junk without end") << 2000 << false;
    }

    void discardInputWaitsForQuiet()
    {
        QFETCH(int, junkBytes);
        QFETCH(bool, nextReplyClean);
        TPtyLine line;
        QVERIFY(line.Open());
        line.Module.SetFaults({.JunkAfterReplyTo = 0, .Junk = QByteArray(junkBytes, '\x55'),
                               .TrickleGap = std::chrono::milliseconds(5)});
        TCPPCommandDisconnect disconnect(&line.Port);
        QVERIFY(disconnect.Execute());
        QElapsedTimer clock;
        clock.start();
        line.Port.DiscardInput();
        QVERIFY2(clock.elapsed() < ProgrammerInputTimeout + TimeoutSlack, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(line.Port.Error(), TPortError::None);
        if (nextReplyClean) {
            QVERIFY(disconnect.Execute());
            QCOMPARE(line.Trace.last().second, WithCrc16("OK"));
        }
    }

    // The first read pulls the whole reply off the device; the second must find the rest there
    // instead of waiting for bytes that will never come again.
    void replyReadInTwoParts()
    {
        TPtyLine line;
        QVERIFY(line.Open());
        for (char byte : DisconnectFrame)
            QVERIFY(line.Port.SendByte(quint8(byte)));
        quint8 reply[4] = {};
        QCOMPARE(line.Port.ReadBytes(reply, 2), 2);
        QCOMPARE(line.Port.ReadBytes(reply + 2, 2), 2);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(reply), 4), WithCrc16("OK"));
    }

    void traceShowsFramesAndReads()
    {
        TPtyLine line;
        QVERIFY(line.Open());
        line.Port.SetInputTimeout(100);
        TCPPCommandDisconnect disconnect(&line.Port);
        QVERIFY(disconnect.Execute());
        line.Module.SetFaults({.ShortReplyTo = 1});
        QVERIFY(!disconnect.Execute());
        const TTraceLog expected{{Direction::Sent, DisconnectFrame},
                                 {Direction::Received, WithCrc16("OK")},
                                 {Direction::Sent, DisconnectFrame},
                                 {Direction::Received, WithCrc16("OK").left(3)}};
        QCOMPARE(line.Trace, expected);
    }

    void largestDataSegment()
    {
        TPtyLine line;
        QVERIFY(line.Open());
        const QByteArray content = TSimulatedModule::DefaultDataSegment(1, 65535);
        line.Module.SetDataSegment(0, content);
        TCPPCommandReadDSEG read(&line.Port);
        read.SetSize(65535);
        QVERIFY(read.Execute());
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(read.Buffer.data()) + 2, 65535), content);
    }

    void openFailuresSayWhy()
    {
        TCommPortDriver missing;
        missing.SetPortName("/dev/korvex-no-such-device%1%2");   // "%1" and "%2" told as they stand
        QVERIFY(!missing.Connect());
        QVERIFY(!missing.Connected());
        QCOMPARE(missing.Error(), TPortError::Missing);
        QVERIFY2(missing.ErrorString().contains("/dev/korvex-no-such-device%1%2"), qPrintable(missing.ErrorString()));

        TCommPortDriver unmapped;
        unmapped.SetPortName(R"(\\.\COM97)");
        QVERIFY(!unmapped.Connect());
        QCOMPARE(unmapped.Error(), TPortError::Missing);
        QVERIFY2(unmapped.ErrorString().startsWith("COM97 stands for no device"), qPrintable(unmapped.ErrorString()));

        // Through the same name as the holder, or straight: the device is locked under one name.
        TPtyLine line;
        QVERIFY(line.Server.Start());
        TComPortClaim claim;
        QVERIFY(claim.Claim(8, line.Server.DevicePath()));
        line.Port.SetPortName("COM8");
        QVERIFY(line.Port.Connect());
        for (const QString &name : {QStringLiteral("com8"), line.Server.DevicePath()}) {
            TCommPortDriver second;
            second.SetPortName(name);
            QVERIFY(!second.Connect());
            QCOMPARE(second.Error(), TPortError::Busy);
            QVERIFY2(second.ErrorString().contains(line.Server.DevicePath() + " is busy")
                         || second.ErrorString().contains(line.Server.DevicePath() + ", linked as com8) is busy"),
                     qPrintable(second.ErrorString()));
        }
        TCPPCommandDisconnect disconnect(&line.Port);
        QVERIFY(disconnect.Execute());
        line.Port.Disconnect();

        // The simulator has gone and its terminal serves a shell now.
        claim.Release();
        TSessionTerminal shell;
        QVERIFY(shell.Start());
        QVERIFY(QFile::link(shell.DevicePath(), ComPortDirectory() + "/com8"));
        line.Port.SetPortName("COM8");
        QVERIFY(!line.Port.Connect());
        QCOMPARE(line.Port.Error(), TPortError::Missing);
        QVERIFY2(line.Port.ErrorString().contains("has as its terminal"), qPrintable(line.Port.ErrorString()));
    }

    void connectWhileOpenKeepsThePort()
    {
        TPtyLine line;
        QVERIFY(line.Open());
        const QString device = line.Port.PortName();
        line.Port.SetPortName("COM97");
        QCOMPARE(line.Port.PortName(), device);
        QVERIFY(line.Port.Connect());
        TCPPCommandDisconnect disconnect(&line.Port);
        QVERIFY(disconnect.Execute());

        line.Port.Disconnect();
        QVERIFY(!line.Port.Connected());
        line.Port.SetPortName("COM97");
        QCOMPARE(line.Port.PortName(), QString("COM97"));
    }

    void closedPortDoesNothing()
    {
        TCommPortDriver port;
        quint8 buffer[4];
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!port.SendByte(0x51));
        QCOMPARE(port.ReadBytes(buffer, 4), 0);
        QVERIFY(clock.elapsed() < ProgrammerInputTimeout);
        port.Disconnect();
    }

private:
    QTemporaryDir FConfigHome;
};

QTEST_GUILESS_MAIN(CommPortDriverTest)
#include "tst_CommPortDriver.moc"
