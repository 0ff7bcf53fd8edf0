// The whole program against the simulated module behind a real pseudo-terminal, reached as
// COM42 through a link in the port directory, claimed or made by hand: a user picks the port, holds it, connects to module
// "ID #2" and writes an application image, all through the real widgets. Only the file dialog
// is scripted.

#include "devicelink/Loader.h"
#include "devicelink/Observer.h"
#include "editions/Korvex/KorvexEdition.h"
#include "loading/Loading.h"
#include "loading/ProgressU.h"
#include "platform/files/FileIo.h"
#include "platform/files/NumberText.h"
#include "shell/Application.h"
#include "shell/Main.h"
#include "shell/MainViewPresenter.h"
#include "shell/ModelU.h"
#include "shell/OptionsU.h"
#include "storage/ConfigurationU.h"
#include "storage/WriteJournal.h"
#include "tests/support/DamagedRecords.h"
#include "tests/support/JournalRecords.h"
#include "tests/support/ModuleOverPseudoTerminal.h"
#include "tests/support/ToldToScreenReaders.h"
#include "devicelink/ApplicationImage.h"
#include "simulator/SimulatedTraffic.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <csignal>
#include <unistd.h>

Q_DECLARE_METATYPE(TModuleMemory)
Q_DECLARE_METATYPE(TDamagedRecord)

namespace {

constexpr int Patience = 10000;   // ms an event loop may need on a busy machine

// A screen reader reads the status line's sentence as the window's status bar, and was told
// it by the line's notification when it came (a duration is read in words, as it is spoken).
bool SpeaksItsStatus(TdlgLoading *load)
{
    const QAccessibleInterface *line = QAccessible::queryAccessibleInterface(load->lbStatus);
    const QAccessibleInterface *announced = QAccessible::queryAccessibleInterface(load->lbStatus->Announcer());
    const QString told = line->text(QAccessible::Name);
    return !load->lbStatus->text().isEmpty() && load->lbStatus->Announcer()->isVisible()
           && line->role() == QAccessible::StatusBar && announced->role() == QAccessible::Notification
           && announced->text(QAccessible::Name) == told;
}

} // namespace

class ProgramOverPseudoTerminalTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writeAnImageThroughTheWindow_data();
    void writeAnImageThroughTheWindow();
    void simulatorStoppedMidWrite();
    void closingDuringAWriteEndsAfterIt();
    void connectSaysWhatTheModuleHolds_data();
    void connectSaysWhatTheModuleHolds();
    void forgettingModuleIsAWriteError();
    void frameFailingAfterASignalOpensNoBox();
    void connectSaysALastWriteDidNotFinish();
    void connectDoesNotTrustADamagedRecord_data();
    void connectDoesNotTrustADamagedRecord();
    void aRecordThatStaysIsTold_data();
    void aRecordThatStaysIsTold();
};

// A simulator claims its link; an emulator's or socat's terminal is linked by hand.
void ProgramOverPseudoTerminalTest::writeAnImageThroughTheWindow_data()
{
    QTest::addColumn<bool>("claimed");
    QTest::newRow("link claimed by the simulator") << true;
    QTest::newRow("link made by hand") << false;
}

namespace {

// The program on the simulated module at COM42, the port held and module "ID #2" connected,
// with `image` chosen as the application file.
struct ConnectedProgram : TModuleOverPseudoTerminal {
    std::unique_ptr<TKorvexProgram> program;
    TdlgLoading *load = nullptr;

    bool start(const TApplicationImage &image)
    {
        if (!TModuleOverPseudoTerminal::start())
            return false;
        chooseImage(image);
        program = std::make_unique<TKorvexProgram>(KorvexEdition());
        TdlgMain &window = program->MainWindow();
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        ModelDM->Configuration->SetPort(41);
        load = window.Presenter().LoadingView();
        QTest::mouseClick(load->chbHoldPort, Qt::LeftButton);
        QTest::keyClick(load->cbMCU, Qt::Key_Down);
        QTest::keyClick(load->cbMCU, Qt::Key_Down);
        QTest::mouseClick(load->btnConnect, Qt::LeftButton);
        QTest::mouseClick(load->btnOpenAppFile, Qt::LeftButton);
        return ModelDM->Loader->IsConnected() && load->btnWriteApp->isEnabled();
    }
};

} // namespace

void ProgramOverPseudoTerminalTest::writeAnImageThroughTheWindow()
{
    QFETCH(bool, claimed);
    TModuleOverPseudoTerminal line;
    QVERIFY2(line.start(claimed), qPrintable(line.failure));
    const TApplicationImage image = BuildApplicationImage(SampleBody(700), 0x0100);
    line.chooseImage(image);
    TSimulatedModule &module = line.module;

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
             "COM42 is the link com42 to " + line.server.DevicePath());

    // Load: hold the port, choose the module, connect, choose the image, write it.
    QTest::mouseClick(window.btnMoveToLeft, Qt::LeftButton);
    QVERIFY(waitForCaption("Load"));
    TdlgLoading *load = presenter.LoadingView();
    QVERIFY(!load->btnConnect->isEnabled());
    QTest::mouseClick(load->chbHoldPort, Qt::LeftButton);
    QVERIFY(load->chbHoldPort->isChecked());
    QCOMPARE(load->chbHoldPort->text(), QStringLiteral("Holded Port #42"));
    QVERIFY(SpeaksItsStatus(load));
    QTest::keyClick(load->cbMCU, Qt::Key_Down);
    QTest::keyClick(load->cbMCU, Qt::Key_Down);
    QCOMPARE(load->cbMCU->currentText(), QStringLiteral("ID #2"));
    // Heard before Connect: the module and the port the next Connect reaches.
    QCOMPARE(QAccessible::queryAccessibleInterface(load->lbModule->Announcer())->text(QAccessible::Name),
             QStringLiteral("ID #2 on COM42; press Connect."));
    QVERIFY(load->btnConnect->isEnabled());
    QTest::mouseClick(load->btnConnect, Qt::LeftButton);
    QVERIFY(ModelDM->Loader->IsConnected());
    QCOMPARE(load->lbStatus->text(), QStringLiteral("Connected to ID #2 on COM42: it holds an empty application"));
    QVERIFY(load->btnDisconnect->isEnabled());
    QVERIFY(SpeaksItsStatus(load));
    QVERIFY(!load->btnWriteApp->isEnabled());   // no image chosen yet

    QTest::mouseClick(load->btnOpenAppFile, Qt::LeftButton);
    QCOMPARE(load->edtAppFileName->text(), line.folder.filePath("app.xml"));
    const QString summary = load->lbAppSummary->text();   // word 2 is 0100
    QVERIFY2(summary.startsWith("An application of 700 bytes, CRC ")
                 && summary.endsWith(", for a data segment of 256 bytes (word 2). Not signed (there is no app.xml.minisig)."),
             qPrintable(summary));
    QVERIFY(load->btnWriteApp->isEnabled());
    QList<int> progress;
    TSubjectObserver listener;
    listener.OnNotify = [&progress](TObserver *) { progress << ModelDM->Loader->GetProgress(); };
    ModelDM->Loader->Observer().Attach(&listener);
    QTest::mouseClick(load->btnWriteApp, Qt::LeftButton);
    QCOMPARE(line.dialogs->Messages, QStringList());   // no "Write error"
    QVERIFY(!ProgressDlg->isVisible());
    QCOMPARE(progress.size(), 14);   // one per 50-byte block
    QCOMPARE(progress.last(), 100);
    QCOMPARE(module.Memory(2).Application, image.StoredBody);
    QVERIFY(module.Memory(0).Application.isEmpty());
    // 14 body frames, the descriptor and the announcement, the descriptor read back.
    QVERIFY2(QRegularExpression("^app.xml written to ID #2 on COM42: every frame acknowledged and the descriptor read back, 18 frames, (0\\.\\d s|00:00:\\d\\d)$")
                 .match(load->lbStatus->text())
                 .hasMatch(),
             qPrintable(load->lbStatus->text()));
    QVERIFY(SpeaksItsStatus(load));

    QTest::mouseClick(load->btnDisconnect, Qt::LeftButton);
    QVERIFY(!ModelDM->Loader->IsConnected());
    QVERIFY(SpeaksItsStatus(load));
    QTest::mouseClick(load->chbHoldPort, Qt::LeftButton);
    QVERIFY(!load->chbHoldPort->isChecked());
    QVERIFY(SpeaksItsStatus(load));
    QVERIFY(!ModelDM->Loader->IsPortOpened());
    QVERIFY(!QFile::exists("Config.xml"));   // the pick was never saved
}

// The terminal hangs up in the middle of the body, as when the simulator is stopped: the panel
// ends with the port closed, ready for one tick, and says what the module was left with. The
// message box says it, so the status line shows it unannounced: one outcome, one utterance;
// and the line can still be read again.
void ProgramOverPseudoTerminalTest::simulatorStoppedMidWrite()
{
    ConnectedProgram run;
    QVERIFY2(run.start(BuildApplicationImage(SampleBody(700), 0x0100)), qPrintable(run.failure));
    run.module.SetFaults({.GoneFrom = run.module.FrameCount() + 7});   // after F, W, F: body frame 5 of 14
    TdlgLoading *load = run.load;
    TToldToScreenReaders told;
    QTest::mouseClick(load->btnWriteApp, Qt::LeftButton);

    QCOMPARE(run.dialogs->Messages.size(), 1);
    QVERIFY2(run.dialogs->Messages[0].startsWith("Write error | The port went away during body frame 5 of 14; "),
             qPrintable(run.dialogs->Messages[0]));
    QVERIFY(!run.dialogs->Messages[0].contains("Input/output error"));
    QVERIFY(!ProgressDlg->isVisible());
    QVERIFY(!ModelDM->Loader->IsPortOpened());
    QVERIFY(!ModelDM->Loader->IsConnected());
    QVERIFY(!load->chbHoldPort->isChecked());
    QVERIFY(load->chbHoldPort->isEnabled());
    QVERIFY(!load->btnConnect->isEnabled());
    QVERIFY(!load->btnDisconnect->isEnabled());
    QVERIFY(!load->btnWriteApp->isEnabled());
    QVERIFY2(load->lbStatus->text().startsWith("Write error: The application of ID #2 is incomplete and must be "
                                               "written again. The port went away"),
             qPrintable(load->lbStatus->text()));
    QCOMPARE(told.Notifications().filter("error"), QStringList());
    QVERIFY(!load->lbStatus->Announcer()->isVisible());
    QCOMPARE(QAccessible::queryAccessibleInterface(load->lbStatus)->text(QAccessible::Name), load->lbStatus->text());
}

// The desktop's close button during a write is heard: the write goes on to its end, then the
// session ends cleanly (Disconnect, port closed) and the window closes.
void ProgramOverPseudoTerminalTest::closingDuringAWriteEndsAfterIt()
{
    ConnectedProgram run;
    QVERIFY2(run.start(BuildApplicationImage(SampleBody(700), 0x0100)), qPrintable(run.failure));
    TdlgMain &window = run.program->MainWindow();
    QString toldMeanwhile;
    TSubjectObserver closer;
    closer.OnNotify = [&](TObserver *) {
        if (!toldMeanwhile.isEmpty())
            return;
        window.close();
        toldMeanwhile = run.load->lbStatus->text();
    };
    ModelDM->Loader->Observer().Attach(&closer);
    QTest::mouseClick(run.load->btnWriteApp, Qt::LeftButton);
    ModelDM->Loader->Observer().Detach(&closer);

    QCOMPARE(toldMeanwhile, QStringLiteral("The window closes when the module has finished this operation."));
    QCOMPARE(run.module.Memory(2).Application.size(), 700);   // written to the end
    QVERIFY(QTest::qWaitFor([&] { return !window.isVisible(); }, Patience));
    QVERIFY(!ModelDM->Loader->IsConnected());
    QVERIFY(!ModelDM->Loader->IsPortOpened());
    QCOMPARE(char(run.module.Frames().back().Code), 'Q');   // the Disconnect frame
}

// What the module held is said as soon as the connection stands: the descriptor is read
// after the Connect frame.
void ProgramOverPseudoTerminalTest::connectSaysWhatTheModuleHolds_data()
{
    QTest::addColumn<TModuleMemory>("memory");
    QTest::addColumn<QString>("told");
    TModuleMemory blank;
    blank.Descriptor = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    QTest::newRow("blank") << blank << "Connected to ID #2 on COM42: it holds no application";
    TModuleMemory written;   // 0FA0 3256 0200: 4000 bytes; AAFA is the CRC of 0F A0 32 56 02 00
    written.Descriptor = {0x0FA0, 0x3256, 0x0200, 0xAAFA};
    QTest::newRow("written") << written << "Connected to ID #2 on COM42: it holds an application of 4,000 bytes, CRC 3256";
}

void ProgramOverPseudoTerminalTest::connectSaysWhatTheModuleHolds()
{
    QFETCH(TModuleMemory, memory);
    QFETCH(QString, told);
    ConnectedProgram run;
    run.module.SetMemory(2, memory);
    QVERIFY2(run.start(BuildApplicationImage(SampleBody(100), 0x0200)), qPrintable(run.failure));
    QCOMPARE(run.load->lbStatus->text(), told);
    QCOMPARE(FrameCodes(run.module.Frames()), QByteArray("CP"));
}

// A module that acknowledges the frames and keeps nothing: the write is read back, and the
// window says "Write error" at the step verify, with the first difference and what to do.
void ProgramOverPseudoTerminalTest::forgettingModuleIsAWriteError()
{
    ConnectedProgram run;
    const TApplicationImage image = BuildApplicationImage(SampleBody(700), 0x0100);
    QVERIFY2(run.start(image), qPrintable(run.failure));
    run.module.SetFaults({.ForgetWritesFrom = run.module.FrameCount()});   // from the descriptor's FlashInit on
    QTest::mouseClick(run.load->btnWriteApp, Qt::LeftButton);

    QStringList written;
    for (int k = 0; k < 4; ++k)
        written << HexDigits(ImageHeaderWord(ImageBytes(image.Header), k), 4);
    const QString difference =
        "Verify: the descriptor reads 0000 FFFF 0200 ECB2, written " + written.join(' ');
    const QString consequence =
        QStringLiteral("The application of ID #2 does not hold what was written and must be written again.");
    QCOMPARE(run.dialogs->Messages, QStringList{"Write error | " + difference + ". " + consequence});
    QCOMPARE(run.load->lbStatus->text(), "Write error: " + consequence + " " + difference);
    QVERIFY(!ProgressDlg->isVisible());
    QVERIFY(ModelDM->Loader->IsConnected());
    QVERIFY(run.load->btnWriteApp->isEnabled());   // ready to write it again
}

// SIGTERM while a body frame waits for a reply that never comes: the write fails at that frame,
// but the program is on its way out, so the status line says what became of the module, no box
// holds the close up, and the program ends with the signal's status.
void ProgramOverPseudoTerminalTest::frameFailingAfterASignalOpensNoBox()
{
    ConnectedProgram run;
    std::atomic<int> silentFrame{-1};
    run.server.OnFrame = [&](const TReceivedFrame &) {
        if (run.module.FrameCount() - 1 == silentFrame)   // the host sends nothing while it waits
            ::kill(::getpid(), SIGTERM);
    };
    QVERIFY2(run.start(BuildApplicationImage(SampleBody(700), 0x0100)), qPrintable(run.failure));
    silentFrame = run.module.FrameCount() + 7;   // after F, W, F: body frame 5 of 14
    run.module.SetFaults({.SilentFrom = silentFrame});
    TdlgLoading *load = run.load;
    const QStringList shownBefore = run.dialogs->Shown;   // the application file's dialog
    QTimer::singleShot(0, load, [load] { QTest::mouseClick(load->btnWriteApp, Qt::LeftButton); });
    QTimer::singleShot(60000, qApp, [] { QCoreApplication::exit(-1); });   // a close that never came

    const int status = RunUntilClosed(*static_cast<TKorvexApplication *>(qApp), *run.program);
    QCOMPARE(status, 128 + SIGTERM);
    QCOMPARE(run.dialogs->Shown, shownBefore);
    QVERIFY(!run.program->MainWindow().isVisible());
    QVERIFY2(load->lbStatus->text().startsWith("Write error: The application of ID #2 is incomplete"),
             qPrintable(load->lbStatus->text()));
    QVERIFY(!ModelDM->Loader->IsPortOpened());
}

// The module's descriptor promises the whole image after a write cut short: Connect says what
// this computer knows instead, until a whole write. While the write goes on, its record says
// how far it has come, so that a window killed half-way leaves that much behind.
void ProgramOverPseudoTerminalTest::connectSaysALastWriteDidNotFinish()
{
    ConnectedProgram run;
    QVERIFY2(run.start(BuildApplicationImage(SampleBody(700), 0x0100)), qPrintable(run.failure));
    TdlgLoading *load = run.load;
    const int silentFrame = run.module.FrameCount() + 7;   // after F, W, F and 4 body frames
    run.module.SetFaults({.SilentFrom = silentFrame});
    std::atomic<int> percentUnderWay{-1};
    run.server.OnFrame = [&](const TReceivedFrame &) {
        if (run.module.FrameCount() - 1 == silentFrame) {
            const std::optional<TUnfinishedWrite> record = RecordOfModule(TWriteJournal(), "COM42", 2);
            percentUnderWay = record && record->Percent() ? *record->Percent() : 0;
        }
    };
    QTest::mouseClick(load->btnWriteApp, Qt::LeftButton);
    QCOMPARE(run.dialogs->Messages.size(), 1);
    QCOMPARE(percentUnderWay.load(), 21);   // 150 of 700 bytes: the last tenth passed
    run.module.SetFaults({});
    QTest::mouseClick(load->btnDisconnect, Qt::LeftButton);
    QTest::mouseClick(load->btnConnect, Qt::LeftButton);
    QVERIFY(ModelDM->Loader->IsConnected());
    const QRegularExpression told("^Connected to ID #2 on COM42: its last write from this computer did not finish "
                                  "\\(app.xml, 28 %, \\d\\d:\\d\\d\\); write it again.$");
    QVERIFY2(told.match(load->lbStatus->text()).hasMatch(), qPrintable(load->lbStatus->text()));

    QTest::mouseClick(load->btnWriteApp, Qt::LeftButton);
    QCOMPARE(run.dialogs->Messages.size(), 1);   // no new "Write error"
    QTest::mouseClick(load->btnDisconnect, Qt::LeftButton);
    QTest::mouseClick(load->btnConnect, Qt::LeftButton);
    QVERIFY2(load->lbStatus->text().startsWith("Connected to ID #2 on COM42: it holds an application of 700 bytes"),
             qPrintable(load->lbStatus->text()));
}

void ProgramOverPseudoTerminalTest::connectDoesNotTrustADamagedRecord_data()
{
    QTest::addColumn<TDamagedRecord>("damage");
    for (const TDamagedRecord &damage : DamagedRecords())
        if (QStringList{"acknowledged 1e17", "cut short", "dangling link", "folder"}.contains(damage.Name))
            QTest::newRow(qPrintable(damage.Name)) << damage;
}

void ProgramOverPseudoTerminalTest::connectDoesNotTrustADamagedRecord()
{
    QFETCH(TDamagedRecord, damage);
    ConnectedProgram run;
    QVERIFY2(run.start(BuildApplicationImage(SampleBody(100), 0x0100)), qPrintable(run.failure));
    const TWriteJournal journal;
    const QString key = LineIdentityOf("COM42").Key();
    journal.Record({.Line = "COM42", .LineKey = key, .Module = 2, .Command = "write-data", .FileName = "seg.bin",
                    .Started = QDateTime::currentDateTimeUtc()});
    const QString file = journal.Find(key, 2)->RecordFile;
    QVERIFY(PlaceDamagedRecord(damage, file, QFileInfo(file).path()));
    QTest::mouseClick(run.load->btnDisconnect, Qt::LeftButton);
    QTest::mouseClick(run.load->btnConnect, Qt::LeftButton);
    const QString told = run.load->lbStatus->text();
    QVERIFY2(told.startsWith("Connected to ID #2 on COM42: its last write from this computer may not have finished (a "
                             "record we cannot read: " + damage.Reason),
             qPrintable(told));
    QVERIFY(journal.Clear(key, 2));
}

void ProgramOverPseudoTerminalTest::aRecordThatStaysIsTold_data()
{
    QTest::addColumn<bool>("stopped");   // the module falls silent after the journal is gone
    QTest::addColumn<QString>("told");   // the status line, as a pattern
    QTest::newRow("not cleared") << false
        << "^app.xml written to ID #2 on COM42: every frame acknowledged and the descriptor read back, .*\\. The write journal's record of this write could not be "
           "cleared \\(.*\\), so it still says that the write did not finish\\.$";
    QTest::newRow("not brought up to where it stopped") << true
        << "^Write error: The application of ID #2 is incomplete.*\\. The write journal's record of this write could not "
           "be brought up to where it stopped \\(.*\\), so this computer may not know that the module is incomplete\\.$";
}

// Half-way through a write, a folder with something in it takes the record's place (it cannot
// be cleared), or a file the journal folder's (it cannot be brought up to date): the status
// line says so after the write's own outcome, and a box of its own.
void ProgramOverPseudoTerminalTest::aRecordThatStaysIsTold()
{
    QFETCH(bool, stopped);
    QFETCH(QString, told);
    ConnectedProgram run;
    QVERIFY2(run.start(BuildApplicationImage(SampleBody(700), 0x0100)), qPrintable(run.failure));
    const int takenAt = run.module.FrameCount() + 6;
    if (stopped)
        run.module.SetFaults({.SilentFrom = takenAt + 2});
    const QString folder = TWriteJournal().Folder();
    const QString key = LineIdentityOf("COM42").Key();
    std::atomic<bool> taken = false;
    // The window brings the record up to date meanwhile (a new file renamed over it), so what
    // fails once, against that, is done again at the next frame.
    run.server.OnFrame = [&](const TReceivedFrame &) {
        if (taken || run.module.FrameCount() < takenAt)
            return;
        const std::optional<TUnfinishedWrite> record = TWriteJournal().Find(key, 2);
        taken = stopped ? QDir(folder).removeRecursively() && QFile(folder).open(QIODevice::WriteOnly)
                        : record && QFile::remove(record->RecordFile) && QDir().mkpath(record->RecordFile + "/notes");
    };
    const TToldToScreenReaders heard;
    QTest::mouseClick(run.load->btnWriteApp, Qt::LeftButton);
    QVERIFY(taken);
    QVERIFY2(QRegularExpression(told).match(run.load->lbStatus->text()).hasMatch(), qPrintable(run.load->lbStatus->text()));
    QCOMPARE(run.dialogs->Messages.size(), stopped ? 2 : 1);
    QVERIFY2(run.dialogs->Messages.last().startsWith("Journal error | The write journal's record of this write could "
                                                     "not be "),
             qPrintable(run.dialogs->Messages.last()));
    // Each sentence once: the boxes say theirs, the line announces only a write that went through.
    const QStringList announced = heard.Notifications().filter(QRegularExpression("^notification (app\\.xml|Write error|The write journal)"));
    QCOMPARE(announced.size(), stopped ? 0 : 1);
    QVERIFY2(stopped || (announced.value(0).startsWith("notification app.xml written to ID #2 on COM42: ")
                         && !announced.value(0).contains("journal")),
             qPrintable(announced.join('\n')));
    QVERIFY(QFile::remove(folder) || QDir(folder).removeRecursively());
}

int main(int argc, char *argv[])
{
    TKorvexApplication application(argc, argv, QStringLiteral("Korvex"));
    ProgramOverPseudoTerminalTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ProgramOverPseudoTerminal.moc"
