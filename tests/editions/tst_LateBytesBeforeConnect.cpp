// Bytes that are still coming in from before (junk after a reply, trickling on) when a session
// starts: each edition empties the line before every Connect frame, so the Connect's reply is
// read clean. The simulated module behind a real pseudo-terminal, reached as COM42, driven the
// way the window and korvex-cli drive it: through the edition's link and the loader.

#include "devicelink/DeviceFailure.h"
#include "devicelink/Loader.h"
#include "devicelink/ComPortProgrammator.h"
#include "editions/Korvex/KorvexLink.h"
#include "editions/Korvex2013/Link2013.h"
#include "platform/serial/ComPortClaim.h"
#include "simulator/PtyModuleServer.h"
#include "simulator/SimulatedTraffic.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int Port = 42;

// Connects the edition's way, with the port opened first where the session keeps it.
bool connectToModule(const TEditionLink &link, TLoader &loader, int module)
{
    if (link.SessionKeepsPort() && !loader.IsPortOpened() && !loader.OpenPort(Port))
        return false;
    return link.ConnectToModule(loader, Port, module);
}

} // namespace

class LateBytesBeforeConnectTest : public QObject {
    Q_OBJECT

    QTemporaryDir FConfigHome;

private Q_SLOTS:
    void initTestCase() { qputenv("XDG_CONFIG_HOME", FConfigHome.path().toLocal8Bit()); }

    // The junk follows the reply to frame 1 and trickles on for about 100 ms after the host has
    // read that reply, while the next Connect frame is due.
    void connectReadsACleanReply_data()
    {
        QTest::addColumn<bool>("earlierEdition");
        QTest::addColumn<int>("module");
        QTest::addColumn<QByteArray>("frames");   // of both sessions
        QTest::newRow("Korvex, after a Disconnect") << false << 0 << QByteArray("CQC");
        QTest::newRow("Korvex2013, after a Disconnect (port opened anew)") << true << 0 << QByteArray("CQC");
        QTest::newRow("Korvex2013, the Connect after a Select") << true << 3 << QByteArray("CICQCIC");
    }

    void connectReadsACleanReply()
    {
        QFETCH(bool, earlierEdition);
        QFETCH(int, module);
        QFETCH(QByteArray, frames);
        TSimulatedModule simulated;
        simulated.SetConnectSelectsModule(!earlierEdition);
        simulated.SetFaults({.JunkAfterReplyTo = 1,
                             .Junk = QByteArray(5, '\x55'),
                             .TrickleGap = std::chrono::milliseconds(20)});
        TPtyModuleServer server(simulated);
        QVERIFY2(server.Start(), qPrintable(server.ErrorString()));
        TComPortClaim claim;
        QVERIFY2(claim.Claim(Port, server.DevicePath()), qPrintable(claim.ErrorString()));

        const TEditionLink link = earlierEdition ? Korvex2013Link() : KorvexLink();
        const std::unique_ptr<TComPortProgrammator> programmator = link.CreateProgrammator();
        TLoader loader;
        loader.SetProgrammator(programmator.get());
        for (int session = 0; session < 2; ++session) {
            QVERIFY2(connectToModule(link, loader, module), qPrintable(loader.LastFailure().Text));
            QVERIFY(loader.Disconnect());
        }
        QCOMPARE(FrameCodes(simulated.Frames()).left(frames.size()), frames);
        if (link.SessionKeepsPort())
            QVERIFY(loader.ClosePort());
        loader.SetProgrammator(nullptr);
    }
};

QTEST_GUILESS_MAIN(LateBytesBeforeConnectTest)
#include "tst_LateBytesBeforeConnect.moc"
