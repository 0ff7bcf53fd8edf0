// korvex-sim as a user runs it, with korvex-cli as the host: serving a line someone else made
// (the far end of socat's pair of terminals), the lines it refuses to serve, replies paced
// like a 19200-baud line that stream byte by byte, and the dump of what its modules hold.

#include "platform/served/PseudoTerminal.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/SessionTerminal.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <grp.h>
#include <unistd.h>

namespace {

constexpr uid_t Nobody = 65534;

} // namespace

class SimulatorProgramTest : public QObject {
    Q_OBJECT

    QTemporaryDir FHome;   // XDG_CONFIG_HOME of every program started here

    QString ports() const { return FHome.filePath("korvex/ports"); }

    void prepare(QProcess &process, const std::function<void()> &childSetup = {}) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", FHome.path());
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(FHome.path());
        if (childSetup)
            process.setChildProcessModifier(childSetup);
    }

    TProgramRun run(const QString &program, const QStringList &arguments, const std::function<void()> &childSetup = {}) const
    {
        QProcess process;
        prepare(process, childSetup);
        process.start(program, arguments);
        return FinishedRun(process);
    }

    // Starts korvex-sim and waits until it serves (true) or has ended (false).
    bool startSimulator(QProcess &simulator, const QStringList &arguments) const
    {
        prepare(simulator);
        simulator.start(QStringLiteral(KORVEX_SIM_PATH), arguments);
        return waitForSaying(simulator, "stop with Ctrl+C");
    }

    // Waits until the running program has said `text` `times` times on standard output.
    static bool waitForSaying(QProcess &program, const QByteArray &text, int times = 1)
    {
        const auto said = [&] { return program.peek(1 << 20).count(text) >= times; };
        while (!said() && program.waitForReadyRead(10000)) {
        }
        return said();
    }

    bool linkByHand(int port, const QString &device) const
    {
        QFile::remove(ports() + "/com" + QString::number(port));
        return QDir().mkpath(ports()) && QFile::link(device, ports() + "/com" + QString::number(port));
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(FHome.isValid()); }

    // socat's pair of terminals: the simulator serves one end, korvex-cli reaches the other as
    // COM5 through a link made by hand. When socat ends, the simulator says so and stops.
    void servesTheFarEndOfAnotherProgramsLine()
    {
        if (QStandardPaths::findExecutable("socat").isEmpty())
            QSKIP("socat is not installed (tools/install-deps.sh installs it)");
        QTemporaryDir dir;
        const QString hostEnd = dir.filePath("a"), moduleEnd = dir.filePath("b");
        QProcess socat;
        socat.start("socat", {"pty,raw,echo=0,link=" + hostEnd, "pty,raw,echo=0,link=" + moduleEnd});
        for (int i = 0; i < 500 && !(QFileInfo::exists(hostEnd) && QFileInfo::exists(moduleEnd)); ++i)
            QThread::msleep(10);
        QVERIFY2(QFileInfo::exists(moduleEnd), qPrintable(QString::fromLocal8Bit(socat.readAllStandardError())));

        QProcess simulator;
        QVERIFY2(startSimulator(simulator, {"--device", moduleEnd, "--data-size", "100"}),
                 qPrintable(QString::fromLocal8Bit(simulator.readAllStandardError())));
        QVERIFY(linkByHand(5, hostEnd));
        QByteArray data(100, Qt::Uninitialized);
        for (int i = 0; i < data.size(); ++i)
            data[i] = char(i * 7);
        QVERIFY(writeFile(dir.filePath("in.bin"), data));
        const TProgramRun written = run(KORVEX_CLI_PATH, {"--port", "5", "write-data", dir.filePath("in.bin")});
        QVERIFY2(written.ExitCode == 0, qPrintable(written.Err));
        QVERIFY(written.Out.contains("Data segment written"));

        socat.terminate();
        QVERIFY(socat.waitForFinished(10000));
        QVERIFY(simulator.waitForFinished(10000));
        QCOMPARE(simulator.exitCode(), 1);
        const QString out = QString::fromLocal8Bit(simulator.readAllStandardOutput());
        QVERIFY2(out.startsWith("korvex-sim: simulated bootloader on " + moduleEnd + " (/dev/pts/"), qPrintable(out));
        // Connect, descriptor read, data announcement, two data frames, the read-back, Disconnect.
        QVERIFY2(out.contains(QRegularExpression(R"(#4 W \(57\) module 0, 50 byte\(s\) [0-9a-f ]+ -> answered)")),
                 qPrintable(out));
        QVERIFY(simulator.readAllStandardError().contains("the line " + moduleEnd.toLocal8Bit() + " went away"));
        QFile::remove(ports() + "/com5");
    }

    void refusesLinesItMustNotServe_data()
    {
        QTest::addColumn<QString>("device");   // %pty: a terminal of the test's, %shell: a session's
        QTest::addColumn<QStringList>("more");
        QTest::addColumn<bool>("asNobody");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << "/dev/korvex-none" << QStringList() << false << "/dev/korvex-none does not exist";
        QTest::newRow("a folder") << "/tmp" << QStringList() << false
                                  << "/tmp is not a terminal or serial device; name the far end of your line";
        QTest::newRow("a character device that is no terminal") << "/dev/null" << QStringList() << false
                                                                << "/dev/null is not a terminal or serial device";
        QTest::newRow("someone's session") << "%shell" << QStringList() << false
                                           << "is the terminal of a running program (a shell or a terminal window)";
        QTest::newRow("forbidden to this user") << "%pty" << QStringList() << true
                                                << "this user may not open the device; ";
        QTest::newRow("with --com") << "%pty" << QStringList{"--com", "4"} << false
                                    << "--com and --device do not go together";
        QTest::newRow("no path") << "" << QStringList() << false << "--device wants the path of a terminal";
        // It would serve a pseudo-terminal whose name it never learns, so nobody could reach it.
        QTest::newRow("the pseudo-terminal multiplexer") << "/dev/ptmx" << QStringList() << false
                                                         << "/dev/ptmx makes a new pseudo-terminal each time it is "
                                                            "opened, and no program would know its name to reach the "
                                                            "module; leave --device out and use --com N";
    }

    void refusesLinesItMustNotServe()
    {
        QFETCH(QString, device);
        QFETCH(QStringList, more);
        QFETCH(bool, asNobody);
        QFETCH(QString, message);
        if (asNobody && ::geteuid() != 0)
            QSKIP("Becoming another user (nobody) needs root");
        TPseudoTerminal terminal;
        TSessionTerminal shell;
        if (device == "%shell")
            QVERIFY(shell.Start());
        device.replace("%pty", terminal.SlavePath()).replace("%shell", shell.DevicePath());
        const auto becomeNobody = [] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)
                ::_exit(99);
        };
        const TProgramRun said = run(KORVEX_SIM_PATH, QStringList{"--device", device} + more,
                              asNobody ? std::function<void()>(becomeNobody) : std::function<void()>());
        QCOMPARE(said.ExitCode, 2);
        QVERIFY2(said.Err.startsWith("korvex-sim: ") && said.Err.contains(message), qPrintable(said.Err));
        QVERIFY(!QFileInfo::exists(ports() + "/com4"));
    }

    // Two simulators on one line would each take half the frames (the host's Connects went
    // unanswered every other time): the second is refused, whichever way the first serves it.
    void refusesALineAnotherSimulatorServes_data()
    {
        QTest::addColumn<QStringList>("first");   // %pty: a terminal of the test's
        QTest::addColumn<QString>("served");      // what the second names: %own, the first's own terminal
        QTest::addColumn<QString>("named");       // how the refusal names the first, beyond the device
        QTest::newRow("an existing terminal it serves") << QStringList{"--device", "%pty"} << "%pty" << QString();
        QTest::newRow("its own terminal") << QStringList() << "%own" << QString();
        QTest::newRow("its own terminal, claimed as COM7") << QStringList{"--com", "7"} << "%own"
                                                           << " (process %pid, which COM7 reaches)";
        QTest::newRow("its own terminal, through the port link") << QStringList{"--com", "7"} << "%link"
                                                                 << " (process %pid, which COM7 reaches)";
    }

    void refusesALineAnotherSimulatorServes()
    {
        QFETCH(QStringList, first);
        QFETCH(QString, served);
        QFETCH(QString, named);
        TPseudoTerminal terminal;
        QProcess simulator;
        QVERIFY(startSimulator(simulator, first.replaceInStrings("%pty", terminal.SlavePath()) << "--quiet"));
        const QRegularExpressionMatch own =
            QRegularExpression("simulated bootloader on (/dev/pts/[0-9]+)").match(QString::fromLocal8Bit(simulator.peek(4096)));
        QVERIFY(own.hasMatch());
        served.replace("%pty", terminal.SlavePath()).replace("%own", own.captured(1)).replace("%link", ports() + "/com7");
        named.replace("%pid", QString::number(simulator.processId()));

        const TProgramRun second = run(KORVEX_SIM_PATH, {"--device", served});
        QCOMPARE(second.ExitCode, 2);
        QVERIFY2(second.Err.contains(served + " is served by another simulator already" + named + ", and two would "
                                     "each take half the frames; reach the module through that one or stop it first, "
                                     "or use --com N instead of --device"),
                 qPrintable(second.Err));
        simulator.terminate();
        QVERIFY(simulator.waitForFinished(10000));
        QCOMPARE(simulator.exitCode(), 0);
    }

    // What korvex-cli wrote, as the dump shows it, against bytes known without the code under
    // test: the hand-made image (its plain body and descriptor are in its comment), a build's
    // raw binary of three frames (the body is the file itself, as cmp would compare it with
    // objcopy's output), and a data segment.
    void dumpShowsWhatWasWritten_data()
    {
        QTest::addColumn<QStringList>("command");   // %in: the input file
        QTest::addColumn<QByteArray>("input");      // empty: the hand-made image
        QTest::addColumn<QString>("dumped");
        QTest::addColumn<QByteArray>("expected");   // empty: the input
        QTest::addColumn<QByteArray>("descriptor"); // empty: not compared
        QByteArray build(123, Qt::Uninitialized);
        for (int i = 0; i < build.size(); ++i)
            build[i] = char(i * 7 + 3);
        QByteArray segment(512, Qt::Uninitialized);
        for (int i = 0; i < segment.size(); ++i)
            segment[i] = char(255 - i);
        QTest::newRow("hand-made image, main module")
            << QStringList{"write-app", "%in"} << QByteArray() << "module0-application.bin"
            << QByteArray::fromHex("10203040506070") << QByteArray::fromHex("0007BABC02001D42");
        QTest::newRow("raw binary of three frames, module 2")
            << QStringList{"--module", "2", "--word2", "512", "write-app", "%in"} << build
            << "module2-application.bin" << QByteArray() << QByteArray();
        QTest::newRow("data segment, module 4") << QStringList{"--module", "4", "write-data", "%in"} << segment
                                                << "module4-data.bin" << QByteArray() << QByteArray();
    }

    void dumpShowsWhatWasWritten()
    {
        QFETCH(QStringList, command);
        QFETCH(QByteArray, input);
        QFETCH(QString, dumped);
        QFETCH(QByteArray, expected);
        QFETCH(QByteArray, descriptor);
        QTemporaryDir dir;
        const QString inputFile = input.isEmpty() ? fixture("ordinary.xml") : dir.filePath("input.bin");
        QVERIFY(input.isEmpty() || writeFile(inputFile, input));
        const QString dump = dir.filePath("held");
        QProcess simulator;
        QVERIFY(startSimulator(simulator, {"--com", "8", "--quiet", "--dump", dump}));
        const TProgramRun written = run(KORVEX_CLI_PATH, QStringList{"--port", "8"} + command.replaceInStrings("%in", inputFile));
        QVERIFY2(written.ExitCode == 0, qPrintable(written.Err));

        ::kill(pid_t(simulator.processId()), SIGUSR1);
        QVERIFY(waitForSaying(simulator, "what the modules hold is in " + dump.toLocal8Bit()));
        QCOMPARE(filesIn(dump).size(), 15);
        QCOMPARE(readFile(dump + "/" + dumped), expected.isEmpty() ? input : expected);
        if (!descriptor.isEmpty())
            QCOMPARE(readFile(dump + "/module0-descriptor.bin"), descriptor);

        // The end writes it again: what a run left is there even without a signal.
        QVERIFY(QFile::remove(dump + "/" + dumped));
        simulator.terminate();
        QVERIFY(simulator.waitForFinished(10000));
        QCOMPARE(simulator.exitCode(), 0);
        QCOMPARE(readFile(dump + "/" + dumped), expected.isEmpty() ? input : expected);
    }

    // A dump that could not be written is refused before the line is served, not at the end.
    void refusesDumpFolders_data()
    {
        QTest::addColumn<QString>("planted");   // what stands in the way, in the test's folder
        QTest::addColumn<QString>("message");
        QTest::newRow("a file, not a folder") << "held" << "held is not a folder";
        QTest::newRow("a link among the files") << "held/module3-data.bin" << "module3-data.bin is a symbolic link";
    }

    void refusesDumpFolders()
    {
        QFETCH(QString, planted);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QFileInfo(dir.filePath(planted)).path()));
        if (planted.contains('/'))
            QVERIFY(QFile::link(dir.filePath("elsewhere"), dir.filePath(planted)));
        else
            QVERIFY(writeFile(dir.filePath(planted), "mine"));
        const TProgramRun said = run(KORVEX_SIM_PATH, {"--com", "9", "--dump", dir.filePath("held")});
        QCOMPARE(said.ExitCode, 2);
        QVERIFY2(said.Err.startsWith("korvex-sim: --dump: ") && said.Err.contains(message), qPrintable(said.Err));
        QVERIFY(!QFileInfo::exists(ports() + "/com9"));
        QVERIFY(!QFileInfo::exists(dir.filePath("elsewhere")));
    }

    // At 19200 baud a 4,096-byte segment takes over 2 s on the wire, more than the host's 1 s of
    // silence: only a reply that streams, byte by byte, is read whole. The host sees it arrive.
    void pacedRepliesStream()
    {
        QProcess simulator;
        QVERIFY(startSimulator(simulator, {"--com", "6", "--pace", "19200", "--data-size", "4096", "--quiet"}));
        QElapsedTimer clock;
        clock.start();
        const TProgramRun read = run(KORVEX_CLI_PATH, {"--port", "6", "read-data", FHome.filePath("segment.bin")});
        const qint64 elapsed = clock.elapsed();
        QVERIFY2(read.ExitCode == 0, qPrintable(read.Err));
        QCOMPARE(QFileInfo(FHome.filePath("segment.bin")).size(), 4096);
        // Connect, descriptor read and segment read with their replies: 4,188 bytes of 10 bits.
        QVERIFY2(elapsed >= 4188 * 10 * 1000 / 19200, qPrintable(QString::number(elapsed)));
        const QStringList steps = read.Err.split('\n', Qt::SkipEmptyParts);
        QVERIFY2(steps.size() > 10 && steps.last() == "100%", qPrintable(read.Err));
        simulator.terminate();
        QVERIFY(simulator.waitForFinished(10000));
    }
};

QTEST_GUILESS_MAIN(SimulatorProgramTest)
#include "tst_SimulatorProgram.moc"
