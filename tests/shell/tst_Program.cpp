// The whole program in-process, built the way its entry builds it: what the window shows at
// start, how the arrows move between the panels, what happens to a picked port with and
// without Save, the order of shutdown, and the general error handler.

#include "devicelink/ComPortProgrammator.h"
#include "devicelink/Loader.h"
#include "editions/Korvex/KorvexEdition.h"
#include "loading/CountDown.h"
#include "loading/Loading.h"
#include "loading/ProgressU.h"
#include "platform/widgets/UserDialogs.h"
#include "shell/AboutU.h"
#include "shell/Application.h"
#include "shell/Main.h"
#include "shell/MainViewPresenter.h"
#include "shell/ModelU.h"
#include "shell/OptionsU.h"
#include "shell/Slider.h"
#include "storage/ConfigurationU.h"
#include "tests/support/CurrentDirectory.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/SettingsFile.h"
#include "tests/support/TestFiles.h"
#include "tests/support/ToldToScreenReaders.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <stdexcept>

namespace {

constexpr int Patience = 10000;   // ms an event loop may need on a busy machine

// The running program with its window shown, in a temporary current directory whose port
// directory points COM7 at a device that does not exist.
struct RunningProgram {
    std::unique_ptr<TKorvexProgram> program = std::make_unique<TKorvexProgram>(KorvexEdition());
    TdlgMain &window = program->MainWindow();
    TMainViewPresenter &presenter = window.Presenter();

    RunningProgram()
    {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    QString caption() const { return window.lbFormCaption->text(); }

    bool slideTo(QToolButton *arrow, const QString &caption)
    {
        QTest::mouseClick(arrow, Qt::LeftButton);
        return QTest::qWaitFor([&] { return this->caption() == caption; }, Patience);
    }

    // The user's way to a port: the Options panel, then keys on the list.
    bool pickPort(int index)
    {
        if (!slideTo(window.btnMoveToRight, QStringLiteral("Options")))
            return false;
        QComboBox *list = presenter.OptionsView()->cbPort;
        QTest::keyClick(list, Qt::Key_Home);
        for (int i = 0; i < index; ++i)
            QTest::keyClick(list, Qt::Key_Down);
        return list->currentIndex() == index;
    }
};

// Every object of the accessible tree below `node`, depth first.
void CollectAccessibleTree(QAccessibleInterface *node, QList<QAccessibleInterface *> &into)
{
    for (int i = 0; i < node->childCount(); ++i) {
        if (QAccessibleInterface *child = node->child(i)) {
            into << child;
            CollectAccessibleTree(child, into);
        }
    }
}

// An object that fails while it handles an event, as a slot or handler with a bug would.
class FailingObject : public QObject {
protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::User)
            throw std::runtime_error("Config.xml: Permission denied");
        return QObject::event(event);
    }
};

} // namespace

class ProgramTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void startsOnTheLoadPanelWithoutSettings();
    void arrowsSlideBetweenThePanels();
    void pickedPortIsUsedAtOnceButKeptOnlyBySave();
    void keyboardStaysOnTheShownPanel();
    void screenReadersSeeOneWindowOfPanels();
    void chosenModuleIsToldBeforeConnect();
    void boxesOpenOverTheWindow();
    void shutdownGoesInReverseOrder();
    void exceptionInTheEventLoopIsShownAndTheProgramGoesOn();

private:
    std::unique_ptr<TTemporaryCurrentDirectory> Folder;
};

void ProgramTest::init()
{
    Folder = std::make_unique<TTemporaryCurrentDirectory>();
    qputenv("XDG_CONFIG_HOME", Folder->filePath("config-home").toLocal8Bit());
    QVERIFY(QDir().mkpath(Folder->filePath("config-home/korvex/ports")));
    QVERIFY(QFile::link(Folder->filePath("unplugged"), Folder->filePath("config-home/korvex/ports/com7")));
}

void ProgramTest::cleanup() { Folder.reset(); }

void ProgramTest::startsOnTheLoadPanelWithoutSettings()
{
    RunningProgram run;
    QVERIFY(ModelDM && dlgMain == &run.window && ProgressDlg && CountDownDlg);
    QVERIFY(!ProgressDlg->isVisible());
    QVERIFY(!CountDownDlg->isVisible());

    QCOMPARE(run.window.windowTitle(), QStringLiteral("Korvex"));
    // The launcher's icon, and the name that ties the window to that launcher.
    QVERIFY(!run.window.windowIcon().pixmap(QSize(48, 48)).isNull());
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("org.korvex.Korvex"));
    QCOMPARE(run.window.size(), QSize(600, 364));
    QCOMPARE(run.window.minimumSize(), run.window.maximumSize());
    QCOMPARE(run.window.pnlBG->geometry(), QRect(0, 41, 600, 323));
    QCOMPARE(run.window.frameGeometry().center(), run.window.screen()->availableGeometry().center());

    QCOMPARE(run.caption(), QStringLiteral("Load"));
    QVERIFY(run.presenter.LoadingView()->isVisible());
    QCOMPARE(run.presenter.LoadingView()->geometry(), QRect(0, 0, 600, 323));
    QVERIFY(!run.presenter.OptionsView()->isVisible());
    QVERIFY(!run.presenter.AboutView()->isVisible());
    QCOMPARE(run.presenter.OptionsView()->cbPort->currentText(), QStringLiteral("COM1"));
    QCOMPARE(run.presenter.LoadingView()->chbHoldPort->text(), QStringLiteral("Holded Port"));

    QVERIFY(!ModelDM->Loader->IsPortOpened());   // start-up opens no port
    QVERIFY(!QFile::exists("Config.xml"));
}

void ProgramTest::arrowsSlideBetweenThePanels()
{
    RunningProgram run;
    QToolButton *previous = run.window.btnMoveToRight;   // over the left arrow
    QToolButton *next = run.window.btnMoveToLeft;        // over the right arrow
    // Each says where it leads; one that leads nowhere is disabled and says only what it does.
    QCOMPARE(previous->accessibleName(), QStringLiteral("Previous panel: Options"));
    QCOMPARE(next->accessibleName(), QStringLiteral("Next panel: About"));

    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(run.caption(), QStringLiteral("Load"));   // the title changes when the slide ends
    QVERIFY(QTest::qWaitFor([&] { return run.caption() == "About"; }, Patience));
    QCOMPARE(run.presenter.AboutView()->pos(), QPoint(0, 0));
    QCOMPARE(run.presenter.LoadingView()->pos(), QPoint(-600, 0));

    QTest::mouseClick(next, Qt::LeftButton);   // About is the last panel
    QVERIFY(!run.presenter.Slider().Sliding());
    QCOMPARE(run.presenter.Slider().ItemIndex(), 2);

    QVERIFY(run.slideTo(previous, "Load"));
    QVERIFY(run.slideTo(previous, "Options"));
    QCOMPARE(run.presenter.OptionsView()->pos(), QPoint(0, 0));
    QCOMPARE(previous->accessibleName(), QStringLiteral("Previous panel"));
    QCOMPARE(next->accessibleName(), QStringLiteral("Next panel: Load"));
    QTest::mouseClick(previous, Qt::LeftButton);   // Options is the first
    QVERIFY(!run.presenter.Slider().Sliding());
    QCOMPARE(run.caption(), QStringLiteral("Options"));

    const auto *about = run.presenter.AboutView();
    QCOMPARE(about->Label1->text(), QStringLiteral("Korvex 2022.06.19 special"));
    QCOMPARE(about->Label2->text(), QStringLiteral("For MCU_INDEX Property Supporting Bootloaders"));
}

void ProgramTest::pickedPortIsUsedAtOnceButKeptOnlyBySave()
{
    {
        RunningProgram run;
        QVERIFY(run.pickPort(6));
        QVERIFY(run.slideTo(run.window.btnMoveToLeft, "Load"));
        QCheckBox *holdPort = run.presenter.LoadingView()->chbHoldPort;
        QTest::mouseClick(holdPort, Qt::LeftButton);
        QCOMPARE(holdPort->text(), QStringLiteral("Holded Port #7"));   // the pick, unsaved
        QVERIFY(!holdPort->isChecked());   // COM7 leads nowhere here
        QCOMPARE(ModelDM->Configuration->GetPort(), 6);
    }
    QVERIFY(!QFile::exists("Config.xml"));   // nothing is saved at exit

    {
        RunningProgram run;
        QCOMPARE(run.presenter.OptionsView()->cbPort->currentText(), QStringLiteral("COM1"));
        QVERIFY(run.pickPort(6));
        QTest::mouseClick(run.presenter.OptionsView()->btnSave, Qt::LeftButton);
        QCOMPARE(readFile("Config.xml"), configFile(6));
        QVERIFY(run.pickPort(9));   // picked after Save: lost at exit
    }
    QCOMPARE(readFile("Config.xml"), configFile(6));

    RunningProgram run;
    QCOMPARE(run.presenter.OptionsView()->cbPort->currentText(), QStringLiteral("COM7"));
}

// Tab reaches the header's arrows and the controls of the panel on screen, never a panel that
// has slid out; after each slide the focus is on the new panel's first control, and an arrow
// that leads nowhere is disabled.
void ProgramTest::keyboardStaysOnTheShownPanel()
{
    RunningProgram run;
    run.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&run.window));
    struct Stop {
        QToolButton *arrow;
        QString caption;
        QWidget *panel;
        QWidget *first;   // where the focus lands
    };
    TMainViewPresenter &p = run.presenter;
    const QList<Stop> stops = {
        {nullptr, "Load", p.LoadingView(), p.LoadingView()->cbMCU},
        {run.window.btnMoveToRight, "Options", p.OptionsView(), p.OptionsView()->cbPort},
        {run.window.btnMoveToLeft, "Load", p.LoadingView(), p.LoadingView()->cbMCU},
        {run.window.btnMoveToLeft, "About", p.AboutView(), run.window.btnMoveToRight},
    };
    for (const Stop &stop : stops) {
        if (stop.arrow)
            QVERIFY(run.slideTo(stop.arrow, stop.caption));
        QCOMPARE(QApplication::focusWidget(), stop.first);
        QCOMPARE(run.window.btnMoveToRight->isEnabled(), stop.caption != "Options");
        QCOMPARE(run.window.btnMoveToLeft->isEnabled(), stop.caption != "About");
        QSet<QWidget *> reached;
        for (int press = 0; press < 25; ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *focus = QApplication::focusWidget();
            QVERIFY2(focus == run.window.btnMoveToLeft || focus == run.window.btnMoveToRight
                         || stop.panel->isAncestorOf(focus),
                     qPrintable(stop.caption + ": " + (focus ? focus->objectName() : QStringLiteral("nothing"))));
            reached << focus;
        }
        if (stop.panel != p.AboutView())   // About has no controls: only its one live arrow
            QVERIFY(reached.size() >= 2);   // it cycles, it does not stick
    }
}

// The progress box and the message boxes open centred over the window, not wherever the
// desktop puts a window without an owner.
void ProgramTest::boxesOpenOverTheWindow()
{
    RunningProgram run;
    QCOMPARE(ProgressDlg->parentWidget(), &run.window);
    ProgressDlg->show();
    QCOMPARE(ProgressDlg->frameGeometry().center(), run.window.frameGeometry().center());
    ProgressDlg->hide();

    SetUserDialogs(nullptr);   // the real boxes
    QWidget *owner = nullptr;
    QTimer::singleShot(0, [&owner] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            owner = box->parentWidget();
            box->close();
        }
    });
    UserDialogs()->ShowMessage(QStringLiteral("Write error"), QStringLiteral("The port went away"));
    QCOMPARE(owner, &run.window);
}

// To a screen reader the window is one frame, named after the program and active while it has
// the focus; the panels inside are groupings (a frame or window among them would be taken for
// the window, found never active, and the focus moves in it dropped); pictures are not there.
void ProgramTest::screenReadersSeeOneWindowOfPanels()
{
    RunningProgram run;
    run.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&run.window));
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(&run.window);
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Korvex"));
    QVERIFY(window->state().active);

    QList<QAccessibleInterface *> tree;
    CollectAccessibleTree(window, tree);
    QStringList groupings;
    for (QAccessibleInterface *node : std::as_const(tree)) {
        if (!node->object())
            continue;   // a list's items
        const QString name = node->object()->objectName();
        const QList<QAccessible::Role> misleading{QAccessible::Window, QAccessible::Border, QAccessible::Client,
                                                  QAccessible::Graphic};
        QVERIFY2(!misleading.contains(node->role()),
                 qPrintable(QStringLiteral("%1 is role %2").arg(name, QString::number(node->role()))));
        QCOMPARE(node->parent()->child(node->parent()->indexOfChild(node)), node);
        if (node->role() == QAccessible::Grouping && !node->text(QAccessible::Name).isEmpty())
            groupings << node->text(QAccessible::Name);
    }
    QCOMPARE(groupings, (QStringList{"Options", "Load", "About"}));
    TdlgLoading *load = run.presenter.LoadingView();
    for (QWidget *control : {static_cast<QWidget *>(load->cbMCU), static_cast<QWidget *>(load->btnWriteApp),
                             static_cast<QWidget *>(run.window.btnMoveToLeft)})
        QVERIFY2(tree.contains(QAccessible::queryAccessibleInterface(control)), qPrintable(control->objectName()));
    for (QWidget *picture : {static_cast<QWidget *>(load->Image1), static_cast<QWidget *>(run.window.Image4)})
        QVERIFY(!tree.contains(QAccessible::queryAccessibleInterface(picture)));
}

void ProgramTest::shutdownGoesInReverseOrder()
{
    RunningProgram run;
    QVERIFY(run.pickPort(6));
    QStringList log;
    auto logDestruction = [&log](QObject *object, const QString &name) {
        QObject::connect(object, &QObject::destroyed, [&log, name] {
            // The loader unbinds itself from the programmer when it goes.
            const bool programmerAlive = ModelDM && ModelDM->Programmator;
            const bool loaderBound = programmerAlive && ModelDM->Programmator->OnProgress;
            log << QStringLiteral("%1 (programmer %2, loader %3)")
                       .arg(name, programmerAlive ? "alive" : "gone", loaderBound ? "alive" : "gone");
        });
    };
    logDestruction(CountDownDlg, "count-down");
    logDestruction(ProgressDlg, "progress");
    logDestruction(run.presenter.OptionsView(), "Options");
    logDestruction(run.presenter.LoadingView(), "Load");
    logDestruction(run.presenter.AboutView(), "About");

    run.window.close();
    run.program.reset();
    QCOMPARE(log, (QStringList{"count-down (programmer alive, loader alive)",
                               "progress (programmer alive, loader alive)",
                               "Options (programmer alive, loader alive)",
                               "Load (programmer alive, loader gone)",
                               "About (programmer alive, loader gone)"}));
    QVERIFY(!ModelDM && !dlgMain && !ProgressDlg && !CountDownDlg);
    QVERIFY(!QFile::exists("Config.xml"));
}

void ProgramTest::exceptionInTheEventLoopIsShownAndTheProgramGoesOn()
{
    TInstalledDialogs dialogs;
    FailingObject failing;
    QStringList ran;
    QTimer::singleShot(0, &failing, [] { throw std::runtime_error("seg.bin: No space left on device"); });
    QTimer::singleShot(0, &failing, [&ran] { ran << "next event"; });
    QCoreApplication::postEvent(&failing, new QEvent(QEvent::User));
    QVERIFY(QTest::qWaitFor([&] { return dialogs->Messages.size() == 2 && ran.size() == 1; }, Patience));
    QCOMPARE(dialogs->Messages,
             (QStringList{"seg.bin: No space left on device", "Config.xml: Permission denied"}));
}

// The module list takes the focus as the window opens, and a screen reader hears its line: the
// module, the port and what Connect needs; again at every choice, and when the focus comes
// back to the list.
void ProgramTest::chosenModuleIsToldBeforeConnect()
{
    TToldToScreenReaders told;
    RunningProgram run;
    run.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&run.window));
    QComboBox *list = run.presenter.LoadingView()->cbMCU;
    QTRY_VERIFY(list->hasFocus());
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QVERIFY(list->hasFocus());
    const QString needs = QStringLiteral(" on COM1; tick Holded Port, then press Connect.");
    QCOMPARE(told.Notifications().filter(needs),
             (QStringList{"notification MAIN" + needs, "notification ID #1" + needs, "notification ID #2" + needs,
                          "notification ID #2" + needs}));
}

int main(int argc, char *argv[])
{
    TKorvexApplication application(argc, argv, QStringLiteral("Korvex"));
    ProgramTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Program.moc"
