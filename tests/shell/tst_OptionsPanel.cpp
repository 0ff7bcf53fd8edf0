// The Options panel with its presenter and a real configuration store in a temporary current
// directory: what the list shows, what a user's pick changes, what Save writes.

#include "platform/files/FileIo.h"
#include "platform/serial/ComPortClaim.h"
#include "platform/serial/ComPortDescription.h"
#include "platform/serial/ComPortNames.h"
#include "platform/served/PseudoTerminal.h"
#include "platform/widgets/StatusLine.h"
#include "shell/OptionsU.h"
#include "shell/OptionsUPresenter.h"
#include "storage/ConfigurationU.h"
#include "tests/support/CurrentDirectory.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/SettingsFile.h"
#include "tests/support/TestFiles.h"
#include "tests/support/UnprivilegedUser.h"

#include <QDir>
#include <QTemporaryDir>

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// The panel built the way the main window builds it, over the store of Config.xml.
struct OptionsPanel {
    std::shared_ptr<TConfiguration> configuration = std::make_shared<TConfiguration>();
    TdlgOptions panel;

    OptionsPanel()
    {
        configuration->Load();
        panel.SetPresenter(std::make_shared<TOptionsUPresenter>(&panel, configuration));
        panel.show();
    }

    // A pick as the user makes it: keys on the focused list.
    void pickWithKeys(Qt::Key key, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(panel.cbPort, key);
    }

    QString description() const { return panel.lbPortDescription->text(); }
    QString notice() const { return panel.lbNotice->text(); }
};

// COMn links of this test's own, out of reach of simulators other programs run meanwhile.
struct TTemporaryConfigHome {
    QTemporaryDir folder;
    QByteArray previous = qgetenv("XDG_CONFIG_HOME");

    TTemporaryConfigHome() { qputenv("XDG_CONFIG_HOME", folder.path().toLocal8Bit()); }
    ~TTemporaryConfigHome() { qputenv("XDG_CONFIG_HOME", previous); }
};

// How often a widget came into view: each time is an announcement for a notification.
class TShowCount : public QObject {
public:
    explicit TShowCount(QWidget *widget) { widget->installEventFilter(this); }
    int Count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        Count += event->type() == QEvent::Show;
        return false;
    }
};

} // namespace

class OptionsPanelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listHoldsEveryComPort();
    void showsTheStoredPort_data();
    void showsTheStoredPort();
    void userPickIsKeptInMemoryOnly();
    void selectionByTheProgramIsNoPick();
    void saveWritesTheFile();
    void saveWithoutAPickRewritesTheFile();
    void failedSaveSaysWhyAndKeepsTheFile();
    void pickWhileAPortIsHeldSaysItStaysInUse();
    void presentPortsAreMarked();
    void aPortThisUserMayNotOpenIsMarkedApart();
    void aPickIsToldAndARefreshKeepsQuiet();
    void comingBackSaysNothingHeardBefore();
    void panelReleasesThePresenterAndTheStore();
};

void OptionsPanelTest::listHoldsEveryComPort()
{
    TTemporaryCurrentDirectory folder;
    OptionsPanel options;
    QComboBox *list = options.panel.cbPort;
    QCOMPARE(list->count(), 255);
    for (int i = 0; i < list->count(); ++i)
        QCOMPARE(list->itemText(i), QStringLiteral("COM%1").arg(i + 1));
    QVERIFY(!list->isEditable());
    QCOMPARE(options.panel.windowTitle(), QStringLiteral("Options"));
    QCOMPARE(options.panel.btnSave->text(), QStringLiteral("Save"));
}

void OptionsPanelTest::showsTheStoredPort_data()
{
    QTest::addColumn<QByteArray>("file");   // empty: no Config.xml
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("describes");
    QTest::newRow("no file: COM1") << QByteArray() << 0 << 0 << "COM1 ";
    QTest::newRow("COM7") << configFile(6) << 6 << 6 << "COM7 ";
    QTest::newRow("COM255") << configFile(254) << 254 << 254 << "COM255 ";
    QTest::newRow("index 255") << configFile(255) << 255 << -1
                               << "The stored port index 255 is not in the list";
    QTest::newRow("negative") << configFile(-3) << -3 << -1
                              << "The stored port index -3 is not in the list";
}

void OptionsPanelTest::showsTheStoredPort()
{
    QFETCH(QByteArray, file);
    QFETCH(int, stored);
    QFETCH(int, selected);
    QFETCH(QString, describes);
    TTemporaryCurrentDirectory folder;
    if (!file.isEmpty())
        QVERIFY(writeFile("Config.xml", file));

    OptionsPanel options;
    QCOMPARE(options.panel.cbPort->currentIndex(), selected);
    QVERIFY2(options.description().startsWith(describes), qPrintable(options.description()));
    // Building the panel is no pick: nothing stored, nothing written.
    QCOMPARE(readFile("Config.xml"), file);
    QCOMPARE(options.configuration->GetPort(), stored);
}

void OptionsPanelTest::userPickIsKeptInMemoryOnly()
{
    TTemporaryCurrentDirectory folder;
    QVERIFY(writeFile("Config.xml", configFile(2)));
    OptionsPanel options;
    options.pickWithKeys(Qt::Key_Down, 4);
    QCOMPARE(options.panel.cbPort->currentText(), QStringLiteral("COM7"));
    QCOMPARE(options.configuration->GetPort(), 6);
    QVERIFY2(options.description().startsWith("COM7 "), qPrintable(options.description()));
    QCOMPARE(readFile("Config.xml"), configFile(2));

    // Out of the list's reach, a stored index outside it is kept until the user picks.
    options.configuration->SetPort(400);
    options.panel.SetPortIndex(400);
    QCOMPARE(options.panel.cbPort->currentIndex(), -1);
    QCOMPARE(options.configuration->GetPort(), 400);
}

void OptionsPanelTest::selectionByTheProgramIsNoPick()
{
    TTemporaryCurrentDirectory folder;
    OptionsPanel options;
    options.panel.SetPortIndex(9);
    QCOMPARE(options.panel.cbPort->currentText(), QStringLiteral("COM10"));
    QCOMPARE(options.configuration->GetPort(), 0);
}

void OptionsPanelTest::saveWritesTheFile()
{
    TTemporaryCurrentDirectory folder;
    OptionsPanel options;
    options.pickWithKeys(Qt::Key_End);
    QTest::mouseClick(options.panel.btnSave, Qt::LeftButton);
    QCOMPARE(readFile("Config.xml"), configFile(254));
    // Announced as the Load panel's status line is: its notification shown, named by its sentence.
    const QString saved = "Saved to " + QDir::toNativeSeparators(QDir::current().absoluteFilePath("Config.xml"));
    QCOMPARE(options.notice(), saved);
    QVERIFY(options.panel.lbNotice->Announcer()->isVisibleTo(&options.panel));
    QAccessibleInterface *notice = QAccessible::queryAccessibleInterface(options.panel.lbNotice->Announcer());
    QCOMPARE(notice->role(), QAccessible::Notification);
    QCOMPARE(notice->text(QAccessible::Name), saved);

    TConfiguration nextStart;
    nextStart.Load();
    QCOMPARE(nextStart.GetPort(), 254);
}

void OptionsPanelTest::saveWithoutAPickRewritesTheFile()
{
    TTemporaryCurrentDirectory folder;
    QVERIFY(writeFile("Config.xml", "<config Application=\"TarselKorvex\" Version=\"1\"><Port>3</Port></config>"));
    OptionsPanel options;
    QTest::mouseClick(options.panel.btnSave, Qt::LeftButton);
    QCOMPARE(readFile("Config.xml"), configFile(3));
}

void OptionsPanelTest::failedSaveSaysWhyAndKeepsTheFile()
{
#ifdef Q_OS_UNIX
    TTemporaryCurrentDirectory folder;
    TInstalledDialogs dialogs;
    QVERIFY(writeFile("Config.xml", configFile(3)));
    OptionsPanel options;
    options.pickWithKeys(Qt::Key_End);   // COM255: a longer file than the one there
    {
        TFileSizeLimit fullDisk(configFile(3).size());
        QVERIFY(fullDisk.Active);
        QTest::mouseClick(options.panel.btnSave, Qt::LeftButton);
    }
    QCOMPARE(readFile("Config.xml"), configFile(3));
    QCOMPARE(QDir::current().entryList(QDir::Files | QDir::Hidden), QStringList("Config.xml"));
    QCOMPARE(dialogs->Messages.size(), 1);
    const QString message = dialogs->Messages.first();
    QVERIFY2(message.startsWith("The port could not be saved; the file keeps the port saved before. | "),
             qPrintable(message));
    QVERIFY2(message.contains("Config.xml") && message.contains("File too large") && !message.contains(".."),
             qPrintable(message));
    QVERIFY2(message.endsWith("Korvex keeps the port in Config.xml in the folder it was started from, "
                              + QDir::toNativeSeparators(QDir::currentPath()) + ". Start Korvex from a folder you may "
                              "write to (the menu entry starts it in your home folder)."),
             qPrintable(message));
    QCOMPARE(options.notice(), "Not saved to " + QDir::toNativeSeparators(QDir::current().absoluteFilePath("Config.xml")));
    QVERIFY(!options.panel.lbNotice->Announcer()->isVisibleTo(&options.panel));   // the box says it

    QTest::mouseClick(options.panel.btnSave, Qt::LeftButton);   // room again: saved, no message
    QCOMPARE(readFile("Config.xml"), configFile(254));
    QCOMPARE(dialogs->Messages.size(), 1);
    QVERIFY(options.panel.lbNotice->Announcer()->isVisibleTo(&options.panel));
#else
    QSKIP("needs a per-process file size limit");
#endif
}

void OptionsPanelTest::panelReleasesThePresenterAndTheStore()
{
    TTemporaryCurrentDirectory folder;
    auto configuration = std::make_shared<TConfiguration>();
    const std::weak_ptr<TConfiguration> store = configuration;
    {
        TdlgOptions panel;
        panel.SetPresenter(std::make_shared<TOptionsUPresenter>(&panel, std::move(configuration)));
        QVERIFY(!store.expired());
    }
    QVERIFY(store.expired());
    QVERIFY(!QFile::exists("Config.xml"));   // nothing is saved when the panel goes
}

void OptionsPanelTest::pickWhileAPortIsHeldSaysItStaysInUse()
{
    TTemporaryCurrentDirectory folder;
    auto configuration = std::make_shared<TConfiguration>();
    TdlgOptions panel;
    auto presenter = std::make_shared<TOptionsUPresenter>(&panel, configuration);
    panel.SetPresenter(presenter);
    int held = 3;
    presenter->HeldPort = [&held] { return held; };
    presenter->SetPort(6);
    QCOMPARE(panel.lbNotice->text(), "COM3 stays in use until \"Holded Port\" is unticked on the Load panel.");
    presenter->SetPort(2);   // the held port itself
    QVERIFY(panel.lbNotice->text().isEmpty());
    held = 0;
    presenter->SetPort(6);
    QVERIFY(panel.lbNotice->text().isEmpty());
}

// The marks follow the devices: a simulator started while the panel is in view shows within a
// refresh, with its terminal as the description; the item texts stay as they are.
void OptionsPanelTest::presentPortsAreMarked()
{
    TTemporaryCurrentDirectory folder;
    const TTemporaryConfigHome configHome;
    QVERIFY(QDir().mkpath(ComPortDirectory()));

    OptionsPanel options;
    QComboBox *list = options.panel.cbPort;
    QVERIFY(list->itemData(41, Qt::ToolTipRole).isNull());
    TPseudoTerminal terminal;
    QVERIFY(terminal.IsOpen());
    TComPortClaim claim;
    QVERIFY(claim.Claim(42, terminal.SlavePath()));
    QTRY_VERIFY_WITH_TIMEOUT(!list->itemData(41, Qt::ToolTipRole).isNull(), 3 * TdlgOptions::RefreshIntervalMs);
    const QString said = "Present: pseudo-terminal " + terminal.SlavePath() + " (a simulated module)";
    QCOMPARE(list->itemData(41, Qt::ToolTipRole).toString(), said);
    QCOMPARE(list->itemData(41, Qt::AccessibleDescriptionRole).toString(), said);
    QVERIFY(list->itemIcon(41).cacheKey() != list->itemIcon(40).cacheKey());   // the mark
    QCOMPARE(list->itemText(41), QStringLiteral("COM42"));

    // A network line is not called present: nothing listens at this one, and the list cannot
    // know that without reaching it, which it never does.
    ReplaceFileContent(ComPortDirectory() + "/com43", "tcp://127.0.0.1:9\n");
    QTRY_VERIFY_WITH_TIMEOUT(!list->itemData(42, Qt::ToolTipRole).isNull(), 3 * TdlgOptions::RefreshIntervalMs);
    QCOMPARE(list->itemData(42, Qt::ToolTipRole).toString(),
             QStringLiteral("Not checked: network line tcp://127.0.0.1:9, reached when the port is opened"));
    const qint64 networkMark = list->itemIcon(42).cacheKey();
    QVERIFY(networkMark != list->itemIcon(41).cacheKey() && networkMark != list->itemIcon(40).cacheKey());

    claim.Release();
    QTRY_VERIFY_WITH_TIMEOUT(list->itemData(41, Qt::ToolTipRole).isNull(), 3 * TdlgOptions::RefreshIntervalMs);
}

// Two simulated lines, one on a terminal whose mode keeps this user out: that one carries a mark
// of its own, with the reason and what to do, in the list and in the line under it. Only a user
// other than root is kept out, so as root this runs as nobody.
void OptionsPanelTest::aPortThisUserMayNotOpenIsMarkedApart()
{
    if (const TNobodyRun run = RunAgainAsNobody(); run.Ran) {
        QVERIFY2(run.Passed, run.Output.constData());
        return;
    }
    TTemporaryCurrentDirectory folder;
    const TTemporaryConfigHome configHome;
    TPseudoTerminal open, forbidden;
    TComPortClaim openClaim, forbiddenClaim;
    QVERIFY(openClaim.Claim(41, open.SlavePath()) && forbiddenClaim.Claim(42, forbidden.SlavePath()));
    QVERIFY(QFile::setPermissions(forbidden.SlavePath(), {}));
    const QString owner = QFileInfo(forbidden.SlavePath()).owner();
    const QString refusal = QStringLiteral("this user may not open the device; it belongs to %1 and no group may open "
                                           "it; run as %1 or ask an administrator").arg(owner);

    OptionsPanel options;
    QComboBox *list = options.panel.cbPort;
    QCOMPARE(list->itemData(40, Qt::ToolTipRole).toString(),
             "Present: pseudo-terminal " + open.SlavePath() + " (a simulated module)");
    const QString said = "Present, not open to this user: pseudo-terminal " + forbidden.SlavePath()
                         + " (a simulated module); " + refusal;
    QCOMPARE(list->itemData(41, Qt::ToolTipRole).toString(), said);
    QCOMPARE(list->itemData(41, Qt::AccessibleDescriptionRole).toString(), said);
    const qint64 present = list->itemIcon(40).cacheKey(), refused = list->itemIcon(41).cacheKey();
    QVERIFY(present != refused && refused != list->itemIcon(42).cacheKey());

    options.pickWithKeys(Qt::Key_Down, 41);
    QCOMPARE(options.description(), "COM42 is the link com42 to " + forbidden.SlavePath() + ", but " + refusal);
}

// A screen reader hears an arrow key's pick through the line under the list, shown anew as a
// notification; a refresh that finds the same ports neither shows the line again nor rewrites an
// item (each rewrite of the chosen port's item reaches assistive technology as a new value).
// COM1, the chosen port, is a present one: the case in which rewritten marks were heard.
void OptionsPanelTest::aPickIsToldAndARefreshKeepsQuiet()
{
    TTemporaryCurrentDirectory folder;
    const TTemporaryConfigHome configHome;
    TPseudoTerminal terminal;
    TComPortClaim claim;
    QVERIFY(claim.Claim(1, terminal.SlavePath()));

    auto configuration = std::make_shared<TConfiguration>();
    TdlgOptions panel;
    auto presenter = std::make_shared<TOptionsUPresenter>(&panel, configuration);
    panel.SetPresenter(presenter);
    panel.show();
    QCOMPARE(panel.lbPortDescription->text(), ComPortDescription(1));
    TShowCount shown(panel.lbPortDescription->Announcer());
    QSignalSpy rewritten(panel.cbPort->model(), &QAbstractItemModel::dataChanged);

    presenter->Refresh();
    QCOMPARE(shown.Count, 0);
    QCOMPARE(rewritten.count(), 0);

    QTest::keyClick(panel.cbPort, Qt::Key_Down);
    QCOMPARE(shown.Count, 1);
    QAccessibleInterface *line = QAccessible::queryAccessibleInterface(panel.lbPortDescription->Announcer());
    QCOMPARE(line->role(), QAccessible::Notification);
    QCOMPARE(line->text(QAccessible::Name), ComPortDescription(2));
    presenter->Refresh();
    QCOMPARE(shown.Count, 1);
    QCOMPARE(rewritten.count(), 0);
}

// The window slides the panel out of view and back: its lines were heard when they came, and
// are read again only when asked.
void OptionsPanelTest::comingBackSaysNothingHeardBefore()
{
    TTemporaryCurrentDirectory folder;
    OptionsPanel options;
    options.pickWithKeys(Qt::Key_Down);
    QTest::mouseClick(options.panel.btnSave, Qt::LeftButton);
    TShowCount noticeShown(options.panel.lbNotice->Announcer());
    TShowCount descriptionShown(options.panel.lbPortDescription->Announcer());

    options.panel.hide();
    options.panel.show();

    QCOMPARE(noticeShown.Count, 0);
    QCOMPARE(descriptionShown.Count, 0);
    const QString saved = "Saved to " + QDir::toNativeSeparators(QDir::current().absoluteFilePath("Config.xml"));
    QCOMPARE(QAccessible::queryAccessibleInterface(options.panel.lbNotice)->text(QAccessible::Name), saved);
    QCOMPARE(QAccessible::queryAccessibleInterface(options.panel.lbPortDescription)->text(QAccessible::Name),
             ComPortDescription(2));

    options.pickWithKeys(Qt::Key_Down);   // what changes is news again
    QCOMPARE(descriptionShown.Count, 1);
}

QTEST_MAIN(OptionsPanelTest)
#include "tst_OptionsPanel.moc"
