// The 2013 edition in-process: its Load panel (two states, its own texts and places, a module
// choice that reaches only the presenter), its presenter's way of connecting, its About panel,
// and the whole program started the way its entry starts it, with a settings file of its own.

#include "devicelink/LoaderIntf.h"
#include "devicelink/McuIndex.h"
#include "editions/Korvex/KorvexEdition.h"
#include "editions/Korvex2013/About2013.h"
#include "editions/Korvex2013/ComPortProgrammator2013.h"
#include "editions/Korvex2013/Edition2013.h"
#include "editions/Korvex2013/Link2013.h"
#include "editions/Korvex2013/Loading2013.h"
#include "loading/LoadingViewPresenter.h"
#include "platform/serial/ComPortDescription.h"
#include "platform/serial/CommPortDriver.h"
#include "shell/Application.h"
#include "shell/Main.h"
#include "shell/MainViewPresenter.h"
#include "shell/ModelU.h"
#include "shell/OptionsU.h"
#include "storage/ConfigurationU.h"
#include "tests/support/CurrentDirectory.h"
#include "tests/support/LoadingPanelFixture.h"
#include "tests/support/SettingsFile.h"
#include "tests/support/TestFiles.h"
#include "tests/support/ToldToScreenReaders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// Checks the edition at three depths: the panel alone over a recording presenter, the real
// presenter over a recording loader, and the whole program driven by simulated clicks and keys. In
// the first two, a test compares the recorded list of calls whole, so a missing, extra or
// reordered call fails. The whole-program tests go through RunningProgram and read results from
// widgets, from the global ModelDM, from the settings file or from what screen readers were told.
// Settings files have relative names, so the current directory decides which file a program sees.
constexpr int Patience = 10000;   // ms an event loop may need on a busy machine

// The earlier panel has no port box: its port counts as held, so a Connect succeeds.
struct PanelFixture : TLoadingPanelFixture<TdlgLoading2013> {
    PanelFixture() { Presenter->PortOpen = true; }
};

// Object names as EnabledControls returns them. QCOMPARE on string lists compares order as well as
// content, so the order here matters.
const QStringList Disconnected{"cbMCU", "btnConnect"};
// The base for every connected row below: rows with files append their buttons after these three,
// again in the order the comparison needs.
const QStringList ConnectedNoFiles{"btnDisconnect", "btnOpenAppFile", "btnOpenDataFile"};

// Records the presenter's loader calls; every connect succeeds.
class FakeLoader : public ILoaderInterface {
public:
    // Holds the port, connect and descriptor calls in the order they came. Disconnect and the data
    // and application transfers are not logged.
    QStringList Calls;
    bool Connected = false;

    // The port passed in must carry a COM number, since it is dereferenced unchecked. The return
    // line is an assignment: it marks the fake connected and yields true.
    bool Connect(const TNamedLine &port) override
    {
        Calls << QStringLiteral("Connect %1").arg(*port.ComNumber());
        return Connected = true;
    }
    // Logs the COM number first and the module second, so module 4 on COM8 reads "SelectMcuIndex 8
    // 4". The index goes through QString::number to be written as digits.
    bool SelectMcuIndex(const TNamedLine &port, quint8 index) override
    {
        Calls << QStringLiteral("SelectMcuIndex %1 %2").arg(QString::number(*port.ComNumber()), QString::number(index));
        return Connected = true;
    }
    bool Disconnect() override
    {
        Connected = false;
        return true;
    }
    bool IsConnected() override { return Connected; }
    bool WriteApplication(const QString &) override { return true; }
    int GetProgress() override { return 0; }
    bool ReadData(const QString &) override { return true; }
    bool WriteData(const QString &) override { return true; }
    bool OpenPort(const TNamedLine &) override { return Unexpected(QStringLiteral("OpenPort")); }
    bool ClosePort() override { return Unexpected(QStringLiteral("ClosePort")); }
    bool IsPortOpened() override { return Unexpected(QStringLiteral("IsPortOpened")); }
    bool WriteApplicationImage(const TApplicationImage &, const QString &) override { return true; }
    bool WriteDataSegment(const QByteArray &, const QString &) override { return true; }
    qint64 BytesAcknowledged() override { return 0; }
    std::optional<TLineIdentity> OpenLine() override { return std::nullopt; }
    // Logged so that a test can see it come after the connect call, not before or instead of it.
    std::optional<TSegmentDescriptor> ReadSegmentDescriptor() override
    {
        Calls << QStringLiteral("ReadSegmentDescriptor");
        return TSegmentDescriptor{{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}};
    }
    TDeviceFailure LastFailure() override { return {}; }

private:
    // For calls a connect must not make through this loader: the name lands in Calls, where it
    // breaks the exact list comparison, and the caller gets a failure.
    bool Unexpected(const QString &call)
    {
        Calls << call;
        return false;
    }
};

// A program of either edition, started the way its entry starts it, with its window shown.
struct RunningProgram {
    // Must stay the first member: members are initialised in declaration order, and the two
    // references below are taken from the program this pointer owns. They are valid only as long
    // as it lives.
    std::unique_ptr<TKorvexProgram> program;
    TdlgMain &window;
    TMainViewPresenter &presenter;

    // Returns once the window is exposed, so the clicks and keys a test sends next go to a window
    // that is on screen.
    explicit RunningProgram(const TEdition &edition)
        : program(std::make_unique<TKorvexProgram>(edition)), window(program->MainWindow()),
          presenter(window.Presenter())
    {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    // Names the panel now in front; waiting for it to change is how a test knows that a move
    // between panels has come through.
    QString caption() const { return window.lbFormCaption->text(); }

    // Picks the port on the Options panel and saves it, as a user would.
    bool savePort(int index)
    {
        // Expects Options to be one step to the right, as it is from the Loading panel the program
        // starts on.
        QTest::mouseClick(window.btnMoveToRight, Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return caption() == "Options"; }, Patience))
            return false;
        QComboBox *list = presenter.OptionsView()->cbPort;
        // Home puts the list on its first entry whatever port was saved before, so the count of
        // Down keys equals the index: 6 means six Downs and ends on COM7.
        QTest::keyClick(list, Qt::Key_Home);
        for (int i = 0; i < index; ++i)
            QTest::keyClick(list, Qt::Key_Down);
        QTest::mouseClick(presenter.OptionsView()->btnSave, Qt::LeftButton);
        // False when the list ended elsewhere, for example when the index lies past the last
        // entry. This says nothing about the file; tests that care read it themselves.
        return list->currentIndex() == index;
    }
};

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data supplies the rows
// for the slot named before the suffix. Adding a data-driven test therefore needs both
// declarations.
class Edition2013Test : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void panelStartsDisconnectedWithItsOwnTexts();
    void panelHasTwoStates_data();
    void panelHasTwoStates();
    void moduleChoiceReachesOnlyThePresenter();
    void presenterConnectsAfterAPauseByTheChosenModule_data();
    void presenterConnectsAfterAPauseByTheChosenModule();
    void aboutPanelHasThreeLabels();
    void programStartsWithTheEarlierPanels();
    void chosenModuleIsToldBeforeConnect();
    void focusGoesToConnectWhenItsControlGoes_data();
    void focusGoesToConnectWhenItsControlGoes();
    void editionsDoNotShareTheirSetting();
    void comingBackToOptionsSaysNothingHeardBefore();
};

void Edition2013Test::panelStartsDisconnectedWithItsOwnTexts()
{
    PanelFixture f;
    f.Panel.show();
    QCoreApplication::processEvents();

    QCOMPARE(EnabledControls(f.Panel), Disconnected);
    QCOMPARE(f.Panel.windowTitle(), QStringLiteral("Loading"));
    // The member exists but stays null in this panel, so code that serves both editions has to
    // test it before use. The findChild line also rules out a check box kept under some other
    // name.
    QVERIFY(!f.Panel.chbHoldPort);
    QVERIFY(!f.Panel.findChild<QCheckBox *>());
    const QStringList items{"Main", "Main.Slave #1", "Main.Slave #2", "Main.Slave #3", "Main.Slave #4"};
    QCOMPARE(f.Panel.cbMCU->count(), items.size());
    for (int i = 0; i < items.size(); ++i)
        QCOMPARE(f.Panel.cbMCU->itemText(i), items.at(i));
    QCOMPARE(f.Panel.cbMCU->currentIndex(), 0);
    // The three controls share one row with gaps of 7 pixels: 96 + 113 = 209 and the next starts
    // at 216, then 216 + 89 = 305 and the next starts at 312.
    QCOMPARE(f.Panel.cbMCU->geometry(), QRect(96, 56, 113, 21));
    QCOMPARE(f.Panel.btnConnect->geometry(), QRect(216, 56, 89, 21));
    QCOMPARE(f.Panel.btnDisconnect->geometry(), QRect(312, 56, 89, 21));
    QCOMPARE(f.Panel.btnOpenAppFile->accessibleName(), QStringLiteral("Choose application file"));
    QCOMPARE(f.Panel.btnOpenDataFile->accessibleName(), QStringLiteral("Choose data file"));
    // Building and showing the panel must not report anything, in particular not the initial index
    // 0 as if the user had chosen it.
    QVERIFY2(f.Presenter->Calls.isEmpty(), qPrintable(f.Presenter->Calls.join(", ")));
}

void Edition2013Test::panelHasTwoStates_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("appFile");
    QTest::addColumn<QString>("dataFile");
    QTest::addColumn<QStringList>("enabled");

    const QString app = QStringLiteral("a.xml");
    const QString data = QStringLiteral("d.bin");
    QTest::newRow("disconnected") << false << "" << "" << Disconnected;
    // Same set as the row above: chosen files enable nothing until there is a connection.
    QTest::newRow("disconnected, files chosen") << false << app << data << Disconnected;
    QTest::newRow("connected") << true << "" << "" << ConnectedNoFiles;
    // One file at a time shows that each file unlocks only its own buttons: one for the
    // application, two for the data.
    QTest::newRow("connected, application file")
        << true << app << "" << (ConnectedNoFiles + QStringList{"btnWriteApp"});
    QTest::newRow("connected, data file")
        << true << "" << data << (ConnectedNoFiles + QStringList{"btnReadData", "btnWriteData"});
    QTest::newRow("connected, both files")
        << true << app << data
        << (ConnectedNoFiles + QStringList{"btnWriteApp", "btnReadData", "btnWriteData"});
}

void Edition2013Test::panelHasTwoStates()
{
    QFETCH(bool, connected);
    QFETCH(QString, appFile);
    QFETCH(QString, dataFile);
    QFETCH(QStringList, enabled);
    PanelFixture f;
    // Set before the click or the update below, because changing Status alone does not refresh the
    // panel.
    f.Presenter->Status.AppFileName = appFile;
    f.Presenter->Status.DataFileName = dataFile;
    // The connected state is reached through the real button, so the click's route to the
    // presenter is tested too. Without a click, UpdateView has to push the status to the panel.
    if (connected)
        QTest::mouseClick(f.Panel.btnConnect, Qt::LeftButton);
    else
        f.Presenter->UpdateView();
    QCOMPARE(EnabledControls(f.Panel), enabled);
}

void Edition2013Test::moduleChoiceReachesOnlyThePresenter()
{
    // 3 is a value the list never reaches here (it goes 0, 1, 2), so a write from the panel would
    // show in the check at the end.
    CurrentMcuIndex.Index = 3;   // the current edition's holder: this panel neither reads nor writes it
    PanelFixture f;
    f.Panel.show();
    QTest::keyClick(f.Panel.cbMCU, Qt::Key_Down);
    QTest::keyClick(f.Panel.cbMCU, Qt::Key_Down);
    QCOMPARE(f.Panel.cbMCU->currentText(), QStringLiteral("Main.Slave #2"));
    QTest::mouseClick(f.Panel.btnConnect, Qt::LeftButton);
    QTest::mouseClick(f.Panel.btnDisconnect, Qt::LeftButton);
    // Each Down key reports its own choice, so the module passed on the way, 1, is in the list as
    // well. Connect adds no further SelectMcu.
    QCOMPARE(f.Presenter->Calls, QStringList({"SelectMcu 1", "SelectMcu 2", "Connect", "Disconnect"}));
    QCOMPARE(CurrentMcuIndex.Index, 3);
    // The holder is global and outlives this test, so it goes back to 0 for those that follow.
    CurrentMcuIndex.Index = 0;
}

void Edition2013Test::presenterConnectsAfterAPauseByTheChosenModule_data()
{
    QTest::addColumn<int>("module");
    QTest::addColumn<QString>("call");
    // Module 0 goes through the plain Connect and the other row through SelectMcuIndex. The 8 in
    // both is the COM number, one more than the stored port index 7.
    QTest::newRow("Main") << 0 << "Connect 8";
    QTest::newRow("Main.Slave #4") << 4 << "SelectMcuIndex 8 4";
}

void Edition2013Test::presenterConnectsAfterAPauseByTheChosenModule()
{
    QFETCH(int, module);
    QFETCH(QString, call);
    // Created before the model, whose relative file name is resolved against the current
    // directory.
    TTemporaryCurrentDirectory folder;
    TModelDM model(QStringLiteral("Config.qzmxml"));
    model.Configuration->SetPort(7);   // COM8
    // Shared with the presenter, so the test can still read Calls after the connect.
    auto loader = std::make_shared<FakeLoader>();
    TSilentLoadingView view;
    TLoadingViewPresenter presenter(&view, loader, Korvex2013Link());
    QCOMPARE(presenter.SelectedIndex, 0);
    presenter.SelectMcu(quint8(module));
    QCOMPARE(presenter.SelectedIndex, module);

    QElapsedTimer clock;
    clock.start();
    presenter.Connect();
    // Connect returns only after the pause, so the time around the call includes it. Only a lower
    // bound is checked, since a busy machine may take longer.
    QVERIFY(clock.elapsed() >= Korvex2013Link().ConnectPauseMs);
    QCOMPARE(loader->Calls, QStringList({call, "ReadSegmentDescriptor"}));   // what the module holds, after it
    QVERIFY(view.Last.Connected);
}

void Edition2013Test::aboutPanelHasThreeLabels()
{
    TdlgAbout2013 about;
    QCOMPARE(about.Label1->text(), QStringLiteral("Korvex V260713.1"));
    QCOMPARE(about.Label1->geometry(), QRect(64, 24, 380, 41));
    // pixelSize is -1 for a font sized in points, so this also holds the label to a size in pixels
    // that does not vary with screen resolution.
    QCOMPARE(about.Label1->font().pixelSize(), 35);
    QVERIFY(about.Label2->text().startsWith(QStringLiteral("Программа Korvex предназначена")));
    QCOMPARE(about.Label2->geometry(), QRect(72, 104, 465, 113));
    QVERIFY(about.Label2->wordWrap());
    QCOMPARE(about.Label2->font().pixelSize(), 19);
    // One face for the whole sentence, not Cyrillic patched into a Latin-only face.
    const QString face = QFontInfo(about.Label2->font()).family();
    QVERIFY2(QFontDatabase::writingSystems(face).contains(QFontDatabase::Cyrillic), qPrintable(face));
    QVERIFY(about.Label3);
    QCOMPARE(about.Label3->objectName(), QStringLiteral("Label3"));
    QCOMPARE(about.Label3->text(), QStringLiteral("Tarsel, 2013"));
    QCOMPARE(about.Label3->geometry(), QRect(416, 272, 145, 30));
    QCOMPARE(about.Label3->font().pixelSize(), 13);
    QVERIFY(about.Label3->font().bold());
    QVERIFY(about.Label3->wordWrap());
    QCOMPARE(about.Label3->palette().color(QPalette::WindowText), QColor(Qt::black));
}

void Edition2013Test::programStartsWithTheEarlierPanels()
{
    TTemporaryCurrentDirectory folder;
    RunningProgram run(Edition2013());
    QCOMPARE(run.window.windowTitle(), QStringLiteral("Korvex"));
    QCOMPARE(run.caption(), QStringLiteral("Loading"));
    // The presenter hands out base-class pointers; a cast gives null if the program had built the
    // other edition's class.
    QVERIFY(dynamic_cast<TdlgLoading2013 *>(run.presenter.LoadingView()));
    QVERIFY(dynamic_cast<TdlgAbout2013 *>(run.presenter.AboutView()));
    QVERIFY(dynamic_cast<TComPortProgrammator2013 *>(ModelDM->Programmator.get()));
    QCOMPARE(EnabledControls(*run.presenter.LoadingView()), Disconnected);
    QVERIFY(!ModelDM->Programmator->PortDriver->Connected());   // start-up opens no port
}

void Edition2013Test::editionsDoNotShareTheirSetting()
{
    // One folder serves all three runs, so each finds what the earlier ones left there. The inner
    // blocks end one program before the next starts.
    TTemporaryCurrentDirectory folder;
    {
        RunningProgram run(Edition2013());
        QVERIFY(run.savePort(6));
    }
    QCOMPARE(readFile("Config.qzmxml"), configFile(6));
    QVERIFY(!QFile::exists("Config.xml"));
    {
        RunningProgram run(KorvexEdition());
        // The other edition starts at 0, not at the 6 just saved beside it.
        QCOMPARE(ModelDM->Configuration->GetPort(), 0);
        QVERIFY(run.savePort(9));
    }
    QCOMPARE(readFile("Config.xml"), configFile(9));
    RunningProgram run(Edition2013());
    // Still 6 after the other edition saved 9. The stored index is zero-based, hence COM7 in the
    // list.
    QCOMPARE(ModelDM->Configuration->GetPort(), 6);
    QCOMPARE(run.presenter.OptionsView()->cbPort->currentText(), QStringLiteral("COM7"));
}

// As in the current edition, a screen reader hears the module list's line when the window
// opens on it and at every choice; Connect opens the port itself, so it needs nothing else.
void Edition2013Test::chosenModuleIsToldBeforeConnect()
{
    // Listening starts before the program does; otherwise the line told as the window opens would
    // be missed.
    TToldToScreenReaders told;
    RunningProgram run(Edition2013());
    run.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&run.window));
    QComboBox *list = run.presenter.LoadingView()->cbMCU;
    // Focus arrives through the event loop some time after activation, so this waits for it; the
    // keys below count on the list having it.
    QTRY_VERIFY(list->hasFocus());
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    // Keeps only the module lines and expects exactly three: one for opening on Main and one for
    // each Down key.
    QCOMPARE(told.Notifications().filter(" on COM"),
             (QStringList{"notification Main on COM1; press Connect.", "notification Main.Slave #1 on COM1; press Connect.",
                          "notification Main.Slave #2 on COM1; press Connect."}));
}

// Without the port box, Connect is where the focus goes when Disconnect goes, whether the user
// disconnected or the line went away.
void Edition2013Test::focusGoesToConnectWhenItsControlGoes_data()
{
    QTest::addColumn<bool>("lineGone");
    QTest::newRow("Disconnect") << false;
    QTest::newRow("line gone") << true;
}

void Edition2013Test::focusGoesToConnectWhenItsControlGoes()
{
    QFETCH(bool, lineGone);
    // The panel sits in a window of its own here because hasFocus is true only inside an active
    // window.
    TPanelInAWindow<TdlgLoading2013> f;
    QVERIFY(QTest::qWaitForWindowActive(&f.Window));
    // This fixture is not PanelFixture, so the port has to be marked as held here for the connect
    // to succeed.
    f.Presenter->PortOpen = true;
    f.Panel->btnConnect->click();
    f.Panel->btnDisconnect->setFocus();
    QVERIFY(f.Panel->btnDisconnect->hasFocus());
    // Created only now, so that the setFocus above is not recorded and the single entry expected
    // below is the move to Connect.
    TToldToScreenReaders told;
    if (lineGone)
        f.LoseTheLine();
    else
        f.Panel->btnDisconnect->click();
    QVERIFY(f.Panel->btnConnect->hasFocus());
    QCOMPARE(told.Told, QStringList{QStringLiteral("focus Connect")});
}

// The window slides Options out and back: what was said there was heard as it came, once.
void Edition2013Test::comingBackToOptionsSaysNothingHeardBefore()
{
    TTemporaryCurrentDirectory folder;
    TToldToScreenReaders told;
    RunningProgram run(Edition2013());
    QVERIFY(run.savePort(2));
    QTest::mouseClick(run.window.btnMoveToLeft, Qt::LeftButton);
    // Each move is waited out by its caption before the next click, as the panels change over time
    // and not within the click.
    QTRY_COMPARE_WITH_TIMEOUT(run.caption(), QStringLiteral("Loading"), Patience);
    QTest::mouseClick(run.window.btnMoveToRight, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(run.caption(), QStringLiteral("Options"), Patience);

    QCOMPARE(told.Notifications().filter("notification Saved to ").size(), 1);
    // ComPortDescription takes the COM number and not the list index: port 2 was saved, which is
    // COM3. A count of 1 means that neither leaving nor coming back repeated it.
    QCOMPARE(told.CountOf("notification " + ComPortDescription(3)), 1);
}

int main(int argc, char *argv[])
{
    // Must exist before any widget is made. The exit code comes from qExec, which returns 0 when
    // every test passed.
    TKorvexApplication application(argc, argv, QStringLiteral("Korvex2013"));
    Edition2013Test test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Edition2013.moc"
