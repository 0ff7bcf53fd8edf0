// korvex-cli: argument checking, exit statuses and messages in-process against the simulated
// module, and the real program end to end over a pseudo-terminal.

#include "ApplicationImageWriter.h"
#include "ComPortClaim.h"
#include "CliOptions.h"
#include "CliSession.h"
#include "ComPortProgrammator.h"
#include "FileIo.h"
#include "PtyModuleServer.h"
#include "SimulatedModule.h"
#include "SimulatedPortDriver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

namespace {

QByteArray sampleBody(int size)
{
    QByteArray body(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        body[i] = char(i * 13 + 1);
    return body;
}

struct CliRun {
    TSimulatedModule module;
    TSimulatedPortDriver *port = nullptr;   // owned by the programmer of the last run
    std::unique_ptr<TComPortProgrammator> programmator;
    QTemporaryDir dir;
    QString out, err;
    int exitCode = -1;

    QString file(const QString &name) const { return dir.filePath(name); }

    QString writeImage(int bodySize)
    {
        const TApplicationImage image = BuildApplicationImage(sampleBody(bodySize), 0x0100);
        ReplaceFileContent(file("app.xml"), ApplicationImageXml(image.Header, image.StoredBody));
        return file("app.xml");
    }

    void run(QStringList arguments, TPortError openFailure = TPortError::None, const QString &openFailureText = {})
    {
        arguments.prepend("korvex-cli");
        const TCliParse parsed = ParseCliArguments(arguments);
        QVERIFY2(parsed.Options, qPrintable(parsed.Output));
        TCliOptions options = *parsed.Options;
        if (!options.PortNumber)
            options.PortNumber = 1;
        auto driver = std::make_unique<TSimulatedPortDriver>(module);
        driver->OpenFailure = openFailure;
        driver->OpenFailureText = openFailureText;
        port = driver.get();
        programmator = std::make_unique<TComPortProgrammator>(std::move(driver));
        QTextStream outStream(&out), errStream(&err);
        exitCode = RunCliSession(options, *programmator, {outStream, errStream, false});
    }
};

struct ProgramRun {
    int ExitCode = -1;
    QProcess::ExitStatus Status = QProcess::CrashExit;
    QString Out, Err;
};

// The real korvex-cli against a simulated module behind a pseudo-terminal, reached as COM42
// through a private port directory.
struct PtyBench {
    TSimulatedModule module;
    TPtyModuleServer server{module};
    QTemporaryDir home;

    QString file(const QString &name) const { return home.filePath(name); }

    TComPortClaim claim;

    bool start()
    {
        qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
        return server.Start() && claim.Claim(42, server.DevicePath());
    }

    // `childSetup` runs in the child between fork and exec.
    ProgramRun cli(const QStringList &arguments, const std::function<void()> &childSetup = {})
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", home.path());
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(home.path());
        if (childSetup)
            process.setChildProcessModifier(childSetup);
        process.start(QStringLiteral(KORVEX_CLI_PATH), arguments);
        ProgramRun run;
        if (!process.waitForFinished(60000))
            return run;
        run.ExitCode = process.exitCode();
        run.Status = process.exitStatus();
        run.Out = QString::fromLocal8Bit(process.readAllStandardOutput());
        run.Err = QString::fromLocal8Bit(process.readAllStandardError());
        return run;
    }
};

QList<char> codesOf(const std::vector<TReceivedFrame> &frames)
{
    QList<char> codes;
    for (const TReceivedFrame &f : frames)
        codes << char(f.Code);
    return codes;
}

} // namespace

class CliTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void argumentErrors_data();
    void argumentErrors();
    void helpAndVersionAreNotErrors();
    void writeApplicationReportsProgress();
    void readAndWriteData();
    void readDataRefusesToOverwriteWithoutForce();
    void localProblemsSendNothing_data();
    void localProblemsSendNothing();
    void deviceFailuresExitWithOne_data();
    void deviceFailuresExitWithOne();
    void portThatCannotOpenExitsWithTwo();
    void traceShowsTheFramesInHex();
    void programOverAPseudoTerminal();
    void readDataUnderAFileSizeLimit();
};

void CliTest::argumentErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("nothing") << QStringList();
    QTest::newRow("no file") << QStringList({"write-app"});
    QTest::newRow("unknown command") << QStringList({"erase", "x"});
    QTest::newRow("port 0") << QStringList({"--port", "0", "write-app", "x"});
    QTest::newRow("port 256") << QStringList({"--port", "256", "write-app", "x"});
    QTest::newRow("port text") << QStringList({"--port", "COM3", "write-app", "x"});
    QTest::newRow("module 5") << QStringList({"--module", "5", "read-data", "x"});
    QTest::newRow("module -1") << QStringList({"--module", "-1", "read-data", "x"});
    QTest::newRow("unknown option") << QStringList({"--baud", "9600", "read-data", "x"});
    QTest::newRow("extra argument") << QStringList({"read-data", "x", "y"});
}

void CliTest::argumentErrors()
{
    QFETCH(QStringList, arguments);
    arguments.prepend("korvex-cli");
    const TCliParse parsed = ParseCliArguments(arguments);
    QVERIFY(!parsed.Options);
    QVERIFY(parsed.IsError);
    QVERIFY(parsed.Output.contains("--help"));
}

void CliTest::helpAndVersionAreNotErrors()
{
    const TCliParse help = ParseCliArguments({"korvex-cli", "--help", "write-app"});
    QVERIFY(!help.Options);
    QVERIFY(!help.IsError);
    QVERIFY(help.Output.contains("write-data FILE"));
    QVERIFY(help.Output.contains("Exit status"));
    const TCliParse version = ParseCliArguments({"korvex-cli", "--version"});
    QVERIFY(!version.Options);
    QVERIFY(!version.IsError);
    QVERIFY(version.Output.startsWith("korvex-cli "));
}

void CliTest::writeApplicationReportsProgress()
{
    CliRun cli;
    cli.run({"--module", "3", "write-app", cli.writeImage(120)});
    QCOMPARE(cli.exitCode, int(ExitSuccess));
    QCOMPARE(cli.err, QStringLiteral("42%\n83%\n100%\n"));
    QVERIFY(cli.out.contains("written"));
    QCOMPARE(codesOf(cli.module.Frames()), QList<char>({'C', 'F', 'W', 'F', 'W', 'W', 'W', 'Q'}));
    QCOMPARE(cli.module.Memory(3).Application.size(), 120);
    QVERIFY(!cli.port->Connected());   // the port is closed at the end
}

void CliTest::readAndWriteData()
{
    CliRun cli;
    const QByteArray segment = TSimulatedModule::DefaultDataSegment(0, 200);
    cli.module.SetDataSegment(0, segment);
    cli.run({"read-data", cli.file("out.bin")});
    QCOMPARE(cli.exitCode, int(ExitSuccess));
    QCOMPARE(ReadWholeFile(cli.file("out.bin")), segment);

    CliRun writer;
    ReplaceFileContent(writer.file("in.bin"), sampleBody(60));
    writer.run({"write-data", writer.file("in.bin")});
    QCOMPARE(writer.exitCode, int(ExitSuccess));
    QCOMPARE(writer.module.Memory(0).DataSegment.left(60), sampleBody(60));
}

void CliTest::readDataRefusesToOverwriteWithoutForce()
{
    CliRun cli;
    ReplaceFileContent(cli.file("out.bin"), "keep me");
    cli.run({"read-data", cli.file("out.bin")});
    QCOMPARE(cli.exitCode, int(ExitLocalProblem));
    QVERIFY(cli.err.contains("--force"));
    QCOMPARE(cli.module.FrameCount(), 0);
    QCOMPARE(ReadWholeFile(cli.file("out.bin")), QByteArray("keep me"));

    cli.run({"--force", "read-data", cli.file("out.bin")});
    QCOMPARE(cli.exitCode, int(ExitSuccess));
    QCOMPARE(ReadWholeFile(cli.file("out.bin")).size(), TSimulatedModule::DefaultDataSegmentSize);
}

void CliTest::localProblemsSendNothing_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("content");   // null: no file at all
    QTest::addColumn<QString>("message");
    QTest::newRow("missing data file") << "write-data" << QByteArray() << "No such file";
    QTest::newRow("missing image") << "write-app" << QByteArray() << "No such file";
    QTest::newRow("foreign xml") << "write-app" << QByteArray("<config Application=\"Other\" Version=\"1\"/>")
                                 << "not a valid application image";
    QTest::newRow("bad hex") << "write-app"
                             << QByteArray("<config Application=\"TarselKorvex\" Version=\"1\"><Profile>0X</Profile></config>")
                             << "hex text";
}

void CliTest::localProblemsSendNothing()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    CliRun cli;
    if (!content.isNull())
        ReplaceFileContent(cli.file("input"), content);
    cli.run({command, cli.file("input")});
    QCOMPARE(cli.exitCode, int(ExitLocalProblem));
    QVERIFY2(cli.err.contains(message), qPrintable(cli.err));
    QCOMPARE(cli.module.FrameCount(), 0);
}

void CliTest::deviceFailuresExitWithOne_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("silentFrom");
    QTest::addColumn<QString>("message");
    QTest::newRow("connect") << "write-app" << 0 << "Connect error";
    QTest::newRow("write-app body") << "write-app" << 5 << "Write error\nwrite-app: the module stopped accepting the image at 50%";
    QTest::newRow("read-data") << "read-data" << 2 << "Read error";
    QTest::newRow("write-data") << "write-data" << 1 << "Write error";
}

void CliTest::deviceFailuresExitWithOne()
{
    QFETCH(QString, command);
    QFETCH(int, silentFrom);
    QFETCH(QString, message);
    CliRun cli;
    QString file = cli.file("target.bin");
    if (command == "write-app")
        file = cli.writeImage(100);
    if (command == "write-data")
        ReplaceFileContent(file, sampleBody(10));
    cli.module.SetFaults({.SilentFrom = silentFrom});
    cli.run({command, file});
    QCOMPARE(cli.exitCode, int(ExitDeviceFailed));
    QVERIFY2(cli.err.contains(message), qPrintable(cli.err));
    if (command == "read-data")
        QVERIFY(!QFileInfo::exists(file));
    QVERIFY(!cli.port->Connected());
}

void CliTest::portThatCannotOpenExitsWithTwo()
{
    CliRun cli;
    cli.run({"--port", "7", "write-data", cli.file("x")}, {});   // file missing: stops first
    QCOMPARE(cli.exitCode, int(ExitLocalProblem));
    ReplaceFileContent(cli.file("x"), "abc");
    cli.run({"--port", "7", "write-data", cli.file("x")}, TPortError::OpenFailed, "Permission denied");
    QCOMPARE(cli.exitCode, int(ExitLocalProblem));
    QVERIFY(cli.err.contains("Cannot open COM7: Permission denied"));
    QCOMPARE(cli.module.FrameCount(), 0);
}

void CliTest::traceShowsTheFramesInHex()
{
    CliRun cli;
    ReplaceFileContent(cli.file("in.bin"), {});
    cli.run({"--trace", "write-data", cli.file("in.bin")});
    QCOMPARE(cli.exitCode, int(ExitSuccess));
    const QStringList lines = cli.err.split('\n', Qt::SkipEmptyParts);
    QVERIFY(lines.first().startsWith("> 32 43 00 01 02 03"));   // Connect, 50 data bytes
    QVERIFY(lines.at(1).startsWith("< "));
    QVERIFY(lines.contains("> 00 51 57 DB"));                   // Disconnect
}

void CliTest::programOverAPseudoTerminal()
{
    PtyBench bench;
    QVERIFY2(bench.start(), qPrintable(bench.server.ErrorString()));
    const TApplicationImage image = BuildApplicationImage(sampleBody(300), 0x0040);
    ReplaceFileContent(bench.file("app.xml"), ApplicationImageXml(image.Header, image.StoredBody));

    QCOMPARE(bench.cli({"--port", "42", "--module", "2", "write-app", bench.file("app.xml")}).ExitCode, 0);
    QCOMPARE(bench.module.Memory(2).Application, image.StoredBody);
    QCOMPARE(bench.cli({"--port", "42", "--module", "2", "read-data", bench.file("seg.bin")}).ExitCode, 0);
    QCOMPARE(ReadWholeFile(bench.file("seg.bin")), bench.module.Memory(2).DataSegment);
    QCOMPARE(bench.cli({"--port", "42", "read-data", bench.file("seg.bin")}).ExitCode, 2);    // exists, no --force
    QCOMPARE(bench.cli({"--port", "43", "read-data", bench.file("other.bin")}).ExitCode, 2);  // no such port

    // Without --port the stored setting is used: index 41 is COM42.
    ReplaceFileContent(bench.file("Config.xml"),
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<config Application=\"TarselKorvex\" Version=\"1\"><Port>41</Port></config>\n");
    ReplaceFileContent(bench.file("in.bin"), "fresh data");
    QCOMPARE(bench.cli({"write-data", bench.file("in.bin")}).ExitCode, 0);
    QCOMPARE(bench.module.Memory(0).DataSegment.left(10), QByteArray("fresh data"));
}

// A shell starts the program with the default action for SIGXFSZ, which ends a process that
// writes past its file-size limit without a word. The program must fail like on a full disk.
void CliTest::readDataUnderAFileSizeLimit()
{
    PtyBench bench;
    QVERIFY2(bench.start(), qPrintable(bench.server.ErrorString()));
    ReplaceFileContent(bench.file("seg.bin"), "keep me");
    const ProgramRun run = bench.cli({"--port", "42", "--force", "read-data", bench.file("seg.bin")}, [] {
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{256, 256};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    QCOMPARE(run.Status, QProcess::NormalExit);
    QCOMPARE(run.ExitCode, int(ExitLocalProblem));
    QVERIFY2(run.Err.contains("File too large"), qPrintable(run.Err));
    QCOMPARE(ReadWholeFile(bench.file("seg.bin")), QByteArray("keep me"));
}

QTEST_GUILESS_MAIN(CliTest)
#include "tst_Cli.moc"
