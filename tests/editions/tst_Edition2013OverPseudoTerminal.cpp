// Korvex2013 against the simulated module of its time (Connect frames do not choose the
// module, only Select frames do) behind a real pseudo-terminal reached as COM42: a user
// connects to "Main", then to "Main.Slave #3" and writes an image there, all through the real
// widgets. Only the file dialog is scripted.

#include "devicelink/Loader.h"
#include "editions/Korvex2013/ComPortProgrammator2013.h"
#include "editions/Korvex2013/Edition2013.h"
#include "loading/Loading.h"
#include "platform/CommPortDriver.h"
#include "platform/FileIo.h"
#include "shell/Application.h"
#include "shell/Main.h"
#include "shell/MainViewPresenter.h"
#include "shell/ModelU.h"
#include "tests/support/ModuleOverPseudoTerminal.h"
#include "tests/support/SettingsFile.h"
#include "tools/korvex-mkimage/ApplicationImageWriter.h"
#include "tools/simulator/SimulatedTraffic.h"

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

    // "Main": one Connect frame, after the pause, on the port that Connect opened.
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(load->btnConnect, Qt::LeftButton);
    QVERIFY(clock.elapsed() >= 1500);
    QVERIFY(ModelDM->Loader->IsConnected());
    QVERIFY(port.Connected());
    QCOMPARE(port.PortName(), QStringLiteral("COM42"));
    std::vector<TReceivedFrame> frames = module.Frames();
    QCOMPARE(FrameCodes(frames), QByteArray("C"));
    QCOMPARE(frames.at(0).Data, CountingConnectData());
    QVERIFY(load->btnDisconnect->isEnabled());
    QVERIFY(!load->cbMCU->isEnabled());

    QTest::mouseClick(load->btnDisconnect, Qt::LeftButton);
    QVERIFY(!ModelDM->Loader->IsConnected());
    QVERIFY(!port.Connected());
    QVERIFY(load->btnConnect->isEnabled());
    QCOMPARE(FrameCodes(module.Frames()), QByteArray("CQ"));

    // "Main.Slave #3": Connect, Select carrying 3, Connect; the image then lands in module 3.
    module.ClearFrames();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(load->cbMCU, Qt::Key_Down);
    QCOMPARE(load->cbMCU->currentText(), QStringLiteral("Main.Slave #3"));
    QTest::mouseClick(load->btnConnect, Qt::LeftButton);
    QVERIFY(ModelDM->Loader->IsConnected());
    frames = module.Frames();
    QCOMPARE(FrameCodes(frames), QByteArray("CIC"));
    QCOMPARE(frames.at(1).Data, QByteArray(1, char(3)));
    QCOMPARE(frames.at(2).Data, CountingConnectData());

    QTest::mouseClick(load->btnOpenAppFile, Qt::LeftButton);
    QCOMPARE(load->edtAppFileName->text(), line.folder.filePath("app.xml"));
    QTest::mouseClick(load->btnWriteApp, Qt::LeftButton);
    QCOMPARE(line.dialogs->Messages, QStringList());   // no "Write error"
    QCOMPARE(module.Memory(3).Application, image.StoredBody);
    QVERIFY(module.Memory(0).Application.isEmpty());

    QTest::mouseClick(load->btnDisconnect, Qt::LeftButton);
    QVERIFY(!port.Connected());
}

int main(int argc, char *argv[])
{
    TKorvexApplication application(argc, argv, QStringLiteral("Korvex2013"));
    Edition2013OverPseudoTerminalTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Edition2013OverPseudoTerminal.moc"
