// The whole program against the simulated module on a line on the network: the simulator's
// listener speaks RFC 2217 on loopback, and a comN file in the port directory makes it COM42.
// A user sees the network line on the Options panel, then holds the port, connects to module
// "ID #2" and writes an application image through the real widgets, as on a local port; when
// the server goes away, the held port closes by itself.

#include "devicelink/ApplicationImage.h"
#include "devicelink/Loader.h"
#include "editions/Korvex/KorvexEdition.h"
#include "loading/Loading.h"
#include "platform/files/FileIo.h"
#include "shell/Application.h"
#include "shell/Main.h"
#include "shell/MainViewPresenter.h"
#include "shell/ModelU.h"
#include "shell/OptionsU.h"
#include "simulator/PtyModuleServer.h"
#include "simulator/SimulatedTraffic.h"
#include "storage/ConfigurationU.h"
#include "tests/support/CurrentDirectory.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/ScriptedDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QToolButton>

class ProgramOverNetworkTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writeAnImageThroughTheWindow();
};

void ProgramOverNetworkTest::writeAnImageThroughTheWindow()
{
    TTemporaryCurrentDirectory folder;
    qputenv("XDG_CONFIG_HOME", folder.filePath("config-home").toLocal8Bit());
    TInstalledDialogs dialogs;
    TSimulatedModule module;
    TPtyModuleServer server(module);
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const QString address = QStringLiteral("rfc2217://127.0.0.1:%1").arg(probe.serverPort());
    probe.close();
    server.Listen = std::get<TNetworkAddress>(ParseNetworkAddress(address));
    QVERIFY2(server.Start(), qPrintable(server.ErrorString()));
    const QString ports = folder.filePath("config-home/korvex/ports");
    QVERIFY(QDir().mkpath(ports));
    ReplaceFileContent(ports + "/com42", (address + "\n").toUtf8());
    const TApplicationImage image = BuildApplicationImage(SampleBody(300), 0x0100);
    WriteImageFile(folder.filePath("app.xml"), image);
    dialogs->FileNames << folder.filePath("app.xml");

    TKorvexProgram program(KorvexEdition());
    TdlgMain &window = program.MainWindow();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    TMainViewPresenter &presenter = window.Presenter();
    const auto waitForCaption = [&](const char *caption) {
        return QTest::qWaitFor([&] { return window.lbFormCaption->text() == caption; }, 10000);
    };

    // Options: COM42 is marked as the network line, not as present, and the line under it says so.
    QTest::mouseClick(window.btnMoveToRight, Qt::LeftButton);
    QVERIFY(waitForCaption("Options"));
    TdlgOptions *options = presenter.OptionsView();
    QTRY_COMPARE_WITH_TIMEOUT(options->cbPort->itemData(41, Qt::ToolTipRole).toString(),
                              "Not checked: network line " + address + ", reached when the port is opened", 10000);
    for (int i = 0; i < 41; ++i)
        QTest::keyClick(options->cbPort, Qt::Key_Down);
    QCOMPARE(options->lbPortDescription->text(),
             "COM42 is the network line " + address + " (from the file " + ports + "/com42)");

    // Load: hold the port, choose the module, connect, write.
    QTest::mouseClick(window.btnMoveToLeft, Qt::LeftButton);
    QVERIFY(waitForCaption("Load"));
    TdlgLoading *load = presenter.LoadingView();
    QTest::mouseClick(load->chbHoldPort, Qt::LeftButton);
    QVERIFY(load->chbHoldPort->isChecked());
    QTest::keyClick(load->cbMCU, Qt::Key_Down);
    QTest::keyClick(load->cbMCU, Qt::Key_Down);
    QTest::mouseClick(load->btnConnect, Qt::LeftButton);
    QVERIFY(ModelDM->Loader->IsConnected());
    QCOMPARE(load->lbStatus->text(), QStringLiteral("Connected to ID #2 on COM42: it holds an empty application"));
    QTest::mouseClick(load->btnOpenAppFile, Qt::LeftButton);
    QTest::mouseClick(load->btnWriteApp, Qt::LeftButton);
    QCOMPARE(dialogs->Messages, QStringList());
    QCOMPARE(module.Memory(2).Application, image.StoredBody);
    QVERIFY2(load->lbStatus->text().startsWith("app.xml written to ID #2 on COM42: every frame acknowledged and the descriptor read back"),
             qPrintable(load->lbStatus->text()));
    QTest::mouseClick(load->btnDisconnect, Qt::LeftButton);
    QVERIFY(load->chbHoldPort->isChecked());

    // The serial server goes away while the port is held: the port closes by itself, as a local
    // one whose adapter was pulled out.
    server.Stop();
    QTRY_VERIFY_WITH_TIMEOUT(!load->chbHoldPort->isChecked(), 10000);
    QVERIFY(!ModelDM->Loader->IsPortOpened());
}

QTEST_MAIN(ProgramOverNetworkTest)
#include "tst_ProgramOverNetwork.moc"
