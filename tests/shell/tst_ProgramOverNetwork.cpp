// The whole program against the simulated module on a line on the network: the simulator's
// listener speaks RFC 2217 on loopback, and a comN file in the port directory makes it COM42.
// A user sees the network line on the Options panel, then holds the port, connects to module
// "ID #2" and writes an application image through the real widgets, as on a local port; when
// the server goes away, the held port closes by itself. A write cut short under one name of the
// line is known under another.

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
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// The program with the simulated module behind the simulator's RFC 2217 listener on loopback,
// which the comN files in the port directory name.
struct NetworkWindow {
    TTemporaryCurrentDirectory folder;
    TInstalledDialogs dialogs;
    TSimulatedModule module;
    TPtyModuleServer server{module};
    QString address;   // rfc2217://127.0.0.1:<port>
    QString port;      // <port>
    QString ports;     // the port directory
    std::unique_ptr<TKorvexProgram> program;

    bool start()
    {
        qputenv("XDG_CONFIG_HOME", folder.filePath("config-home").toLocal8Bit());
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            return false;
        port = QString::number(probe.serverPort());
        address = "rfc2217://127.0.0.1:" + port;
        probe.close();
        server.Listen = std::get<TNetworkAddress>(ParseNetworkAddress(address));
        ports = folder.filePath("config-home/korvex/ports");
        if (!server.Start() || !QDir().mkpath(ports))
            return false;
        program = std::make_unique<TKorvexProgram>(KorvexEdition());
        window().show();
        return QTest::qWaitForWindowExposed(&window());
    }

    // The comN file that makes `line` COM<number>.
    void name(int number, const QString &line) const
    {
        ReplaceFileContent(ports + "/com" + QString::number(number), (line + "\n").toUtf8());
    }

    TdlgMain &window() const { return program->MainWindow(); }
    TMainViewPresenter &presenter() const { return window().Presenter(); }
    TdlgOptions *options() const { return presenter().OptionsView(); }
    TdlgLoading *load() const { return presenter().LoadingView(); }

    bool slideTo(const char *caption, QToolButton *arrow) const
    {
        QTest::mouseClick(arrow, Qt::LeftButton);
        return QTest::qWaitFor([&] { return window().lbFormCaption->text() == caption; }, 10000);
    }
    bool toOptions() const { return slideTo("Options", window().btnMoveToRight); }
    bool toLoad() const { return slideTo("Load", window().btnMoveToLeft); }

    // On the Load panel: holds the port and connects to module "ID #2".
    void connectToSecondModule() const
    {
        QTest::mouseClick(load()->chbHoldPort, Qt::LeftButton);
        if (load()->cbMCU->currentIndex() != 2) {
            QTest::keyClick(load()->cbMCU, Qt::Key_Down);
            QTest::keyClick(load()->cbMCU, Qt::Key_Down);
        }
        QTest::mouseClick(load()->btnConnect, Qt::LeftButton);
    }
};

} // namespace

class ProgramOverNetworkTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writeAnImageThroughTheWindow();
    void connectUnderAnotherNameSaysAWriteDidNotFinish();
};

void ProgramOverNetworkTest::writeAnImageThroughTheWindow()
{
    NetworkWindow run;
    QVERIFY2(run.start(), qPrintable(run.server.ErrorString()));
    run.name(42, run.address);
    const TApplicationImage image = BuildApplicationImage(SampleBody(300), 0x0100);
    WriteImageFile(run.folder.filePath("app.xml"), image);
    run.dialogs->FileNames << run.folder.filePath("app.xml");

    // Options: COM42 is marked as the network line, not as present, and the line under it says so.
    QVERIFY(run.toOptions());
    TdlgOptions *options = run.options();
    QTRY_COMPARE_WITH_TIMEOUT(options->cbPort->itemData(41, Qt::ToolTipRole).toString(),
                              "Not checked: network line " + run.address + ", reached when the port is opened", 10000);
    for (int i = 0; i < 41; ++i)
        QTest::keyClick(options->cbPort, Qt::Key_Down);
    QCOMPARE(options->lbPortDescription->text(),
             "COM42 is the network line " + run.address + " (from the file " + run.ports + "/com42)");

    // Load: hold the port, choose the module, connect, write.
    QVERIFY(run.toLoad());
    TdlgLoading *load = run.load();
    run.connectToSecondModule();
    QVERIFY(load->chbHoldPort->isChecked());
    QVERIFY(ModelDM->Loader->IsConnected());
    QCOMPARE(load->lbStatus->text(), QStringLiteral("Connected to ID #2 on COM42: it holds an empty application"));
    QTest::mouseClick(load->btnOpenAppFile, Qt::LeftButton);
    QTest::mouseClick(load->btnWriteApp, Qt::LeftButton);
    QCOMPARE(run.dialogs->Messages, QStringList());
    QCOMPARE(run.module.Memory(2).Application, image.StoredBody);
    QVERIFY2(load->lbStatus->text().startsWith("app.xml written to ID #2 on COM42: every frame acknowledged and the descriptor read back"),
             qPrintable(load->lbStatus->text()));
    QTest::mouseClick(load->btnDisconnect, Qt::LeftButton);
    QVERIFY(load->chbHoldPort->isChecked());

    // The serial server goes away while the port is held: the port closes by itself, as a local
    // one whose adapter was pulled out.
    run.server.Stop();
    QTRY_VERIFY_WITH_TIMEOUT(!load->chbHoldPort->isChecked(), 10000);
    QVERIFY(!ModelDM->Loader->IsPortOpened());
}

// A write cut short on COM42, the address, leaves the module incomplete on COM43, which names the
// same line as localhost: the window's Connect there says so instead of what the descriptor promises.
void ProgramOverNetworkTest::connectUnderAnotherNameSaysAWriteDidNotFinish()
{
    NetworkWindow run;
    QVERIFY2(run.start(), qPrintable(run.server.ErrorString()));
    run.name(42, run.address);
    run.name(43, "rfc2217://localhost:" + run.port);
    WriteImageFile(run.folder.filePath("app.xml"), BuildApplicationImage(SampleBody(700), 0x0100));
    run.dialogs->FileNames << run.folder.filePath("app.xml");
    QVERIFY(run.toOptions());
    for (int i = 0; i < 41; ++i)
        QTest::keyClick(run.options()->cbPort, Qt::Key_Down);
    QVERIFY(run.toLoad());
    TdlgLoading *load = run.load();
    run.connectToSecondModule();
    QVERIFY(ModelDM->Loader->IsConnected());
    QTest::mouseClick(load->btnOpenAppFile, Qt::LeftButton);
    run.module.SetFaults({.SilentFrom = run.module.FrameCount() + 7});   // after F, W, F and 4 body frames
    QTest::mouseClick(load->btnWriteApp, Qt::LeftButton);
    QCOMPARE(run.dialogs->Messages.size(), 1);
    run.module.SetFaults({});
    QTest::mouseClick(load->btnDisconnect, Qt::LeftButton);
    QTest::mouseClick(load->chbHoldPort, Qt::LeftButton);   // lets the port go
    QVERIFY(!ModelDM->Loader->IsPortOpened());

    QVERIFY(run.toOptions());
    QTest::keyClick(run.options()->cbPort, Qt::Key_Down);
    QVERIFY(run.toLoad());
    run.connectToSecondModule();
    QVERIFY(ModelDM->Loader->IsConnected());
    const QRegularExpression told("^Connected to ID #2 on COM43: its last write from this computer did not finish "
                                  "\\(app.xml, \\d+ %, \\d\\d:\\d\\d\\); write it again.$");
    QVERIFY2(told.match(load->lbStatus->text()).hasMatch(), qPrintable(load->lbStatus->text()));
}

QTEST_MAIN(ProgramOverNetworkTest)
#include "tst_ProgramOverNetwork.moc"
