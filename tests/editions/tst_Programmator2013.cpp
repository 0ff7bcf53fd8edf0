// The 2013 edition's programmer against the simulated module of its time (Connect frames do
// not choose the module, only Select frames do), in-process: what goes on the wire, when the
// port opens and closes, and what a failure leaves behind.

#include "devicelink/CPPCommands.h"
#include "devicelink/McuIndex.h"
#include "editions/Korvex2013/ComPortProgrammator2013.h"
#include "platform/files/FileIo.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/SimulatedBench.h"
#include "devicelink/ApplicationImage.h"
#include "simulator/SimulatedModule.h"
#include "simulator/SimulatedPortDriver.h"
#include "simulator/SimulatedTraffic.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

struct Bench2013 : TSimulatedBench<TComPortProgrammator2013> {
    Bench2013() { module.SetConnectSelectsModule(false); }
};

} // namespace

class Programmator2013Test : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void connectOpensTheNamedPortAndNamesNoModule();
    void disconnectClosesThePortOnlyAfterAConnect();
    void refusedConnectFrameLeavesThePortOpenForTheRetry();
    void portThatCannotOpenSendsNothing();
    void portWhoseDeviceWentAwayIsClosed();
    void selectReachesTheModuleAndTheImageLandsThere();
    void dataLargerThanTheSegmentIsRefused();
};

void Programmator2013Test::connectOpensTheNamedPortAndNamesNoModule()
{
    Bench2013 bench;
    CurrentMcuIndex.Index = 4;   // the current edition's choice must not leak into these frames
    QVERIFY(bench.programmator->Connect(3));
    CurrentMcuIndex.Index = 0;
    QCOMPARE(bench.programmator->PortDriver->PortName(), QStringLiteral("COM3"));
    QVERIFY(bench.portOpen());
    QVERIFY(bench.programmator->IsConnected());
    QCOMPARE(FrameCodes(bench.module.Frames()), QByteArray("C"));
    QCOMPARE(bench.module.Frames().at(0).Data, CountingConnectData());
    QCOMPARE(bench.module.SelectedIndex(), 0);

    QVERIFY(bench.programmator->Connect(3));   // connected: nothing sent
    QCOMPARE(bench.module.FrameCount(), 1);
}

void Programmator2013Test::disconnectClosesThePortOnlyAfterAConnect()
{
    Bench2013 bench;
    QVERIFY(bench.programmator->Disconnect());   // never connected: nothing sent, nothing opened
    QCOMPARE(bench.module.FrameCount(), 0);
    QVERIFY(!bench.portOpen());

    QVERIFY(bench.programmator->Connect(1));
    QVERIFY(bench.programmator->Disconnect());
    QCOMPARE(FrameCodes(bench.module.Frames()), QByteArray("CQ"));
    QVERIFY(!bench.portOpen());
    QVERIFY(!bench.programmator->IsConnected());

    bench.module.SetFaults({.SilentFrom = 3});   // the next Disconnect frame goes unanswered
    QVERIFY(bench.programmator->Connect(1));
    QVERIFY(bench.programmator->Disconnect());
    QVERIFY(!bench.portOpen());
    QVERIFY(!bench.programmator->LastFailure.IsFailure());
}

// The port component keeps an open port and ignores a new name meanwhile, so a port chosen
// after the refusal does not move the connection: the retry goes out on the port already open.
void Programmator2013Test::refusedConnectFrameLeavesThePortOpenForTheRetry()
{
    Bench2013 bench;
    bench.module.SetFaults({.CorruptReplyTo = 0});
    QVERIFY(!bench.programmator->Connect(3));
    QVERIFY(bench.portOpen());
    QVERIFY(!bench.programmator->IsConnected());
    QCOMPARE(bench.programmator->LastFailure.Step, TFailureStep::ConnectFrame);
    QCOMPARE(bench.programmator->LastFailure.Cause, TFailureCause::BadCrc);

    QVERIFY(bench.programmator->Disconnect());   // not connected: the port stays open
    QVERIFY(bench.portOpen());
    QCOMPARE(bench.module.FrameCount(), 1);

    QVERIFY(bench.programmator->Connect(7));
    QCOMPARE(bench.programmator->PortDriver->PortName(), QStringLiteral("COM3"));
    QCOMPARE(FrameCodes(bench.module.Frames()), QByteArray("CC"));
    QVERIFY(bench.programmator->IsConnected());
    QVERIFY(!bench.programmator->LastFailure.IsFailure());
}

void Programmator2013Test::portThatCannotOpenSendsNothing()
{
    Bench2013 bench;
    bench.port->OpenFailure = TPortError::Busy;
    bench.port->OpenFailureText = QStringLiteral("COM4 (/dev/ttyS3) is busy: another program holds it");
    QVERIFY(!bench.programmator->Connect(4));
    QVERIFY(!bench.programmator->SelectMcuIndex(4, 2));
    QVERIFY(!bench.portOpen());
    QCOMPARE(bench.module.FrameCount(), 0);
    const TDeviceFailure &failure = bench.programmator->LastFailure;
    QCOMPARE(failure.Step, TFailureStep::OpenPort);
    QCOMPARE(failure.Cause, TFailureCause::PortBusy);
    QCOMPARE(failure.Text, bench.port->OpenFailureText);
}

void Programmator2013Test::portWhoseDeviceWentAwayIsClosed()
{
    Bench2013 bench;
    bench.module.SetFaults({.GoneFrom = 0});
    QVERIFY(!bench.programmator->Connect(2));
    QCOMPARE(bench.programmator->LastFailure.Cause, TFailureCause::PortGone);
    QVERIFY(!bench.portOpen());   // the next Connect opens it anew

    // Gone in the middle of a session: the connection is over and the port closed as well.
    bench.module.SetFaults({});
    QVERIFY(bench.programmator->Connect(2));
    QVERIFY(bench.portOpen());
    bench.module.SetFaults({.GoneFrom = bench.module.FrameCount()});
    QTemporaryDir dir;
    ReplaceFileContent(dir.filePath("in.bin"), QByteArray(100, 'x'));
    QVERIFY(!bench.programmator->WriteData(dir.filePath("in.bin")));
    QCOMPARE(bench.programmator->LastFailure.Cause, TFailureCause::PortGone);
    QVERIFY(!bench.programmator->IsConnected());
    QVERIFY(!bench.portOpen());
}

// The earlier edition's data write shares the check: the descriptor first, then nothing more
// for a file the segment cannot take.
void Programmator2013Test::dataLargerThanTheSegmentIsRefused()
{
    Bench2013 bench;
    QVERIFY(bench.programmator->Connect(2));
    QTemporaryDir dir;
    ReplaceFileContent(dir.filePath("big.bin"), QByteArray(4000, 'x'));
    QVERIFY(!bench.programmator->WriteData(dir.filePath("big.bin")));
    QCOMPARE(FrameCodes(bench.module.Frames()), QByteArray("CP"));
    QCOMPARE(bench.programmator->LastFailure.Cause, TFailureCause::FileTooLarge);
    QVERIFY(bench.programmator->IsConnected());
}

void Programmator2013Test::selectReachesTheModuleAndTheImageLandsThere()
{
    Bench2013 bench;
    QVERIFY(bench.programmator->SelectMcuIndex(5, 3));
    QCOMPARE(bench.programmator->PortDriver->PortName(), QStringLiteral("COM5"));
    const std::vector<TReceivedFrame> frames = bench.module.Frames();
    QCOMPARE(FrameCodes(frames), QByteArray("CIC"));
    QCOMPARE(frames.at(1).Data, QByteArray(1, char(3)));
    QCOMPARE(frames.at(2).Data, CountingConnectData());
    QCOMPARE(bench.module.SelectedIndex(), 3);

    QTemporaryDir dir;
    QByteArray body(120, Qt::Uninitialized);
    for (int i = 0; i < body.size(); ++i)
        body[i] = char(i * 5 + 1);
    const TApplicationImage image = BuildApplicationImage(body, 0x0100);
    WriteImageFile(dir.filePath("app.xml"), image);
    QVERIFY(bench.programmator->WriteApplication(dir.filePath("app.xml")));
    QCOMPARE(bench.module.Memory(3).Application, image.StoredBody);
    QVERIFY(bench.module.Memory(0).Application.isEmpty());
}

QTEST_GUILESS_MAIN(Programmator2013Test)
#include "tst_Programmator2013.moc"
