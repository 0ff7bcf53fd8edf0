// Bytes that belong to no question are never an answer, on every kind of line: a pseudo-terminal,
// raw TCP and RFC 2217, each with the simulated module behind it. The stray bytes are put on the
// line at the one moment that matters, after the host has read a reply and before its next frame:
// from the host's own trace of that read, which runs before the read returns, and which waits
// until they are in (a pseudo-terminal holds a byte written to it at once; on a connection, the
// host's system has them once it has acknowledged them). So they are there when the frame
// leaves, every run, and a host that looks only into its own buffer reads them as the next reply.

#include "devicelink/ApplicationImage.h"
#include "devicelink/ComPortProgrammator.h"
#include "devicelink/DeviceFailure.h"
#include "devicelink/SegmentDescriptor.h"
#include "platform/files/FileIo.h"
#include "platform/serial/ComPortClaim.h"
#include "platform/serial/CommPortDriver.h"
#include "simulator/PtyModuleServer.h"
#include "simulator/SimulatedModule.h"
#include "simulator/SimulatedTraffic.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

// Whether the host's system has acknowledged everything the server's side of the established
// connections from port `serverPort` on this machine has sent: its send queue (tx_queue in
// /proc/net/tcp) is empty.
bool acknowledged(quint16 serverPort)
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QByteArray local = ':' + QByteArray::number(serverPort, 16).toUpper().rightJustified(4, '0');
    bool found = false;
    // The table has no size to read up to, so it is read whole.
    for (const QByteArray &row : table.readAll().split('\n')) {
        const QList<QByteArray> fields = row.simplified().split(' ');
        if (fields.size() < 5 || !fields[1].endsWith(local) || fields[3] != "01")
            continue;
        found = true;
        if (fields[4].split(':').value(0).toUInt(nullptr, 16) != 0)
            return false;
    }
    return found;
}

constexpr int Port = 61;
constexpr int BodyFrameSize = 50;
// Frames of a write: 0 Connect, 1 and 2 the descriptor, 3 the FlashInit of the body, then the body.
constexpr int FirstBodyFrame = 4;

// The simulated module behind a line of the kind `scheme` names ("" for a pseudo-terminal),
// reached as COM61, and the programmer that reaches it, whose driver calls `OnReply` with every
// reply it has read.
struct TLineUnderTest {
    TSimulatedModule module;
    TPtyModuleServer server{module};
    TComPortClaim claim;
    TComPortProgrammator programmator{std::make_unique<TCommPortDriver>()};
    std::function<void(const QByteArray &reply)> OnReply;

    // Puts `bytes` on the line, and returns once the host's side holds them.
    bool inject(const QByteArray &bytes)
    {
        if (!server.Inject(bytes))
            return false;
        const QDeadlineTimer deadline(5000);
        while (server.Listen && !acknowledged(server.Listen->Port) && !deadline.hasExpired())
            QThread::usleep(200);
        return !deadline.hasExpired();
    }

    QString start(const QString &scheme, const QString &portFolder)
    {
        if (!scheme.isEmpty()) {
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            server.Listen = std::get<TNetworkAddress>(
                ParseNetworkAddress(QStringLiteral("%1://127.0.0.1:%2").arg(scheme, QString::number(probe.serverPort()))));
        }
        if (!server.Start())
            return server.ErrorString();
        if (!scheme.isEmpty())
            ReplaceFileContent(portFolder + QStringLiteral("/com%1").arg(Port), server.DevicePath().toUtf8());
        else if (!claim.Claim(Port, server.DevicePath()))
            return claim.ErrorString();
        programmator.PortDriver->OnTrace = [this](TCommPortDriver::Direction direction, const QByteArray &bytes) {
            if (direction == TCommPortDriver::Direction::Received && !bytes.isEmpty() && OnReply)
                OnReply(bytes);
        };
        if (!programmator.OpenPort(Port) || !programmator.Connect(Port))
            return programmator.LastFailure.Text;
        return {};
    }
};

constexpr const char *LineKinds[] = {"", "tcp", "rfc2217"};

QString rowName(const char *scheme, const char *what)
{
    return QStringLiteral("%1: %2").arg(*scheme ? scheme : "pseudo-terminal", what);
}

} // namespace

class StaleInputTest : public QObject {
    Q_OBJECT

    QTemporaryDir FConfigHome;

    QString ports() const { return FConfigHome.filePath("korvex/ports"); }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", FConfigHome.path().toLocal8Bit());
        QVERIFY(QDir().mkpath(ports()));
    }

    void cleanup() { QFile::remove(ports() + QStringLiteral("/com%1").arg(Port)); }

    // After the reply to the first body frame: the reply once more, with the next frame lost on
    // the line; or bytes that are no reply at all. The copy must not pass for the lost frame's
    // reply (the module would lack a frame of its body while the write counts as done), and the
    // late bytes must not spoil the next reply.
    void strayBytesBeforeAFrameAreNoReply_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<bool>("replyAgain");
        for (const bool replyAgain : {true, false}) {
            const char *what = replyAgain ? "a reply twice, the next frame lost" : "late bytes after a reply";
            for (const char *scheme : LineKinds)
                QTest::newRow(qPrintable(rowName(scheme, what))) << QString(scheme) << replyAgain;
        }
    }

    void strayBytesBeforeAFrameAreNoReply()
    {
        QFETCH(QString, scheme);
        QFETCH(bool, replyAgain);
        TLineUnderTest line;
        if (replyAgain)
            line.module.SetFaults({.LostFrame = FirstBodyFrame + 1});
        const QString failure = line.start(scheme, ports());
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        bool injected = false;
        line.OnReply = [&](const QByteArray &reply) {
            if (!injected && line.module.FrameCount() == FirstBodyFrame + 1)
                injected = line.inject(replyAgain ? reply : QByteArray::fromHex("55aa00ff7e"));
        };

        const TApplicationImage image = BuildApplicationImage(SampleBody(4 * BodyFrameSize), 0x0040);
        const bool written = line.programmator.WriteApplicationImage(image, QStringLiteral("app.xml"));
        QVERIFY(injected);
        const TDeviceFailure &told = line.programmator.LastFailure;
        if (replyAgain) {
            QVERIFY2(!written, "a write with a frame lost was called done");
            QCOMPARE(told.Step, TFailureStep::BodyFrame);
            QCOMPARE(told.Frame, 2);
            QCOMPARE(told.Cause, TFailureCause::NoReply);
            // The silence is told with the serial server in question, where there is one.
            const QString advice = scheme.isEmpty() ? QStringLiteral("check the module's power and the cable")
                                                    : "check the serial server at " + line.server.DevicePath()
                                                          + ", the module's power and the cable";
            QVERIFY2(told.Text.contains(advice), qPrintable(told.Text));
            QVERIFY(told.ModuleIncomplete);
            QCOMPARE(told.BytesAcknowledged, qint64(BodyFrameSize));
            QCOMPARE(line.module.Memory(0).Application, image.StoredBody.left(BodyFrameSize));
        } else {
            QVERIFY2(written, qPrintable(told.Text));
            QCOMPARE(line.module.Memory(0).Application, image.StoredBody);
        }
        line.programmator.Disconnect();
        line.programmator.ClosePort();
    }

    // A line on which every reply comes twice: each copy is gone before the next frame leaves,
    // so the descriptor read right after the Connect is the module's, not the Connect's reply
    // once more, a whole write goes through, and the descriptor read after it is the new one.
    void everyReplyTwice_data()
    {
        QTest::addColumn<QString>("scheme");
        for (const char *scheme : LineKinds)
            QTest::newRow(qPrintable(rowName(scheme, "every reply twice"))) << QString(scheme);
    }

    void everyReplyTwice()
    {
        QFETCH(QString, scheme);
        TLineUnderTest line;
        int copies = 0;
        line.OnReply = [&](const QByteArray &reply) { copies += line.inject(reply) ? 1 : 0; };
        const QString failure = line.start(scheme, ports());
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const std::optional<TSegmentDescriptor> blank = line.programmator.ReadSegmentDescriptor();
        QVERIFY2(blank, qPrintable(line.programmator.LastFailure.Text));
        QCOMPARE(blank->Words, line.module.Memory(0).Descriptor);

        const TApplicationImage image = BuildApplicationImage(SampleBody(3 * BodyFrameSize), 0x0040);
        QVERIFY2(line.programmator.WriteApplicationImage(image, QStringLiteral("app.xml")),
                 qPrintable(line.programmator.LastFailure.Text));
        QCOMPARE(line.module.Memory(0).Application, image.StoredBody);
        const std::optional<TSegmentDescriptor> held = line.programmator.ReadSegmentDescriptor();
        QVERIFY2(held, qPrintable(line.programmator.LastFailure.Text));
        QCOMPARE(held->Words, line.module.Memory(0).Descriptor);
        QCOMPARE(*held, DescriptorOfImage(ImageBytes(image.Header)));
        QVERIFY(copies > 8);   // the Connect's reply, the write's and the read-back's
        line.programmator.Disconnect();
        line.programmator.ClosePort();
    }
};

QTEST_GUILESS_MAIN(StaleInputTest)
#include "tst_StaleInput.moc"
