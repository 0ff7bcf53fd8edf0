// How the window program ends when it is not closed by hand: killed (SIGTERM, SIGHUP, SIGINT)
// idle, connected or in the middle of a write, and started where there is no desktop. Each
// program runs as a process of its own: Korvex and Korvex2013 themselves, or, where the window
// must be connected first, this test program acting as the window (the same start-up and run
// as Korvex's, with the clicks made by the program itself) on the simulated module behind a
// pseudo-terminal. What another user meets at the terminal afterwards is tried as another user.

#include "devicelink/Loader.h"
#include "devicelink/Observer.h"
#include "editions/Korvex/KorvexEdition.h"
#include "loading/Loading.h"
#include "shell/Application.h"
#include "shell/Main.h"
#include "shell/MainViewPresenter.h"
#include "shell/ModelU.h"
#include "storage/ConfigurationU.h"
#include "tests/support/ModuleOverPseudoTerminal.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/UnprivilegedUser.h"
#include "devicelink/ApplicationImage.h"
#include "simulator/SimulatedTraffic.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <csignal>

namespace {

constexpr int Patience = 20000;   // ms a child may need on a busy machine
const QString WindowChild = QStringLiteral("--window");

// The window as Korvex runs it, on COM42: it holds the port and connects to MAIN by itself,
// says "connected" on its standard output, and with an image given writes it and says
// "writing" at the first body frame. At the end it says what its status line shows.
int RunWindowChild(int argc, char *argv[])
{
    const QString image = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    TKorvexApplication application(argc, argv, QStringLiteral("Korvex"));
    TInstalledDialogs dialogs;
    dialogs->FileNames << image;
    const TKorvexProgram program(KorvexEdition());
    TdlgLoading *load = program.MainWindow().Presenter().LoadingView();
    QTextStream out(stdout);
    TSubjectObserver firstFrame;
    firstFrame.OnNotify = [&](TObserver *) {
        if (ModelDM->Loader->GetProgress() > 0 && std::exchange(firstFrame.OnNotify, nullptr))
            out << "writing" << Qt::endl;
    };
    QTimer::singleShot(0, [&] {
        ModelDM->Configuration->SetPort(41);
        QTest::mouseClick(load->chbHoldPort, Qt::LeftButton);
        QTest::mouseClick(load->btnConnect, Qt::LeftButton);
        out << (ModelDM->Loader->IsConnected() ? QStringLiteral("connected") : load->lbStatus->text()) << Qt::endl;
        if (image.isEmpty())
            return;
        QTest::mouseClick(load->btnOpenAppFile, Qt::LeftButton);
        ModelDM->Loader->Observer().Attach(&firstFrame);
        QTest::mouseClick(load->btnWriteApp, Qt::LeftButton);
    });
    const int status = RunUntilClosed(application, program);
    out << "status line: " << load->lbStatus->text() << Qt::endl;
    return status;
}

// A program run as a child, with what it wrote, and a runtime folder of its own (where its window
// takes its slot).
struct Run {
    QProcess Process;
    QTemporaryDir Runtime;
    QString Output;

    void start(const QString &program, const QStringList &arguments, const QString &folder)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), Runtime.path());
        Process.setProcessEnvironment(environment);
        Process.setWorkingDirectory(folder);
        Process.start(program, arguments);
    }

    // Waits for `line` on the standard output; false when the program ends or time runs out.
    bool waitForLine(const QString &line)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < Patience) {
            while (Process.canReadLine()) {
                const QString read = QString::fromLocal8Bit(Process.readLine()).trimmed();
                Output += read + QLatin1Char('\n');
                if (read == line)
                    return true;
            }
            if (!Process.waitForReadyRead(int(Patience - clock.elapsed())))
                return false;
        }
        return false;
    }

    // Sends `signalNumber` and waits for the end; false when it did not come.
    bool killAndWait(int signalNumber)
    {
        ::kill(pid_t(Process.processId()), signalNumber);
        const bool ended = Process.waitForFinished(Patience);
        Output += QString::fromLocal8Bit(Process.readAllStandardOutput() + Process.readAllStandardError());
        return ended && Process.exitStatus() == QProcess::NormalExit;
    }
};

} // namespace

class ProgramEndingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void withoutADesktopItSaysSo_data();
    void withoutADesktopItSaysSo();
    void idleWindowEndsOnASignal_data();
    void idleWindowEndsOnASignal();
    void killedConnectedWindowFreesThePort_data();
    void killedConnectedWindowFreesThePort();
    void killedDuringAWriteStopsAtAFrame();

private:
    // The simulated module on COM42, its terminal open to another user's try (root's terminals
    // are not, whatever their mode allows otherwise).
    static bool StartLine(TModuleOverPseudoTerminal &line)
    {
        const auto readWrite = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther
                               | QFileDevice::WriteOther;
        return line.start() && QFile::setPermissions(line.server.DevicePath(), readWrite);
    }
    static void StartWindowChild(Run &run, const TModuleOverPseudoTerminal &line, const QStringList &arguments)
    {
        run.start(QCoreApplication::applicationFilePath(), QStringList{WindowChild} + arguments, line.folder.filePath(QStringLiteral(".")));
    }
};

void ProgramEndingTest::withoutADesktopItSaysSo_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QByteArray>("display");   // empty: none set
    QTest::addColumn<QString>("said");
    const QString usual = QStringLiteral("needs a desktop to show its window, but %1; on a machine without one, use "
                                         "korvex-cli.\n");
    QTest::newRow("Korvex, no display") << KORVEX_PATH << QByteArray()
                                        << "Korvex " + usual.arg("DISPLAY and WAYLAND_DISPLAY are not set");
    QTest::newRow("Korvex2013, no display") << KORVEX2013_PATH << QByteArray()
                                            << "Korvex2013 " + usual.arg("DISPLAY and WAYLAND_DISPLAY are not set");
    QTest::newRow("Korvex, no X server") << KORVEX_PATH << QByteArray(":97")
                                         << "Korvex " + usual.arg("the display :97 (DISPLAY) cannot be reached");
}

// Without a display Qt itself would abort with a core dump; the program says why and ends.
void ProgramEndingTest::withoutADesktopItSaysSo()
{
    QFETCH(QString, program);
    QFETCH(QByteArray, display);
    QFETCH(QString, said);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    if (!display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
    QProcess run;
    run.setProcessEnvironment(environment);
    run.start(program, {});
    QVERIFY(run.waitForFinished(Patience));
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 1);
    QCOMPARE(QString::fromLocal8Bit(run.readAllStandardError()), said);
    QVERIFY(run.readAllStandardOutput().isEmpty());
}

void ProgramEndingTest::idleWindowEndsOnASignal_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("Korvex, kill") << KORVEX_PATH << SIGTERM;
    QTest::newRow("Korvex, terminal closed") << KORVEX_PATH << SIGHUP;
    QTest::newRow("Korvex, Ctrl+C") << KORVEX_PATH << SIGINT;
    QTest::newRow("Korvex2013, kill") << KORVEX2013_PATH << SIGTERM;
}

// The program itself, offscreen, with nothing open: it ends at once, with 128 + the signal. Its
// window's lock lies in the runtime folder it was given, which says it is up.
void ProgramEndingTest::idleWindowEndsOnASignal()
{
    QFETCH(QString, program);
    QFETCH(int, signalNumber);
    QTemporaryDir folder;
    Run run;
    run.start(program, {}, folder.path());
    const QString lock = run.Runtime.filePath(QFileInfo(program).fileName() + "-window-0.lock");
    QVERIFY(QTest::qWaitFor([&] { return QFile::exists(lock); }, Patience));
    QVERIFY2(run.killAndWait(signalNumber), qPrintable(run.Output));
    QCOMPARE(run.Process.exitCode(), 128 + signalNumber);
    QVERIFY(!QFile::exists(lock));
    QVERIFY(!QFile::exists(folder.filePath("Config.xml")));   // nothing saved at the end
}

void ProgramEndingTest::killedConnectedWindowFreesThePort_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("kill") << SIGTERM;
    QTest::newRow("terminal closed") << SIGHUP;
    QTest::newRow("Ctrl+C") << SIGINT;
}

// A port left open keeps its terminal exclusive, and no other user could open it until the
// simulator restarted: the killed window ends the session and closes the port first.
void ProgramEndingTest::killedConnectedWindowFreesThePort()
{
    QFETCH(int, signalNumber);
    TModuleOverPseudoTerminal line;
    QVERIFY2(StartLine(line), qPrintable(line.failure));
    Run run;
    StartWindowChild(run, line, {});
    QVERIFY2(run.waitForLine(QStringLiteral("connected")), qPrintable(run.Output));
    QString why;
    QVERIFY2(!OtherUserOpens(line.server.DevicePath(), &why), "the held port is open to anyone");

    QVERIFY2(run.killAndWait(signalNumber), qPrintable(run.Output));
    QCOMPARE(run.Process.exitCode(), 128 + signalNumber);
    QCOMPARE(FrameCodes(line.module.Frames()), QByteArray("CPQ"));   // Connect and what the module holds; Disconnect at the end
    QVERIFY2(OtherUserOpens(line.server.DevicePath(), &why), qPrintable(why));
}

// The write stops after the frame under way: the module has a whole number of body frames, the
// session is ended, the status line says where it stopped, and no message box waits.
void ProgramEndingTest::killedDuringAWriteStopsAtAFrame()
{
    TModuleOverPseudoTerminal line;
    line.server.LineSpeed = 19200;   // 40 body frames take about a second and a half
    QVERIFY2(StartLine(line), qPrintable(line.failure));
    const TApplicationImage image = BuildApplicationImage(SampleBody(2000), 0x0100);
    WriteImageFile(line.folder.filePath("app.xml"), image);
    Run run;
    StartWindowChild(run, line, {line.folder.filePath("app.xml")});
    QVERIFY2(run.waitForLine(QStringLiteral("writing")), qPrintable(run.Output));

    QVERIFY2(run.killAndWait(SIGTERM), qPrintable(run.Output));
    QCOMPARE(run.Process.exitCode(), 128 + SIGTERM);
    const QString frames = QString::fromLatin1(FrameCodes(line.module.Frames()));
    const qsizetype bodyFrames = frames.count(QLatin1Char('W')) - 1;   // the descriptor is a W too
    QVERIFY2(frames.startsWith("CPFWF") && frames.endsWith("WQ") && bodyFrames < 40, qPrintable(frames));
    QVERIFY2(run.Output.contains(QStringLiteral("status line: Write error: The application of MAIN is incomplete and "
                                                "must be written again. Stopped before body frame %1 of 40, because "
                                                "the program was asked to end\n")
                                     .arg(bodyFrames + 1)),
             qPrintable(run.Output));
    QString why;
    QVERIFY2(OtherUserOpens(line.server.DevicePath(), &why), qPrintable(why));
}

int main(int argc, char *argv[])
{
    if (argc > 1 && WindowChild == QLatin1String(argv[1]))
        return RunWindowChild(argc, argv);
    QCoreApplication application(argc, argv);
    ProgramEndingTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ProgramEnding.moc"
