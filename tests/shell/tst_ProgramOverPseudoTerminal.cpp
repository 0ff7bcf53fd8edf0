// The whole program against the simulated module behind a real pseudo-terminal, reached as
// COM42 through a link in the port directory, claimed or made by hand: a user picks the port, holds it, connects to module
// "ID #2" and writes an application image, all through the real widgets. Only the file dialog
// is scripted.

#include "Application.h"
#include "ApplicationImageWriter.h"
#include "ComPortClaim.h"
#include "FileIo.h"
#include "KorvexEdition.h"
#include "Loader.h"
#include "Loading.h"
#include "Main.h"
#include "MainViewPresenter.h"
#include "ModelU.h"
#include "Observer.h"
#include "OptionsU.h"
#include "ProgressU.h"
#include "PtyModuleServer.h"
#include "ShellTestSupport.h"
#include "SimulatedTraffic.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

constexpr int Patience = 10000;   // ms an event loop may need on a busy machine

} // namespace

class ProgramOverPseudoTerminalTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writeAnImageThroughTheWindow_data();
    void writeAnImageThroughTheWindow();
};

// A simulator claims its link; an emulator's or socat's terminal is linked by hand.
void ProgramOverPseudoTerminalTest::writeAnImageThroughTheWindow_data()
{
    QTest::addColumn<bool>("claimed");
    QTest::newRow("link claimed by the simulator") << true;
    QTest::newRow("link made by hand") << false;
}

void ProgramOverPseudoTerminalTest::writeAnImageThroughTheWindow()
{
    QFETCH(bool, claimed);
    TTemporaryCurrentDirectory folder;
    qputenv("XDG_CONFIG_HOME", folder.filePath("config-home").toLocal8Bit());
    TSimulatedModule module;
    TPtyModuleServer server(module);
    QVERIFY2(server.Start(), qPrintable(server.ErrorString()));
    TComPortClaim claim;   // as korvex-sim --com 42 does
    if (claimed) {
        QVERIFY2(claim.Claim(42, server.DevicePath()), qPrintable(claim.ErrorString()));
    } else {
        QVERIFY(QDir().mkpath(folder.filePath("config-home/korvex/ports")));
        QVERIFY(QFile::link(server.DevicePath(), folder.filePath("config-home/korvex/ports/com42")));
    }
    const TApplicationImage image = BuildApplicationImage(SampleBody(700), 0x0100);
    ReplaceFileContent(folder.filePath("app.xml"), ApplicationImageXml(image.Header, image.StoredBody));
    TInstalledDialogs dialogs;
    dialogs->FileNames << folder.filePath("app.xml");

    TKorvexProgram program(KorvexEdition());
    TdlgMain &window = program.MainWindow();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    TMainViewPresenter &presenter = window.Presenter();
    auto waitForCaption = [&](const char *caption) {
        return QTest::qWaitFor([&] { return window.lbFormCaption->text() == caption; }, Patience);
    };

    // Options: COM42, with the line saying where it leads.
    QTest::mouseClick(window.btnMoveToRight, Qt::LeftButton);
    QVERIFY(waitForCaption("Options"));
    TdlgOptions *options = presenter.OptionsView();
    for (int i = 0; i < 41; ++i)
        QTest::keyClick(options->cbPort, Qt::Key_Down);
    QCOMPARE(options->cbPort->currentText(), QStringLiteral("COM42"));
    QCOMPARE(options->lbPortDescription->text(),
             "COM42 is the link com42 to " + server.DevicePath());

    // Load: hold the port, choose the module, connect, choose the image, write it.
    QTest::mouseClick(window.btnMoveToLeft, Qt::LeftButton);
    QVERIFY(waitForCaption("Load"));
    TdlgLoading *load = presenter.LoadingView();
    QVERIFY(!load->btnConnect->isEnabled());
    QTest::mouseClick(load->chbHoldPort, Qt::LeftButton);
    QVERIFY(load->chbHoldPort->isChecked());
    QCOMPARE(load->chbHoldPort->text(), QStringLiteral("Holded Port #42"));
    QTest::keyClick(load->cbMCU, Qt::Key_Down);
    QTest::keyClick(load->cbMCU, Qt::Key_Down);
    QCOMPARE(load->cbMCU->currentText(), QStringLiteral("ID #2"));
    QVERIFY(load->btnConnect->isEnabled());
    QTest::mouseClick(load->btnConnect, Qt::LeftButton);
    QVERIFY(ModelDM->Loader->IsConnected());
    QVERIFY(load->btnDisconnect->isEnabled());
    QVERIFY(!load->btnWriteApp->isEnabled());   // no image chosen yet

    QTest::mouseClick(load->btnOpenAppFile, Qt::LeftButton);
    QCOMPARE(load->edtAppFileName->text(), folder.filePath("app.xml"));
    QVERIFY(load->btnWriteApp->isEnabled());
    QList<int> progress;
    TSubjectObserver listener;
    listener.OnNotify = [&progress](TObserver *) { progress << ModelDM->Loader->GetProgress(); };
    ModelDM->Loader->Observer().Attach(&listener);
    QTest::mouseClick(load->btnWriteApp, Qt::LeftButton);
    QCOMPARE(dialogs->Messages, QStringList());   // no "Write error"
    QVERIFY(!ProgressDlg->isVisible());
    QCOMPARE(progress.size(), 14);   // one per 50-byte block
    QCOMPARE(progress.last(), 100);
    QCOMPARE(module.Memory(2).Application, image.StoredBody);
    QVERIFY(module.Memory(0).Application.isEmpty());

    QTest::mouseClick(load->btnDisconnect, Qt::LeftButton);
    QVERIFY(!ModelDM->Loader->IsConnected());
    QTest::mouseClick(load->chbHoldPort, Qt::LeftButton);
    QVERIFY(!load->chbHoldPort->isChecked());
    QVERIFY(!ModelDM->Loader->IsPortOpened());
    QVERIFY(!QFile::exists("Config.xml"));   // the pick was never saved
}

int main(int argc, char *argv[])
{
    TKorvexApplication application(argc, argv, QStringLiteral("Korvex"));
    ProgramOverPseudoTerminalTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ProgramOverPseudoTerminal.moc"
