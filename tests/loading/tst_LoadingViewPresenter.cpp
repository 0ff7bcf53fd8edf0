// The Load panel's presenter against a view and a programmer that only record, behind the
// model's real loader, with scripted dialogs and the real overlays under the offscreen platform.

#include "devicelink/ApplicationImageFile.h"
#include "devicelink/Loader.h"
#include "devicelink/Programmator.h"
#include "loading/CountDown.h"
#include "loading/Duration.h"
#include "loading/LoadingViewPresenter.h"
#include "loading/ProgressU.h"
#include "loading/RoundRobin.h"
#include "platform/files/IoError.h"
#include "platform/widgets/UserDialogs.h"
#include "releases/ConfigFolders.h"
#include "shell/ModelU.h"
#include "storage/ConfigurationU.h"
#include "storage/KorvexFileConverter.h"
#include "tests/support/InstalledOverlays.h"
#include "tests/support/Minisign.h"
#include "tests/support/RecordingProgrammator.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// Drives the Load panel's presenter through connecting, choosing files, writing and reading, and
// judges it by three recordings: the calls that reached the programmer, what the view was told,
// and what the dialogs showed. An action goes from the presenter through the model's loader into
// RecordingProgrammator, whose settings (answer, connects, held, writeFailure, vanished,
// duringOperation) decide how it ends; the failure text then comes back as a status line and often
// as a box. init() builds fresh objects for a test, while the temporary folder, the overlays and
// the environment variables outlast it, so tests tidy up the files that would disturb another. The
// two metatype declarations let descriptors and failure causes stand in test data columns.
Q_DECLARE_METATYPE(std::optional<TSegmentDescriptor>)
Q_DECLARE_METATYPE(TFailureCause)

namespace {

// File names, the summary and applied statuses go into calls in their order, whereas the status
// text, module line and port state keep just their latest value. A test can therefore compare
// calls exactly without listing the status texts that came in between.
struct RecordingView : ILoadingViewInterface {
    QStringList calls;
    TStatusView last;
    void ApplyStatus(const TStatusView &status) override
    {
        last = status;
        // The bool is formatted as a number, so an entry ends in "connected=1" or "connected=0".
        calls << QStringLiteral("ApplyStatus connected=%1").arg(status.Connected);
    }
    void SetAppFileName(const QString &value) override { calls << "SetAppFileName " + value; }
    void SetDataFileName(const QString &value) override { calls << "SetDataFileName " + value; }
    void SetAppFileSummary(const QString &value) override { calls << "SetAppFileSummary " + value; }
    QString statusText;
    QString statusSpoken;      // where it differs from statusText
    bool statusSaidByABox = false;
    QString moduleLine;
    bool portHeld = false;
    // The three parts are taken from one status at once, so a test compares the shown and spoken
    // forms of the same outcome.
    void SetStatusText(const TStatusText &text) override
    {
        statusText = text.Shown;
        statusSpoken = text.Spoken;
        statusSaidByABox = text.SaidByABox;
    }
    void SetModuleLine(const QString &value) override { moduleLine = value; }
    void SetPortHeld(bool held) override { portHeld = held; }
    // This fixed choice is the source of "ID #2" in the expected texts.
    QString ChosenModuleName() const override { return QStringLiteral("ID #2"); }
};

// Notes also whether the progress window was on screen when a message came.
struct ScriptedDialogs : TScriptedDialogs {
    // Overwritten by each message, so it tells of the latest one. It also stays false when no
    // message came, which is why tests that expect false compare Shown as well.
    bool progressVisibleAtMessage = false;

    void ShowMessage(const QString &text, const QString &informativeText) override
    {
        // Sampled before the base class handles the message, which is the moment a real box would
        // come up over the overlay.
        progressVisibleAtMessage = ProgressDlg && ProgressDlg->isVisible();
        TScriptedDialogs::ShowMessage(text, informativeText);
    }
};

// Also keeps the connection and port state, fails the way the real programmer says it failed,
// and notes how far the count-down had come when a read began.
class RecordingProgrammator : public TRecordingProgrammator {
public:
    // Separate from answer, so that a test can have a port that opens and a module that stays
    // silent.
    bool connects = true;
    // Called from operation(), so it applies to the two writes and the data read, not to Connect
    // or OpenPort. It runs before the result is decided and may call the presenter again, take the
    // port away or throw.
    std::function<void()> duringOperation;   // runs inside a device operation

    bool Connect(const TNamedLine &line) override
    {
        // The COM number is dereferenced without a test, so the line handed in must have one.
        calls << QStringLiteral("Connect %1").arg(*line.ComNumber());
        Connected = connects;
        // The text starts in lower case here; the presenter's status line is expected to show it
        // as "No reply to the Connect frame".
        return fail(connects, QStringLiteral("no reply to the Connect frame"));
    }
    bool Disconnect() override
    {
        calls << "Disconnect";
        Connected = false;
        return true;
    }
    bool OpenPort(const TNamedLine &line) override
    {
        const int port = *line.ComNumber();
        calls << QStringLiteral("OpenPort %1").arg(port);
        // The port follows answer, not connects. A test that wants a later operation to fail on an
        // open port must therefore set answer to false after OpenPort.
        PortOpened = answer;
        // COM numbers count from 1 and ttyS numbers from 0, so COM7 is told as /dev/ttyS6.
        return fail(answer, QStringLiteral("COM%1 (/dev/ttyS%2) is busy: another program holds it").arg(QString::number(port), QString::number(port - 1)));
    }
    bool ClosePort() override
    {
        calls << "ClosePort";
        PortOpened = false;
        return true;
    }
    bool WriteApplicationImage(const TApplicationImage &, const QString &file) override
    {
        calls << "WriteApplicationImage " + file;
        // Progress is reported before operation() runs, so a write that is going to fail, throw or
        // lose its port has already passed these three values.
        acceptBlocks({10, 50, 100});
        return operation();
    }
    bool ReadData(const QString &file) override
    {
        // The position is read as the request arrives, so the entry shows that the count-down had
        // run before the module was asked and not after.
        calls << QStringLiteral("ReadData %1 after %2 count-down steps").arg(file, QString::number(countDownSteps()));
        return operation();
    }
    bool WriteData(const QString &file) override
    {
        calls << "WriteData " + file;
        return operation();
    }
    // Three endings: the port vanishes and its failure is reported, the base class has a
    // descriptor to give, or it has none and a text says so. The first one returns before the base
    // class is reached.
    std::optional<TSegmentDescriptor> ReadSegmentDescriptor() override
    {
        if (vanishAtDescriptorRead) {
            vanish();
            LastFailure = *vanished;
            return std::nullopt;
        }
        const auto read = TRecordingProgrammator::ReadSegmentDescriptor();
        // Cleared after the base call, so a descriptor that was read leaves no failure text of an
        // earlier step behind.
        LastFailure = {};
        if (!read)
            LastFailure.Text = QStringLiteral("no reply to the segment descriptor read");
        return read;
    }

    std::optional<TDeviceFailure> writeFailure;   // how a device operation fails, when it does
    bool vanishAtDescriptorRead = false;          // the device goes away as a Connect reads what the module holds

private:
    // This is a place in a ring, not a running total: it starts again after the last place, so
    // expected values must be reduced by the ring's length.
    static int countDownSteps() { return CountDownDlg->RoundRobin().Position(); }
    // The order sets what wins. The hook comes first, so what it changes still counts for this
    // operation; then writeFailure, which also applies to a data read; then fail(), where a
    // vanished port outranks answer. An exception from the hook leaves at once, with LastFailure
    // untouched.
    bool operation()
    {
        if (duringOperation)
            duringOperation();
        if (writeFailure) {
            LastFailure = *writeFailure;
            return false;
        }
        return fail(answer);
    }
    // Starts from an empty LastFailure, so a success clears what an earlier call left. A port that
    // has vanished fails the call even when ok is true.
    bool fail(bool ok, const QString &text = QStringLiteral("no reply to body frame 28 of 101"))
    {
        LastFailure = {};
        if (vanished) {
            LastFailure = *vanished;
            return false;
        }
        if (!ok) {
            LastFailure.Step = TFailureStep::BodyFrame;
            LastFailure.Cause = TFailureCause::NoReply;
            // Relies on the caller having logged its own entry first, as calls.last() needs a
            // non-empty list and must name the operation that failed. With "WriteData ..." last
            // the flag is false, and the expected message has no sentence about an incomplete
            // application.
            LastFailure.ModuleIncomplete = calls.last().startsWith("WriteApplicationImage");   // at a body frame
            LastFailure.Text = text;
        }
        return ok;
    }

public:
    // The device goes away: the port closes by itself, as the real programmer closes it.
    void vanish()
    {
        // Both flags drop without a "Disconnect" or "ClosePort" entry, so a test can tell a port
        // that went by itself from one the presenter closed.
        Connected = false;
        PortOpened = false;
        TDeviceFailure gone;
        gone.Step = TFailureStep::BodyFrame;
        gone.Cause = TFailureCause::PortGone;
        // Set whatever was going on. During a Connect the expected status line still has no word
        // of an incomplete application, so the presenter must not pass the flag on there.
        gone.ModuleIncomplete = true;
        gone.Text = QStringLiteral("the port went away during body frame 2 of 20");
        vanished = gone;
    }
    // Stays set once vanish() has run and makes later results fail through fail(), OpenPort
    // included, until a test resets it.
    std::optional<TDeviceFailure> vanished;
};

} // namespace

// One object serves the whole run. The folder and the overlays therefore last from test to test,
// while the model, programmer, dialogs, view and presenter are replaced by init(). The loader and
// the presenter are given plain pointers to the programmer and the view, so those must outlive
// their use.
class LoadingViewPresenterTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<TModelDM> model;
    std::unique_ptr<RecordingProgrammator> programmator;
    std::shared_ptr<ScriptedDialogs> dialogs;
    RecordingView view;
    std::unique_ptr<TLoadingViewPresenter> presenter;
    // Because the overlays are kept, the count-down's position carries over between tests; a test
    // that checks it must start from the position it finds, not from zero.
    TInstalledOverlays overlays;

    QString file(const QString &name) const { return dir.filePath(name); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QDir::setCurrent(dir.path());   // the model's settings file lives in the current folder
    }
    // The order matters: the loader gets its programmer, and the scripted dialogs are installed,
    // before the presenter takes the loader and can act on either.
    void init()
    {
        model = std::make_unique<TModelDM>(QStringLiteral("Config.xml"));
        programmator = std::make_unique<RecordingProgrammator>();
        model->Loader->SetProgrammator(programmator.get());
        dialogs = std::make_shared<ScriptedDialogs>();
        SetUserDialogs(dialogs);
        // Cleared before the presenter is made, as its construction already applies a status,
        // which startsDisconnectedWithNoFiles() expects as the first and sole entry.
        view = {};
        presenter = std::make_unique<TLoadingViewPresenter>(&view, model->TakeLoader());
    }
    // Takes the objects down in the reverse order of use. It is also called from within
    // aWriteWithoutARecordShowsNoProgress(), followed by init(), so the pair has to work in the
    // middle of a test.
    void cleanup()
    {
        presenter.reset();   // releases the loader, which lets go of the programmer
        model.reset();
        programmator.reset();
        SetUserDialogs(nullptr);
    }

    void startsDisconnectedWithNoFiles()
    {
        QCOMPARE(view.calls, QStringList{"ApplyStatus connected=0"});
        QVERIFY(view.last.AppFileName.isEmpty() && view.last.DataFileName.isEmpty());
    }

    void connectPausesThenTakesTheLoadersWord_data()
    {
        QTest::addColumn<bool>("answers");
        QTest::newRow("module answers") << true;
        QTest::newRow("module silent") << false;
    }
    void connectPausesThenTakesTheLoadersWord()
    {
        QFETCH(bool, answers);
        // The row's value is used twice: as the module's reply here, and below as the connected
        // state the view must have been given last.
        programmator->connects = answers;
        QElapsedTimer clock;
        clock.start();
        presenter->Connect();
        // Just a lower bound is tested. A slow machine may take longer than the pause without
        // failing the test.
        QVERIFY(clock.elapsed() >= KorvexLink().ConnectPauseMs);
        // With no port picked in the configuration the number is 1.
        QCOMPARE(programmator->calls, QStringList{"Connect 1"});
        QCOMPARE(view.calls.last(), QStringLiteral("ApplyStatus connected=%1").arg(answers));
        QVERIFY(dialogs->Shown.isEmpty());   // a failed connect shows no message
    }

    void portNumberFollowsTheOptionsChoiceAtTheClick()
    {
        // The configuration counts ports from 0 and the presenter from 1: 6 becomes COM7, and the
        // later 8 becomes COM9.
        model->Configuration->SetPort(6);
        QCOMPARE(presenter->GetPortNumber(), 7);
        QVERIFY(presenter->OpenPort());
        presenter->Connect();
        QCOMPARE(programmator->calls, (QStringList{"OpenPort 7", "Connect 7"}));

        // Another pick while COM7 is held: the number still goes to the loader, but the status
        // line names the port in use.
        model->Configuration->SetPort(8);
        presenter->Disconnect();
        presenter->Connect();
        QCOMPARE(programmator->calls.last(), QStringLiteral("Connect 9"));
        QCOMPARE(view.statusText, QStringLiteral("Connected to ID #2 on COM7: it holds no application"));
    }

    void fileChoice_data()
    {
        QTest::addColumn<bool>("application");
        QTest::newRow("application") << true;
        QTest::newRow("data") << false;
    }
    void fileChoice()
    {
        QFETCH(bool, application);
        const QString chosen = file("not-yet-there.bin");   // a new name is accepted as it is
        // FileNames is the script for the next file dialog: a list with a name stands for a
        // choice, an empty list for Cancel.
        dialogs->FileNames = {chosen};
        application ? presenter->OpenApplicationFile() : presenter->OpenDataFile();
        QCOMPARE(dialogs->Shown, QStringList{application ? "open Tarsel MCU Application|*.xml xml"
                                                         : "open Binary (*.bin)|*.bin bin"});
        QStringList shown{(application ? "SetAppFileName " : "SetDataFileName ") + chosen, "ApplyStatus connected=0"};
        if (application)   // a name that leads to no image says so before any write
            shown.insert(1, "SetAppFileSummary not-yet-there.bin is not a valid application image: the file does not "
                            "exist.");
        // The first entry is left out because it comes from the presenter's construction, not from
        // the choice.
        QCOMPARE(view.calls.mid(1), shown);
        QCOMPARE(application ? view.last.AppFileName : view.last.DataFileName, chosen);

        dialogs->FileNames.clear();   // cancelled: nothing changes
        view.calls.clear();
        application ? presenter->OpenApplicationFile() : presenter->OpenDataFile();
        QVERIFY(view.calls.isEmpty());
    }

    void failedApplicationWriteSaysWhyOverTheProgressOverlay()
    {
        chooseFiles();
        // Set after chooseFiles(), and answered by the recorder with the default text "no reply to
        // body frame 28 of 101".
        programmator->answer = false;
        presenter->WriteApplication();
        QCOMPARE(programmator->calls, QStringList{"WriteApplicationImage " + file("app.xml")});
        // The box gives the cause first and then the consequence. The status line below turns this
        // round, putting what the user must do in front, and ends without a full stop.
        const QString told = "No reply to body frame 28 of 101. The application of ID #2 is incomplete and must "
                             "be written again.";
        QCOMPARE(dialogs->Shown, QStringList{"Write error | " + told});
        QCOMPARE(view.statusText, "Write error: The application of ID #2 is incomplete and must be written again. "
                                  "No reply to body frame 28 of 101");
        // The overlay was still up when the message came, and has gone by the time the action
        // returns. The two checks together fix that order.
        QVERIFY(dialogs->progressVisibleAtMessage);
        QVERIFY(!ProgressDlg->isVisible());
    }

    // A write whose journal record cannot be made sends nothing, so no progress is shown under
    // the message that says so, and the message names the remedy for what stands in the way.
    void aWriteWithoutARecordShowsNoProgress()
    {
        const QByteArray state = qgetenv("XDG_STATE_HOME");
        QVERIFY(QFile(file("state")).open(QIODevice::WriteOnly));   // a file where the state folder goes
        // Objects made by init() ran under the old state folder, so they are taken down and built
        // anew once the variable points at the plain file.
        cleanup();
        qputenv("XDG_STATE_HOME", file("state").toLocal8Bit());
        // A failing QVERIFY returns from the function, so the variable is put back by a guard
        // rather than by a last line that might not be reached.
        const auto restore = qScopeGuard([&] { qputenv("XDG_STATE_HOME", state); });
        init();
        chooseFiles();
        presenter->WriteApplication();
        QVERIFY(programmator->calls.isEmpty());
        QCOMPARE(dialogs->Shown,
                 QStringList{"Write error | Nothing was sent to ID #2 on COM1, because the record of this write could "
                             "not be kept (" + file("state/korvex") + ": the folder could not be created; see that "
                             "each name on its path is a folder this user may write to)."});
        // The counterpart of failedApplicationWriteSaysWhyOverTheProgressOverlay(), where the
        // device was reached and the overlay was up behind the message.
        QVERIFY(!dialogs->progressVisibleAtMessage);
        QVERIFY(!ProgressDlg->isVisible());
    }

    void applicationWriteMovesTheProgressOverlay()
    {
        chooseFiles();
        QList<int> seen;
        TSubjectObserver spy;
        // Reads the value inside the notification, so seen holds what an observer finds at that
        // moment and not the final value three times over.
        spy.OnNotify = [&](TObserver *) { seen << model->Loader->GetProgress(); };
        // The model's Loader can still be used here although init() passed TakeLoader() to the
        // presenter, and it is the one that reports the write.
        model->Loader->Observer().Attach(&spy);
        presenter->WriteApplication();
        // These are the three steps that the recorder's WriteApplicationImage passes to
        // acceptBlocks(), in the same order and without repeats.
        QCOMPARE(seen, (QList<int>{10, 50, 100}));
        QVERIFY(dialogs->Shown.isEmpty());
        QVERIFY(!ProgressDlg->isVisible());
        // The overlay drew the first value at least; later ones within 100 ms are dropped.
        QVERIFY(ProgressDlg->lbProcess->text().endsWith('%'));
    }

    void readAsksBeforeReplacingAFile_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<bool>("reads");
        const QString question = "confirm data.bin: File exists.  Overwrite?";
        // The scripted answer is "no" and the read still goes ahead, which shows that no question
        // was put for a new file.
        QTest::newRow("new file") << false << false << QStringList{} << true;
        QTest::newRow("existing, yes") << true << true << QStringList{question} << true;
        QTest::newRow("existing, no") << true << false << QStringList{question} << false;
    }
    void readAsksBeforeReplacingAFile()
    {
        QFETCH(bool, exists);
        QFETCH(bool, yes);
        QFETCH(QStringList, asked);
        QFETCH(bool, reads);
        chooseFiles();
        if (exists)
            QVERIFY(QFile(file("data.bin")).open(QIODevice::WriteOnly));
        dialogs->ConfirmAnswer = yes;
        // Taken before the action, since earlier reads may have left the ring at another place.
        const int position = CountDownDlg->RoundRobin().Position();
        presenter->ReadData();
        QCOMPARE(dialogs->Shown, asked);
        // The count-down makes ten steps round a ring of eight places, a net move of two: from 0
        // it ends at 2, and from 7 at 17 % 8 = 1.
        const int after = (position + 10) % 8;
        QCOMPARE(programmator->calls, reads ? QStringList{QStringLiteral("ReadData %1 after %2 count-down steps")
                                                             .arg(file("data.bin"), QString::number(after))}
                                           : QStringList{});
        // After a "no" the position is unchanged, so the count-down must not start before the
        // question is answered.
        QCOMPARE(CountDownDlg->RoundRobin().Position(), reads ? after : position);
        if (!reads)   // not the outcome of an earlier action
            QCOMPARE(view.statusText, QStringLiteral("Nothing was read from ID #2 on COM1: data.bin is kept as it was."));
        // Removed so that the "new file" case and later tests do not find a file that brings up
        // the question.
        QFile::remove(file("data.bin"));
    }

    void dataActionsSayWhyTheyFailed_data()
    {
        QTest::addColumn<bool>("read");
        QTest::newRow("read") << true;
        QTest::newRow("write") << false;
    }
    void dataActionsSayWhyTheyFailed()
    {
        QFETCH(bool, read);
        chooseFiles();
        // The file is there on purpose: the read has to ask about it, and the write has to leave
        // the question out.
        QVERIFY(QFile(file("data.bin")).open(QIODevice::WriteOnly));
        dialogs->ConfirmAnswer = true;
        programmator->answer = false;
        read ? presenter->ReadData() : presenter->WriteData();
        // No consequence follows the cause, as the recorder marks the module incomplete for an
        // application write alone.
        const QString message = (read ? "Read error" : "Write error") + QStringLiteral(" | No reply to body frame 28 of 101");
        // A data write never asks, even over an existing file.
        const QStringList expected = read ? QStringList{"confirm data.bin: File exists.  Overwrite?", message}
                                          : QStringList{message};
        QCOMPARE(dialogs->Shown, expected);
        QVERIFY(!CountDownDlg->isVisible());
        QFile::remove(file("data.bin"));
    }

    void aFileErrorTakesTheOverlaysDownBeforeItsMessage()
    {
        chooseFiles();
        // The exception comes out of the device operation itself, so it passes through the loader
        // while the overlay is up, and no device failure is recorded for it.
        programmator->duringOperation = [] { throw EInOutError("/full/data.bin", "No space left on device"); };
        presenter->WriteApplication();
        // The sentence is put together from the exception's file name and reason, followed by the
        // remedy. The data write below is expected to give the same one.
        const QString told = "/full/data.bin: No space left on device. Choose another data file with the \"...\" "
                             "button and try again.";
        QCOMPARE(dialogs->Shown, QStringList{"Write error | " + told});
        // Unlike a device failure, which is told over the progress overlay, a file error must find
        // the overlay already hidden.
        QVERIFY(!dialogs->progressVisibleAtMessage);
        QVERIFY(!ProgressDlg->isVisible());

        dialogs->Shown.clear();
        // The hook is still set, so this second action throws as well, this time with the
        // count-down as the overlay to take down.
        presenter->WriteData();
        QCOMPARE(dialogs->Shown, QStringList{"Write error | " + told});
        QCOMPARE(view.statusText, "Write error: " + told);
        QVERIFY(!CountDownDlg->isVisible());
    }

    void noSecondActionWhileOneRuns()
    {
        chooseFiles();
        // These calls come back into the presenter while its WriteApplication() is still running.
        // They must return without reaching the programmer, and OpenPort() must say so with false.
        programmator->duringOperation = [this] {
            presenter->WriteData();
            presenter->Connect();
            // A failing QVERIFY in here leaves just the lambda, but the test is still counted as
            // failed.
            QVERIFY(!presenter->OpenPort());
        };
        presenter->WriteApplication();
        QCOMPARE(programmator->calls, QStringList{"WriteApplicationImage " + file("app.xml")});
        // Has to be cleared first, or the hook would run again within the next write.
        programmator->duringOperation = nullptr;
        presenter->WriteData();   // and the next action after it runs as usual
        QCOMPARE(programmator->calls.last(), "WriteData " + file("data.bin"));
    }

    // The line at the foot of the panel says how every action ended, with the port and module.
    void statusLineTellsTheOutcome_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<QString>("told");   // a regular expression
        QTest::newRow("port opened") << "open" << true << "^COM7 is open; choose the module and press Connect$";
        QTest::newRow("port refused") << "open" << false
                                      << "^COM7 not opened: COM7 \\(/dev/ttyS6\\) is busy: another program holds it$";
        QTest::newRow("connected") << "connect" << true << "^Connected to ID #2 on COM7: it holds no application$";
        QTest::newRow("no reply") << "connect" << false << "^Not connected to ID #2 on COM7: No reply to the Connect frame$";
        QTest::newRow("disconnected") << "disconnect" << true << "^Disconnected from ID #2 on COM7$";
        // The time is really measured, so the pattern accepts both forms: tenths of a second, such
        // as "0.0 s", or the clock form up to 9 seconds.
        QTest::newRow("application written") << "write-app" << true
                                             << "^app.xml written to ID #2 on COM7: every frame acknowledged and the descriptor read back, 7 frames, (0\\.\\d s|00:00:0\\d)$";
        QTest::newRow("application failed") << "write-app" << false
                                            << "^Write error: The application of ID #2 is incomplete and must be "
                                               "written again. No reply to body frame 28 of 101$";
        QTest::newRow("data read") << "read" << true
                                   << "^Data segment of ID #2 on COM7 read into data.bin, 512 bytes, (0\\.\\d s|00:00:0\\d)$";
        QTest::newRow("read failed") << "read" << false << "^Read error: No reply to body frame 28 of 101$";
        QTest::newRow("data written") << "write-data" << true
                                      << "^data.bin written to the data segment of ID #2 on COM7 and read back, 512 bytes, "
                                         "(0\\.\\d s|00:00:0\\d)$";
    }
    void statusLineTellsTheOutcome()
    {
        QFETCH(QString, action);
        QFETCH(bool, succeeds);
        QFETCH(QString, told);
        model->Configuration->SetPort(6);
        chooseFiles();
        QFile data(file("data.bin"));
        // The recorder's operations move no bytes, so the file gets its 512 bytes beforehand, the
        // size that the read and write rows expect to be told.
        QVERIFY(data.open(QIODevice::WriteOnly) && data.write(QByteArray(512, 'x')) == 512);
        data.close();
        // The file exists by now, so the read row asks whether to overwrite it and needs a "yes"
        // to go on.
        dialogs->ConfirmAnswer = true;
        // Port and connection are set up while the recorder still succeeds. The "open" rows skip
        // this, as opening is the step they test.
        if (action != "open") {
            QVERIFY(presenter->OpenPort());
            presenter->Connect();
        }
        // Set after the preparation, so that a failing row fails in the action it names. Both
        // switches are needed because Connect() follows connects and the others follow answer.
        programmator->answer = succeeds;
        programmator->connects = succeeds;
        if (action == "open")
            presenter->OpenPort();
        else if (action == "connect")
            presenter->Connect();
        else if (action == "disconnect")
            presenter->Disconnect();
        else if (action == "write-app")
            presenter->WriteApplication();
        else if (action == "read")
            presenter->ReadData();
        else
            presenter->WriteData();
        QVERIFY2(QRegularExpression(told).match(view.statusText).hasMatch(), qPrintable(view.statusText));
        // An outcome a box says is not announced by the line as well: one outcome, one utterance.
        QCOMPARE(view.statusSaidByABox, !dialogs->Messages.isEmpty());
        // A duration is read in words, the rest as shown.
        if (!view.statusSpoken.isEmpty()) {
            // The duration follows the last ", ". In "..., 512 bytes, 0.4 s" the cut falls after
            // "bytes"; both texts must agree up to there, and cut + 2 skips the comma and the
            // space.
            const qsizetype cut = view.statusText.lastIndexOf(QStringLiteral(", "));
            QCOMPARE(view.statusSpoken.left(cut), view.statusText.left(cut));
            // One unit is enough here, because the shown pattern above allows no more than 9
            // seconds.
            QVERIFY2(QRegularExpression("^(0\\.\\d|\\d+) seconds?$").match(view.statusSpoken.mid(cut + 2)).hasMatch(),
                     qPrintable(view.statusSpoken));
        }
        QFile::remove(file("data.bin"));
    }

    void durationsShownAndSpoken_data()
    {
        QTest::addColumn<qint64>("milliseconds");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("under a second") << qint64(400) << "0.4 s" << "0.4 seconds";
        QTest::newRow("just under") << qint64(949) << "0.9 s" << "0.9 seconds";
        // One millisecond past the row above: 950 ms rounds to 1.0 s, which is no longer under a
        // second, so the clock form takes over. 949 ms still rounds to 0.9.
        QTest::newRow("rounded to one") << qint64(950) << "00:00:01" << "1 second";
        QTest::newRow("the trial's write") << qint64(74000) << "00:01:14" << "1 minute 14 seconds";
        QTest::newRow("whole minute") << qint64(60000) << "00:01:00" << "1 minute";
        // 3605 s is one hour, no minutes and 5 seconds: the clock form keeps the 00, while speech
        // leaves the empty unit out.
        QTest::newRow("hour and seconds") << qint64(3605000) << "01:00:05" << "1 hour 5 seconds";
        // 7322 s is 7200 + 120 + 2, so the three units are all 2 and all take the plural.
        QTest::newRow("plurals") << qint64(7322000) << "02:02:02" << "2 hours 2 minutes 2 seconds";
    }
    void durationsShownAndSpoken()
    {
        QFETCH(qint64, milliseconds);
        QFETCH(QString, shown);
        QFETCH(QString, spoken);
        QCOMPARE(ShownDuration(milliseconds), shown);
        QCOMPARE(SpokenDuration(milliseconds), spoken);
    }

    // A file name is put into a sentence as it stands: "%1" or "%2" in it is not a place for the
    // next value, as it would be were the values inserted one after another.
    void fileNamesWithPercentSignsAreToldAsTheyAre_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("told");
        // With values put in one after another, the "%1" and "%2" of this name would be taken for
        // places and swallow the module or the port.
        QTest::newRow("application written") << "write-app" << "fw%1%2.xml written to ID #2 on COM7: every frame acknowledged and the descriptor read back, ";
        QTest::newRow("data read") << "read" << "Data segment of ID #2 on COM7 read into seg%2.bin, ";
        QTest::newRow("data written") << "write-data" << "seg%2.bin written to the data segment of ID #2 on COM7 ";
    }
    void fileNamesWithPercentSignsAreToldAsTheyAre()
    {
        QFETCH(QString, action);
        QFETCH(QString, told);
        model->Configuration->SetPort(6);
        // The copy stays in the folder for the following rows. QFile::copy does not replace an
        // existing file and would fail on the second one.
        if (!QFileInfo::exists(file("fw%1%2.xml")))
            QVERIFY(QFile::copy(fixture("ordinary.xml"), file("fw%1%2.xml")));
        dialogs->FileNames = {file("fw%1%2.xml")};
        presenter->OpenApplicationFile();
        dialogs->FileNames = {file("seg%2.bin")};
        presenter->OpenDataFile();
        QVERIFY(presenter->OpenPort());
        presenter->Connect();
        if (action == "write-app") {
            presenter->WriteApplication();
        } else if (action == "read") {
            presenter->ReadData();
        } else {
            QFile data(file("seg%2.bin"));
            QVERIFY(data.open(QIODevice::WriteOnly) && data.write(QByteArray(512, 'x')) == 512);
            data.close();
            presenter->WriteData();
        }
        // Just the beginning is compared, as the rest of the line holds a size and a measured
        // time.
        QVERIFY2(view.statusText.startsWith(told), qPrintable(view.statusText));
        QFile::remove(file("seg%2.bin"));
    }

    // After the Connect frame the descriptor says which application answered.
    void connectSaysWhatTheModuleHolds_data()
    {
        QTest::addColumn<std::optional<TSegmentDescriptor>>("held");
        QTest::addColumn<QString>("told");
        // Four words of FFFF are what the presenter has to tell as no application, rather than as
        // one with a length and CRC of FFFF.
        QTest::newRow("blank") << std::optional(TSegmentDescriptor{{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}})
                               << "Connected to ID #2 on COM1: it holds no application";
        // 0FA0 3256 0200 AAFA: 4000 bytes; AAFA is the CRC of 0F A0 32 56 02 00.
        QTest::newRow("written") << std::optional(TSegmentDescriptor{{0x0FA0, 0x3256, 0x0200, 0xAAFA}})
                                 << "Connected to ID #2 on COM1: it holds an application of 4,000 bytes, CRC 3256";
        // With no value the recorder's ReadSegmentDescriptor() sets the failure text itself, and
        // that text ends the sentence.
        QTest::newRow("unreadable") << std::optional<TSegmentDescriptor>()
                                    << "Connected to ID #2 on COM1, but what it holds could not be read: No reply "
                                       "to the segment descriptor read";
    }
    void connectSaysWhatTheModuleHolds()
    {
        QFETCH(std::optional<TSegmentDescriptor>, held);
        QFETCH(QString, told);
        programmator->held = held;
        QVERIFY(presenter->OpenPort());
        presenter->Connect();
        // A Connect reads the descriptor once, whether or not the read succeeds.
        QCOMPARE(programmator->descriptorReads, 1);
        QCOMPARE(view.statusText, told);
        QVERIFY(view.last.Connected);   // the connection stands either way
        QVERIFY(dialogs->Shown.isEmpty());
    }

    // Before any write the panel says what the chosen file holds, or why it is no image. The
    // images are the device link's hand-computed fixtures.
    void chosenApplicationFileIsSummed_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("summary");
        // The size, CRC and data segment agree with the written descriptor quoted in
        // readBackFailureIsAWriteError_data(): 0007 is 7 bytes, BABC the CRC, and 0200 in
        // hexadecimal is 512.
        QTest::newRow("sound image") << fixture("ordinary.xml")
                                     << "An application of 7 bytes, CRC BABC, for a data segment of 512 bytes (word 2).";
        QTest::newRow("broken image") << fixture("wrong-body-crc.xml")
                                      << "wrong-body-crc.xml is not a valid application image: the image body fails "
                                         "its CRC test.";
        QTest::newRow("firmware, not an image")
            << file("fw.hex")
            << "fw.hex is an Intel HEX file, not an application image; make one with korvex-mkimage --word2 N fw.hex "
               "IMAGE.xml.";
    }
    void chosenApplicationFileIsSummed()
    {
        QFETCH(QString, path);
        QFETCH(QString, summary);
        // Two Intel HEX records: four data bytes at address 0 and the end record. The checksum F2
        // is sound, since 04+01+02+03+04 is 0E and 0E+F2 is 100, so the file is turned down for
        // its kind and not for damage.
        QVERIFY(writeFile(file("fw.hex"), ":0400000001020304F2\n:00000001FF\n"));
        dialogs->FileNames = {path};
        presenter->OpenApplicationFile();
        // value(0) gives an empty string when no summary was set, so the check fails with the list
        // of calls instead of reading past the end. A sentence about the signature may follow,
        // hence startsWith.
        QVERIFY2(view.calls.filter("SetAppFileSummary ").value(0).startsWith("SetAppFileSummary " + summary),
                 qPrintable(view.calls.join("\n")));
    }

    // After the Connect frame the status names the release of the releases folder the module
    // holds, with its signer.
    void connectNamesTheReleaseItHolds()
    {
        QTemporaryDir keys;
        const auto maker = MakeMinisignKeys(keys.path(), "maker", "Blink board releases");
        QVERIFY(maker);
        // init() has already run, so the keys and releases set up from here on have to be looked
        // up at the Connect. The variables stay set after the test; the guard removes the folders
        // they point at.
        qputenv("XDG_CONFIG_HOME", file("config").toLocal8Bit());
        qputenv("XDG_DATA_HOME", file("data").toLocal8Bit());
        const auto cleanUp = qScopeGuard([this] {
            QDir(file("config")).removeRecursively();
            QDir(file("data")).removeRecursively();
        });
        QVERIFY(QDir().mkpath(UserConfigFolder() + "/trusted-keys"));
        // Trust comes from the public key lying in the trusted-keys folder; without it the
        // signature below would have no known key to be checked against.
        QVERIFY(QFile::copy(maker->PublicFile, UserConfigFolder() + "/trusted-keys/maker.pub"));
        const QString releases = file("data/korvex/releases");
        QVERIFY(QDir().mkpath(releases));
        // The file name given here is the one the status line must repeat as the release.
        QVERIFY(QFile::copy(fixture("ordinary.xml"), releases + "/blink-1.4.2.xml"));
        // The last argument is the comment signed along with the file, which the status line
        // quotes after the signer.
        QVERIFY(MinisignFile(keys.path(), *maker, releases + "/blink-1.4.2.xml", "release 1.4.2"));
        TKorvexFileConverter converter;
        const TImageFileCheck image = CheckApplicationImageFile(converter, fixture("ordinary.xml"));
        QVERIFY(image.IsValid());
        // The module is given the descriptor worked out from the same image as the release, which
        // is what lets the presenter match the two.
        programmator->held = DescriptorOfImage(ImageBytes(image.Image.Header));

        QVERIFY(presenter->OpenPort());
        presenter->Connect();
        QCOMPARE(view.statusText, QStringLiteral("Connected to ID #2 on COM1: it holds an application of 7 bytes, CRC "
                                                 "BABC; it holds blink-1.4.2.xml, signed by key %1 (Blink board "
                                                 "releases): \"release 1.4.2\"").arg(maker->KeyId));
    }

    // The summary of the chosen file names who signed it, or says it is not signed; Write checks
    // the file again, and sends nothing of one that claims an origin falsely, nor, under the
    // machine's policy, of one not signed by a trusted key: the status line says why.
    void signerInTheSummaryAndTheRefusalAtWrite_data()
    {
        QTest::addColumn<QString>("signing");   // maker, none, changed or unsound (after it was signed)
        QTest::addColumn<bool>("machinePolicy");
        // "%1" and "%2" stand for the key's number and the policy file's path, which are known
        // just when the test runs and are filled in there.
        QTest::addColumn<QString>("signer");    // the summary's last sentence
        QTest::addColumn<QString>("refusal");   // the status line's; empty: written

        const QString signer = "Signed by key %1 (Blink board releases): \"release 1.4.2\".";
        const QString unsigned_ = "Not signed (there is no app.xml.minisig).";
        QTest::newRow("signed") << "maker" << false << signer << "";
        QTest::newRow("signed, under the policy") << "maker" << true << signer << "";
        QTest::newRow("not signed") << "none" << false << unsigned_ << "";
        // The summary is the same as without the policy; the policy is told at the write.
        QTest::newRow("not signed, under the policy")
            << "none" << true << unsigned_
            << "Write error: app.xml is not written: not signed (there is no app.xml.minisig), and the machine's policy "
               "(%2) requires a signature by a trusted key.";
        QTest::newRow("changed after the summary") << "changed" << false << signer
                                                   << "Write error: app.xml is not written: the signature by key %1 "
                                                      "(Blink board releases) does not verify: the file is not the one "
                                                      "that was signed.";
        // Both reasons are expected, the signature first and then the image's own fault.
        QTest::newRow("changed into an unsound image") << "unsound" << false << signer
                                                       << "Write error: app.xml is not written: the signature by key %1 "
                                                          "(Blink board releases) does not verify: the file is not the "
                                                          "one that was signed. app.xml is not a valid application "
                                                          "image: the image body fails its CRC test.";
    }
    void signerInTheSummaryAndTheRefusalAtWrite()
    {
        QFETCH(QString, signing);
        QFETCH(bool, machinePolicy);
        QFETCH(QString, signer);
        QFETCH(QString, refusal);
        QTemporaryDir keys;
        const auto maker = MakeMinisignKeys(keys.path(), "maker", "Blink board releases");
        QVERIFY(maker);
        qputenv("XDG_CONFIG_HOME", file("config").toLocal8Bit());
        // A policy or key left behind would change the outcome of later tests, and an altered
        // app.xml would be used again by chooseFiles(), which copies the image just when it is
        // absent.
        const auto cleanUp = qScopeGuard([this] {
            QDir(MachineConfigFolder()).removeRecursively();
            QDir(UserConfigFolder()).removeRecursively();
            QFile::remove(file("app.xml.minisig"));
            QFile::remove(file("app.xml"));   // the image the tests after this one write
            QFile::copy(fixture("ordinary.xml"), file("app.xml"));
        });
        QVERIFY(QDir().mkpath(UserConfigFolder() + "/trusted-keys"));
        QVERIFY(QFile::copy(maker->PublicFile, UserConfigFolder() + "/trusted-keys/maker.pub"));
        const QString policy = MachineConfigFolder() + "/policy.conf";
        if (machinePolicy)
            QVERIFY(QDir().mkpath(MachineConfigFolder()) && writeFile(policy, "require-signed = yes\n"));
        // The row before may have left a changed image or its signature; QFile::copy does not
        // replace a file, and an old signature would spoil the "none" rows.
        QFile::remove(file("app.xml"));
        QFile::remove(file("app.xml.minisig"));
        QVERIFY(QFile::copy(fixture("ordinary.xml"), file("app.xml")));
        if (signing != "none")
            QVERIFY(MinisignFile(keys.path(), *maker, file("app.xml"), "release 1.4.2"));
        // Called after the signing, so that the summary made at the choice already sees the
        // signature. It clears the dialogs' and programmer's recordings but not view.calls, where
        // the summary is looked up below.
        chooseFiles();
        signer.replace("%1", maker->KeyId);
        // The marks are replaced by name. arg() fills the lowest mark present, so in the policy
        // row, which has no "%1", it would put the key's number in the place of the path.
        refusal.replace("%1", maker->KeyId).replace("%2", policy);
        const QString summary = view.calls.filter("SetAppFileSummary ").value(0);
        QVERIFY2(summary.startsWith("SetAppFileSummary An application of 7 bytes")
                     && summary.endsWith(" " + signer),
                 qPrintable(summary));

        // The signature covers the bytes of the file, so one added line break makes it fail
        // although the image inside is the same.
        if (signing == "changed")   // the same image, and a line more in its file
            QVERIFY(writeFile(file("app.xml"), readFile(file("app.xml")) + "\n"));
        if (signing == "unsound")
            QVERIFY(writeFile(file("app.xml"), readFile(fixture("wrong-body-crc.xml"))));
        presenter->WriteApplication();
        if (refusal.isEmpty()) {
            QCOMPARE(programmator->calls, QStringList{"WriteApplicationImage " + file("app.xml")});
        } else {
            QCOMPARE(view.statusText, refusal);
            QVERIFY(programmator->calls.isEmpty());
            // This refusal is told by the status line alone, unlike an unsound or foreign file,
            // which brings up a box.
            QVERIFY(dialogs->Shown.isEmpty());
        }
    }

    // Write on firmware that is no image tells what it is on its own: no overlay behind the
    // message, nothing asked of the module.
    void writeOnFirmwareSaysWhatItIsAlone()
    {
        // Chooses a sound image first; the HEX file then takes its place, so the write must go by
        // the latest choice.
        chooseFiles();
        QVERIFY(writeFile(file("blink.hex"), ":0400000001020304F2\n:00000001FF\n"));
        dialogs->FileNames = {file("blink.hex")};
        presenter->OpenApplicationFile();
        dialogs->Shown.clear();
        presenter->WriteApplication();
        const QString told = "blink.hex is an Intel HEX file, not an application image; make one with korvex-mkimage "
                             "--word2 N blink.hex IMAGE.xml.";
        QCOMPARE(dialogs->Shown, QStringList{"Write error | " + told});
        QVERIFY(!dialogs->progressVisibleAtMessage);
        QCOMPARE(view.statusText, "Write error: " + told);
        QVERIFY(programmator->calls.filter("WriteApplicationImage").isEmpty());
    }

    // A write the module does not read back fails at the step "verify", with where it differs
    // and what the module now holds.
    void readBackFailureIsAWriteError_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<TFailureCause>("cause");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("consequence");
        QTest::newRow("descriptor differs")
            << "write-app" << TFailureCause::ReadBackDiffers
            << "the descriptor reads 0000 FFFF 0200 ECB2, written 0007 BABC 0200 1D42"
            << "The application of ID #2 does not hold what was written and must be written again.";
        // The same step with another cause gives another consequence: without a reply nothing is
        // known to differ, so the advice is to write again to be sure.
        QTest::newRow("descriptor unread")
            << "write-app" << TFailureCause::NoReply << "no reply from the module within 1 s to the read-back"
            << "The application of ID #2 was written, every frame acknowledged, but its descriptor could not be read back; "
               "write it again to be sure.";
        QTest::newRow("data differs") << "write-data" << TFailureCause::ReadBackDiffers
                                      << "data byte 37 reads 5A, written 00"
                                      << "The data segment of ID #2 does not hold what was written and must be "
                                         "written again.";
    }
    void readBackFailureIsAWriteError()
    {
        QFETCH(QString, action);
        QFETCH(TFailureCause, cause);
        QFETCH(QString, text);
        QFETCH(QString, consequence);
        chooseFiles();
        // Step, cause and text are set, and ModuleIncomplete is left at its default, so the
        // consequence has to be worked out from the step, the cause and the action.
        TDeviceFailure readBack;
        readBack.Step = TFailureStep::Verify;
        readBack.Cause = cause;
        readBack.Text = text;
        programmator->writeFailure = readBack;
        action == "write-app" ? presenter->WriteApplication() : presenter->WriteData();
        // The box puts the step and text before the consequence, and the status line below puts
        // them after it, without the closing full stop.
        QCOMPARE(dialogs->Shown, QStringList{QStringLiteral("Write error | Verify: %1. %2").arg(text, consequence)});
        QCOMPARE(view.statusText, QStringLiteral("Write error: %1 Verify: %2").arg(consequence, text));
    }

    // A vanished port during a write leaves the panel closed and says what it left behind; one
    // between actions is noticed without any click.
    void aVanishedPortLeavesThePanelClosed()
    {
        QVERIFY(presenter->OpenPort());
        presenter->Connect();
        QVERIFY(view.portHeld && view.last.Connected);
        chooseFiles();
        // answer stays true, so the failure comes from the vanished port alone.
        programmator->duringOperation = [this] { programmator->vanish(); };
        presenter->WriteApplication();
        QVERIFY(!view.portHeld);
        QVERIFY(!view.last.Connected);
        QCOMPARE(view.statusText, QStringLiteral("Write error: The application of ID #2 is incomplete and must be "
                                                 "written again. The port went away during body frame 2 of 20"));
        QCOMPARE(dialogs->Shown, QStringList{"Write error | The port went away during body frame 2 of 20. The "
                                             "application of ID #2 is incomplete and must be written again."});

        // While vanished is set, fail() would turn down the OpenPort() below too.
        programmator->vanished.reset();
        programmator->duringOperation = nullptr;
        QVERIFY(presenter->OpenPort());   // one tick opens it again
        QVERIFY(view.statusText.startsWith("COM1 is open"));
    }
    // A port that goes away while the Connect reads what the module holds leaves no connection,
    // and the status line does not claim one.
    void aPortGoneWhileConnectingIsNoConnection()
    {
        programmator->vanishAtDescriptorRead = true;
        QVERIFY(presenter->OpenPort());
        // The Connect frame itself is answered here; the port goes at the descriptor read that
        // follows, so the connected state already reached has to be taken back.
        presenter->Connect();
        QVERIFY(!view.last.Connected);
        QVERIFY(!view.portHeld);
        QCOMPARE(view.statusText, QStringLiteral("Not connected to ID #2 on COM1: The port went away during body frame 2 "
                                                 "of 20"));
    }
    void aPortThatGoesAwayBetweenActionsIsNoticed()
    {
        QVERIFY(presenter->OpenPort());
        presenter->Connect();
        QVERIFY(view.portHeld && view.last.Connected);
        // The flags are changed directly instead of through vanish(), so no failure is recorded
        // and the presenter has nothing but the port's state to go by.
        programmator->Connected = false;
        programmator->PortOpened = false;
        // Runs the event loop for up to two seconds, which gives the presenter the chance to
        // notice by itself; no action is called in between.
        QTRY_VERIFY_WITH_TIMEOUT(!view.portHeld, 2000);
        QVERIFY(!view.last.Connected);
        QCOMPARE(view.statusText, QStringLiteral("The port of ID #2 on COM1 went away and is closed; plug the adapter "
                                                 "back in (or start the simulator again), then open the port again."));
        QVERIFY(dialogs->Shown.isEmpty());
    }

    // A read whose file could not be written would throw the module's data away; a pipe (with
    // or without a reader) is no file to keep a data segment in.
    void readChecksItsDestinationBeforeTheModule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("problem");
        QTest::newRow("missing folder") << "no-such-folder/data.bin" << "cannot be written";
        QTest::newRow("pipe") << "pipe.bin" << "is not a regular file";
    }

    void readChecksItsDestinationBeforeTheModule()
    {
        QFETCH(QString, name);
        QFETCH(QString, problem);
        // The pipe stays for the next row, and mkfifo fails on a name that exists.
        if (!QFileInfo::exists(file("pipe.bin")))
            QVERIFY(::mkfifo(QFile::encodeName(file("pipe.bin")).constData(), 0600) == 0);
        QVERIFY(presenter->OpenPort());
        presenter->Connect();
        dialogs->FileNames = {file(name)};
        dialogs->ConfirmAnswer = true;   // "Overwrite?", for the pipe
        presenter->OpenDataFile();
        dialogs->Shown.clear();
        // Drops the entries of OpenPort and Connect, so an empty list afterwards means that the
        // read did not reach the programmer.
        programmator->calls.clear();
        presenter->ReadData();
        QVERIFY(programmator->calls.isEmpty());
        // The last entry is taken because the overwrite question may come before the error.
        const QString shown = dialogs->Shown.last();
        QVERIFY2(shown.startsWith("Read error | ") && shown.contains(problem)
                     && shown.contains("Nothing was read from the module"),
                 qPrintable(shown));
        QVERIFY(view.statusText.startsWith("Read error: "));
    }

    void closingDuringAnActionWaitsForItsEnd()
    {
        // An idle presenter answers false and leaves the callback alone, so the caller closes at
        // once by itself.
        QVERIFY(!presenter->CloseWhenIdle([] { QFAIL("closed by an idle presenter"); }));
        QVERIFY(presenter->OpenPort());
        presenter->Connect();
        chooseFiles();
        bool closed = false;
        // Asked for during the write, the closing is accepted with true and put off. The callback
        // refers to a local variable, which is sound because it runs before WriteApplication()
        // returns, as the check of closed shows.
        programmator->duringOperation = [&] {
            QVERIFY(presenter->CloseWhenIdle([&] { closed = true; }));
            QVERIFY(view.statusText.startsWith("The window closes when"));
        };
        presenter->WriteApplication();
        QVERIFY(closed);
        // The write is finished first, and then the presenter disconnects and closes the port on
        // its own account.
        QCOMPARE(programmator->calls, (QStringList{"WriteApplicationImage " + file("app.xml"), "Disconnect", "ClosePort"}));
        QVERIFY(!view.portHeld);
    }

private:
    // Puts a test into the state after both files were chosen. It empties the dialogs' Shown list
    // and the programmer's calls, so what a test finds there comes from its own actions;
    // view.calls is kept. Settings such as answer are not touched. A connection made before the
    // call stays, though its entries are gone.
    void chooseFiles()
    {
        // A sound image, as Write checks the file before the overlay comes up.
        if (!QFileInfo::exists(file("app.xml")))
            QVERIFY(QFile::copy(fixture("ordinary.xml"), file("app.xml")));
        dialogs->FileNames = {file("app.xml")};
        presenter->OpenApplicationFile();
        dialogs->FileNames = {file("data.bin")};
        presenter->OpenDataFile();
        dialogs->Shown.clear();
        programmator->calls.clear();
    }
};

// Makes the main function that runs the slots. The class is declared in a source file, so the
// generated code for Q_OBJECT has to be included after it.
QTEST_MAIN(LoadingViewPresenterTest)
#include "tst_LoadingViewPresenter.moc"
