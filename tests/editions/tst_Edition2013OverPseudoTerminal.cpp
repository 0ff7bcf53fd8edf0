// Korvex2013 against the simulated module of its time (Connect frames do not choose the
// module, only Select frames do) behind a real pseudo-terminal reached as COM42: a user
// connects to "Main", then to "Main.Slave #3" and writes an image there, all through the real
// widgets; and a data write that the module does not keep is caught by the read-back. Only the
// file dialogs are scripted.

#include "devicelink/Loader.h"
#include "editions/Korvex2013/ComPortProgrammator2013.h"
#include "editions/Korvex2013/Edition2013.h"
#include "loading/Loading.h"
#include "platform/serial/CommPortDriver.h"
#include "platform/files/FileIo.h"
#include "platform/files/NumberText.h"
#include "shell/Application.h"
#include "shell/Main.h"
#include "shell/MainViewPresenter.h"
#include "shell/ModelU.h"
#include "tests/support/ModuleOverPseudoTerminal.h"
#include "tests/support/SettingsFile.h"
#include "devicelink/ApplicationImage.h"
#include "simulator/SimulatedTraffic.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

class Edition2013OverPseudoTerminalTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void connectToMainThenWriteToSlaveThree();
    void forgottenDataWriteIsAWriteError();
};

void Edition2013OverPseudoTerminalTest::connectToMainThenWriteToSlaveThree()
{
    TModuleOverPseudoTerminal line;
    TSimulatedModule &module = line.module;
    module.SetConnectSelectsModule(false);   // as korvex-sim --com 42 --select-frames-only
    QVERIFY2(line.start(), qPrintable(line.failure));
    ReplaceFileContent(line.folder.filePath("Config.qzmxml"), configFile(41));   // COM42
    const TApplicationImage image = BuildApplicationImage(SampleBody(230), 0x0100);
    line.chooseImage(image);

    TKorvexProgram program(Edition2013());
    TdlgMain &window = program.MainWindow();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    TdlgLoading *load = window.Presenter().LoadingView();
    TCommPortDriver &port = *ModelDM->Programmator->PortDriver;

    // "Main": one Connect frame, after the pause, on the port that Connect opened; then what
    // the module holds is read.
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(load->btnConnect, Qt::LeftButton);
    QVERIFY(clock.elapsed() >= 1500);
    QVERIFY(ModelDM->Loader->IsConnected());
    QVERIFY(port.Connected());
    QCOMPARE(port.PortName(), QStringLiteral("COM42"));
    QCOMPARE(load->lbStatus->text(), QStringLiteral("Connected to Main on COM42: it holds an empty application"));
    std::vector<TReceivedFrame> frames = module.Frames();
    QCOMPARE(FrameCodes(frames), QByteArray("CP"));
    QCOMPARE(frames.at(0).Data, CountingConnectData());
    QVERIFY(load->btnDisconnect->isEnabled());
    QVERIFY(!load->cbMCU->isEnabled());

    QTest::mouseClick(load->btnDisconnect, Qt::LeftButton);
    QVERIFY(!ModelDM->Loader->IsConnected());
    QVERIFY(!port.Connected());
    QVERIFY(load->btnConnect->isEnabled());
    QCOMPARE(FrameCodes(module.Frames()), QByteArray("CPQ"));

    // "Main.Slave #3": Connect, Select carrying 3, Connect; the image then lands in module 3.
    module.ClearFrames();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(load->cbMCU, Qt::Key_Down);
    QCOMPARE(load->cbMCU->currentText(), QStringLiteral("Main.Slave #3"));
    QTest::mouseClick(load->btnConnect, Qt::LeftButton);
    QVERIFY(ModelDM->Loader->IsConnected());
    frames = module.Frames();
    QCOMPARE(FrameCodes(frames), QByteArray("CICP"));
    QCOMPARE(frames.at(1).Data, QByteArray(1, char(3)));
    QCOMPARE(frames.at(2).Data, CountingConnectData());

    QTest::mouseClick(load->btnOpenAppFile, Qt::LeftButton);
    QCOMPARE(load->edtAppFileName->text(), line.folder.filePath("app.xml"));
    QTest::mouseClick(load->btnWriteApp, Qt::LeftButton);
    QCOMPARE(line.dialogs->Messages, QStringList());   // no "Write error"
    QCOMPARE(module.Memory(3).Application, image.StoredBody);
    QVERIFY(module.Memory(0).Application.isEmpty());
    QVERIFY2(load->lbStatus->text().startsWith("app.xml written to Main.Slave #3 on COM42: every frame acknowledged and the descriptor read back, "),
             qPrintable(load->lbStatus->text()));

    QTest::mouseClick(load->btnDisconnect, Qt::LeftButton);
    QVERIFY(!port.Connected());

    // Connected again, the module says it holds the image now.
    QTest::mouseClick(load->btnConnect, Qt::LeftButton);
    const QString bodyCrc =
        HexDigits(ImageHeaderWord(ImageBytes(image.Header), 1), 4);
    QCOMPARE(load->lbStatus->text(),
             "Connected to Main.Slave #3 on COM42: it holds an application of 230 bytes, CRC " + bodyCrc);
    QTest::mouseClick(load->btnDisconnect, Qt::LeftButton);
}

// After P (the segment's size), F and the file's first frame (50 bytes), the module keeps
// nothing: the read-back finds byte 50 of the segment as it was. The file is SampleBody(120),
// byte i = i * 11 + 5 (mod 256), so byte 50 is 2B; module 0's segment holds byte i = i (32).
void Edition2013OverPseudoTerminalTest::forgottenDataWriteIsAWriteError()
{
    TModuleOverPseudoTerminal line;
    line.module.SetConnectSelectsModule(false);
    QVERIFY2(line.start(), qPrintable(line.failure));
    ReplaceFileContent(line.folder.filePath("Config.qzmxml"), configFile(41));   // COM42
    ReplaceFileContent(line.folder.filePath("in.bin"), SampleBody(120));
    line.dialogs->FileNames << line.folder.filePath("in.bin");

    TKorvexProgram program(Edition2013());
    TdlgMain &window = program.MainWindow();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    TdlgLoading *load = window.Presenter().LoadingView();
    QTest::mouseClick(load->btnConnect, Qt::LeftButton);
    QTest::mouseClick(load->btnOpenDataFile, Qt::LeftButton);
    line.module.SetFaults({.ForgetWritesFrom = line.module.FrameCount() + 3});
    QTest::mouseClick(load->btnWriteData, Qt::LeftButton);

    const QString difference = QStringLiteral("Verify: data byte 50 reads 32, written 2B");
    const QString consequence =
        QStringLiteral("The data segment of Main does not hold what was written and must be written again.");
    QCOMPARE(line.dialogs->Messages, QStringList{"Write error | " + difference + ". " + consequence});
    QCOMPARE(load->lbStatus->text(), "Write error: " + consequence + " " + difference);
    QCOMPARE(FrameCodes(line.module.Frames()).right(7), QByteArray("PPFWWWD"));
    QVERIFY(ModelDM->Loader->IsConnected());
    QTest::mouseClick(load->btnDisconnect, Qt::LeftButton);
}

int main(int argc, char *argv[])
{
    TKorvexApplication application(argc, argv, QStringLiteral("Korvex2013"));
    Edition2013OverPseudoTerminalTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Edition2013OverPseudoTerminal.moc"
