// korvex-cli: argument checking, exit statuses and messages in-process against the simulated
// module, and the real program end to end over a pseudo-terminal.

#include "devicelink/SegmentDescriptor.h"
#include "editions/Korvex/KorvexLink.h"
#include "editions/Korvex2013/ComPortProgrammator2013.h"
#include "editions/Korvex2013/Link2013.h"
#include "platform/serial/ComPortClaim.h"
#include "platform/serial/CommPortDriver.h"
#include "platform/files/FileIo.h"
#include "platform/files/NumberText.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/SessionTerminal.h"
#include "tests/support/SimulatedBench.h"
#include "tools/korvex-cli/CliOptions.h"
#include "tools/korvex-cli/CliSession.h"
#include "devicelink/ApplicationImage.h"
#include "simulator/PtyModuleServer.h"
#include "simulator/SimulatedModule.h"
#include "simulator/SimulatedPortDriver.h"
#include "simulator/SimulatedTraffic.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs the command line in-process: arguments go through the real parser, then RunCliSession
// drives a programmer whose port leads to the simulated module. The module lives as long as the
// struct, so a second run on the same CliRun finds the memory and the frame list that the first
// one left. It is declared before programmator and is therefore destroyed after it, so the
// programmer never outlives the module it was built over.
struct CliRun {
    TSimulatedModule module;
    TSimulatedPortDriver *port = nullptr;   // owned by the programmer of the last run
    std::unique_ptr<TComPortProgrammator> programmator;
    QTemporaryDir dir;
    // Each run appends to these strings. A test that runs twice and compares the whole text clears
    // them in between, as skipSameLeavesAModuleAsItIs does, or looks only at the end, as
    // portThatCannotOpenExitsWithTwo does.
    QString out, err;
    // Stays at -1 until a session has returned. A failed check inside run() leaves run() alone,
    // not the test that called it, so on a first run this value is what makes the caller's own
    // exit status comparison fail.
    int exitCode = -1;
    bool outIsTerminal = false;
    int connectPauseMs = 0;   // the edition's own pause is tried once; the others need none

    QString file(const QString &name) const { return dir.filePath(name); }

    // Returns the path, so a test can write the file and name it within one argument list. The
    // last number is word 2 of the image header, the data segment size, here 0x0100 = 256 bytes.
    QString writeImage(int bodySize)
    {
        WriteSampleImageFile(file("app.xml"), bodySize, 0x0100);
        return file("app.xml");
    }

    // Parses, builds a new programmer for the chosen edition, then runs the session to its end
    // before returning. The port is new each time, so an open failure given to one run does not
    // carry over to the next, whereas faults set on the module do stay with the module.
    void run(QStringList arguments, TPortError openFailure = TPortError::None, const QString &openFailureText = {})
    {
        // The parser expects the program's name as the first argument, as main receives it, so
        // tests may leave it out of their own lists.
        arguments.prepend("korvex-cli");
        qputenv("XDG_STATE_HOME", file("state").toLocal8Bit());   // this run's own write journal
        const TCliParse parsed = ParseCliArguments(arguments);
        QVERIFY2(parsed.Options, qPrintable(parsed.Output));
        TCliOptions options = *parsed.Options;
        // A run that names no port is given COM1 here instead of a stored setting. This is why the
        // in-process tests expect texts such as "module 0 on COM1", while the stored port is
        // tested with the real program in storedPortIsNamed.
        if (options.Ports.isEmpty())
            options.Ports = {1};
        // The edition decides two things that have to agree: the programmer class here, which sets
        // the frames sent, and the link below, which is taken from the same option.
        if (options.Run.Edition == TRunEdition::Korvex2013)
            programmator = ProgrammerOver<TComPortProgrammator2013>(module, port);
        else
            programmator = ProgrammerOver<TComPortProgrammator>(module, port);
        // Set only now, because ProgrammerOver has just created the driver that port points to.
        // Before that, port is null or still points to the previous run's driver.
        port->OpenFailure = openFailure;
        port->OpenFailureText = openFailureText;
        TEditionLink link = RunEditionLink(options.Run.Edition);
        // Replaces the edition's own pause, so that the many in-process runs do not each wait for
        // it. editionPauseBeforeConnect puts the real value back through connectPauseMs.
        link.ConnectPauseMs = connectPauseMs;
        QTextStream outStream(&out), errStream(&err);
        exitCode = RunCliSession(options.Plan(), link, *programmator, {outStream, errStream, false, outIsTerminal});
    }
};

// The real korvex-cli against a simulated module behind a pseudo-terminal, reached as COM42
// through a private port directory.
struct PtyBench {
    // Declared first because the server holds on to the module from its construction. Members are
    // destroyed in reverse order, so the server is gone before the module it serves.
    TSimulatedModule module;
    TPtyModuleServer server{module};
    QTemporaryDir home;

    QString file(const QString &name) const { return home.filePath(name); }

    // Gives the pseudo-terminal its COM name inside the port directory under home. It is a member
    // so that the name stays held for the whole test, and so that a test can give it up early with
    // Release, as the "stale" row of eachFailureSaysWhat does.
    TComPortClaim claim;

    // Serves the module under the given COM number; the tests call it before they launch the
    // program. On failure they print server.ErrorString() as the reason.
    bool start(int port = 42)
    {
        // The claim is made in this process, so this process's environment must point at home
        // before Claim runs. The link then lands in home/korvex/ports, which is where the child
        // looks too, since launch() gives it the same variable.
        qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
        qputenv("XDG_STATE_HOME", file("state").toLocal8Bit());
        // The order matters: there is a device path to claim only once the server has started, and
        // the short circuit skips the claim when the start failed.
        return server.Start() && claim.Claim(port, server.DevicePath());
    }

    // Starts korvex-cli in the home folder with this bench's port directory; `childSetup` runs in
    // the child between fork and exec.
    void launch(QProcess &process, const QStringList &arguments, const std::function<void()> &childSetup = {}) const
    {
        // The child starts from the full system environment with only these two folders
        // redirected, so it sees this bench's settings, ports and write journal and not those of
        // the user who runs the tests.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", home.path());
        environment.insert("XDG_STATE_HOME", file("state"));
        process.setProcessEnvironment(environment);
        // Relative names given on the command line resolve here. percentInFileNames passes
        // "seg%2.bin" and signalDuringALongReply passes "segment-{module}.bin" and then look for
        // the results in home.
        process.setWorkingDirectory(home.path());
        if (childSetup)
            process.setChildProcessModifier(childSetup);
        process.start(QStringLiteral(KORVEX_CLI_PATH), arguments);
    }

    // Blocks until the program has ended and returns its status and output. A test that has to act
    // while the program runs, by sending a signal or closing a pipe, uses launch() with a QProcess
    // of its own.
    TProgramRun cli(const QStringList &arguments, const std::function<void()> &childSetup = {}) const
    {
        QProcess process;
        launch(process, arguments, childSetup);
        return FinishedRun(process);
    }
};

// Writes an image with a body of 100 bytes, which travels in two body frames of 50. The "body
// frame 2 of 2" message in eachFailureSaysWhat depends on that size, so changing it moves the
// frame at which the fault strikes.
QString imageFileFor(PtyBench &bench)
{
    WriteSampleImageFile(bench.file("app.xml"), 100, 0x0200);
    return bench.file("app.xml");
}

QList<char> codesOf(const std::vector<TReceivedFrame> &frames)
{
    QList<char> codes;
    for (const TReceivedFrame &f : frames)
        codes << char(f.Code);
    return codes;
}

} // namespace

// addColumn and QFETCH pass values through QVariant, which has to know the type. The macro
// specialises a Qt template, so it must stand at global scope, outside the unnamed namespace
// above.
Q_DECLARE_METATYPE(TFaultPlan)
Q_DECLARE_METATYPE(TPortError)

class CliTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test finds the tests through these private slots and runs them in the order declared. A
    // slot whose name ends in _data is not a test: it fills the table for the slot of the same
    // name, which then runs once per row, each time with a fresh CliRun or PtyBench of its own.
    void argumentErrors_data();
    void argumentErrors();
    void helpAndVersionAreNotErrors();
    void writeApplicationReportsProgress();
    void readAndWriteData();
    void readDataRefusesToOverwriteWithoutForce();
    void localProblemsSendNothing_data();
    void localProblemsSendNothing();
    void edition2013SelectsWithItsOwnFrame_data();
    void edition2013SelectsWithItsOwnFrame();
    void edition2013Failures_data();
    void edition2013Failures();
    void edition2013OverAPseudoTerminal();
    void deviceFailuresExitWithOne_data();
    void deviceFailuresExitWithOne();
    void portThatCannotOpenExitsWithTwo();
    void traceShowsTheFramesInHex();
    void programOverAPseudoTerminal();
    void storedPortIsNamed_data();
    void storedPortIsNamed();
    void programOverAHandLinkedTerminal();
    void readDataUnderAFileSizeLimit();
    void portNames_data();
    void portNames();
    void dataTransfersShowProgress();
    void readDataIntoStreams();
    void readDataRefusesATerminal();
    void fileNamesThatAreNotTextAreRefused();
    void eachFailureSaysWhat_data();
    void eachFailureSaysWhat();
    void simulatorHoldsItsPortName();
    void percentInFileNames();
    void dataOnStandardOutputByAnyName_data();
    void dataOnStandardOutputByAnyName();
    void editionPauseBeforeConnect_data();
    void editionPauseBeforeConnect();
    void oneTargetTriesAgain();
    void oneTargetNamedByTarget_data();
    void oneTargetNamedByTarget();
    void infoSaysWhatTheModuleHolds_data();
    void infoSaysWhatTheModuleHolds();
    void skipSameLeavesAModuleAsItIs();
    void firmwareStraightToTheModule();
    void firmwareThatCannotBeWritten_data();
    void firmwareThatCannotBeWritten();
    void oneTargetStopsOnASignal();
    void signalDuringALongReply_data();
    void signalDuringALongReply();
};

// Each row is a command line that must be refused by the parser alone, before any file or port is
// touched. The numeric rows sit just outside the limits: ports 0 and 256 are refused both as plain
// numbers and as COM names, while portNames shows that COM255 is still accepted.
void CliTest::argumentErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("nothing") << QStringList();
    QTest::newRow("no file") << QStringList({"write-app"});
    QTest::newRow("unknown command") << QStringList({"erase", "x"});
    QTest::newRow("port 0") << QStringList({"--port", "0", "write-app", "x"});
    QTest::newRow("port 256") << QStringList({"--port", "256", "write-app", "x"});
    QTest::newRow("port COM0") << QStringList({"--port", "COM0", "write-app", "x"});
    QTest::newRow("port COM256") << QStringList({"--port", "COM256", "write-app", "x"});
    QTest::newRow("port text") << QStringList({"--port", "LPT1", "write-app", "x"});
    QTest::newRow("module 5") << QStringList({"--module", "5", "read-data", "x"});
    QTest::newRow("module -1") << QStringList({"--module", "-1", "read-data", "x"});
    QTest::newRow("unknown option") << QStringList({"--baud", "9600", "read-data", "x"});
    QTest::newRow("extra argument") << QStringList({"read-data", "x", "y"});
    QTest::newRow("edition 2020") << QStringList({"--edition", "2020", "read-data", "x"});
    QTest::newRow("word 2 for a data file") << QStringList({"--word2", "512", "write-data", "x"});
    QTest::newRow("word 2 not a number") << QStringList({"--word2", "lots", "write-app", "x"});
    // 0x100 is 256, one more than a byte can hold. --word2 is given as well, so the fill value is
    // the only thing wrong with this line.
    QTest::newRow("fill past a byte") << QStringList({"--word2", "1", "--fill", "0x100", "write-app", "x"});
    QTest::newRow("unknown format") << QStringList({"--word2", "1", "--format", "ihex", "write-app", "x"});
    QTest::newRow("skip-same for a read") << QStringList({"--skip-same", "read-data", "x"});
    QTest::newRow("info with two files") << QStringList({"info", "a.xml", "b.xml"});
    // --retry-failed stands without a command or a file here, and an option that describes
    // firmware is refused next to it.
    QTest::newRow("retry alone, with an image option") << QStringList({"--retry-failed", "r.json", "--fill", "0"});
}

void CliTest::argumentErrors()
{
    QFETCH(QStringList, arguments);
    arguments.prepend("korvex-cli");
    const TCliParse parsed = ParseCliArguments(arguments);
    // A parse has three outcomes: options to run with, an error, or plain output such as the help.
    // An error is an empty Options together with IsError, and its text has to lead the user to
    // --help.
    QVERIFY(!parsed.Options);
    QVERIFY(parsed.IsError);
    QVERIFY(parsed.Output.contains("--help"));
}

void CliTest::helpAndVersionAreNotErrors()
{
    // write-app lacks its file here, which would be an error by itself. The help is still given
    // and is not counted as an error, so --help works in the middle of an unfinished command line.
    const TCliParse help = ParseCliArguments({"korvex-cli", "--help", "write-app"});
    QVERIFY(!help.Options);
    QVERIFY(!help.IsError);
    // A summary of the commands and options that sends the reader to the manual page, keeping
    // the one warning that decides which module a run writes.
    for (const char *command : {"write-app FILE", "read-data FILE", "write-data FILE", "info [FILE]", "forget"})
        QVERIFY2(help.Output.contains(command), command);
    QVERIFY(help.Output.contains("--retry-failed <REPORT>"));
    // The line break is part of the comparison, so rewrapping this paragraph of the help means
    // changing the test as well.
    QVERIFY(help.Output.contains("use --edition 2013: its modules answer a\n"
                                 "current-edition Connect as the main module, whatever module was asked for."));
    QVERIFY(help.Output.contains("Exit status: 0 success; 1 the module failed"));
    QVERIFY(help.Output.contains("See korvex-cli(1) for the commands, production runs, every option"));
    const TCliParse version = ParseCliArguments({"korvex-cli", "--version"});
    QVERIFY(!version.Options);
    QVERIFY(!version.IsError);
    QVERIFY(version.Output.startsWith("korvex-cli "));
}

// Follows one write from start to end. 120 bytes make body frames of 50, 50 and 20, so the session
// is C, then F and W for the descriptor, then F and three W for the body, then P and Q. The
// progress has one line per body frame: 50 of 120 is 41.7, shown as 41, and 100 of 120 is 83.3,
// shown as 83.
void CliTest::writeApplicationReportsProgress()
{
    CliRun cli;
    cli.run({"--module", "3", "write-app", cli.writeImage(120)});
    QCOMPARE(cli.exitCode, int(ExitSuccess));
    // Whole percent of the bytes acknowledged, rounded down: 50 and 100 of 120, then all of them.
    QCOMPARE(cli.err, QStringLiteral("41%\n83%\n100%\n"));
    QVERIFY(cli.out.contains("written"));
    // the descriptor is read back before the Disconnect
    QCOMPARE(codesOf(cli.module.Frames()), QList<char>({'C', 'F', 'W', 'F', 'W', 'W', 'W', 'P', 'Q'}));
    QCOMPARE(cli.module.Memory(3).Application.size(), 120);
    QVERIFY(!cli.port->Connected());   // the port is closed at the end
}

void CliTest::readAndWriteData()
{
    CliRun cli;
    // 200 bytes differs from the simulator's default size, so the comparison below also shows that
    // the length read comes from the module and is not fixed in the program.
    const QByteArray segment = TSimulatedModule::DefaultDataSegment(0, 200);
    cli.module.SetDataSegment(0, segment);
    cli.run({"read-data", cli.file("out.bin")});
    QCOMPARE(cli.exitCode, int(ExitSuccess));
    QCOMPARE(ReadWholeFile(cli.file("out.bin")), segment);

    CliRun writer;
    ReplaceFileContent(writer.file("in.bin"), SampleBody(60));
    writer.run({"write-data", writer.file("in.bin")});
    QCOMPARE(writer.exitCode, int(ExitSuccess));
    // Only the first 60 bytes are compared, because the module's segment may be longer than the
    // file that was written to its start.
    QCOMPARE(writer.module.Memory(0).DataSegment.left(60), SampleBody(60));
}

void CliTest::readDataRefusesToOverwriteWithoutForce()
{
    CliRun cli;
    // An earlier file at the destination must survive a refused run. The refusal comes before the
    // module is asked anything, hence the frame count of 0. The second run, on the same CliRun,
    // differs only in --force and replaces the eight bytes with the whole segment.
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

// The content column has two uses: it is either the text of the input file or one of the key
// phrases, such as "folder" or "link --force", that localProblemsSendNothing turns into a
// situation on disk. A new phrase needs a branch there, or else it is simply written into the
// file.
void CliTest::localProblemsSendNothing_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("content");   // null: no file at all
    QTest::addColumn<QString>("message");
    QTest::newRow("missing data file") << "write-data" << QByteArray() << "No such file";
    QTest::newRow("missing image") << "write-app" << QByteArray() << "No such file";
    QTest::newRow("foreign xml") << "write-app" << QByteArray("<config Application=\"Other\" Version=\"1\"/>")
                                 << "not a valid application image: the file belongs to another application";
    // The position in the message counts from 1: in "0X" the zero is a valid hex digit at
    // character 1 and the X is the bad one at character 2.
    QTest::newRow("bad hex") << "write-app"
                             << QByteArray("<config Application=\"TarselKorvex\" Version=\"1\"><Profile>0X</Profile></config>")
                             << "not a valid application image: the image header (Profile) holds \"X\" at character 2";
    // These sixteen digits are all valid hex, so the header gets past the digit test of the row
    // above and fails at the CRC test instead.
    QTest::newRow("header CRC") << "write-app"
                                << QByteArray("<config Application=\"TarselKorvex\" Version=\"1\"><Profile>0000FFFF00000000</Profile></config>")
                                << "not a valid application image: the image header fails its CRC test";
    QTest::newRow("read into a folder") << "read-data" << QByteArray("folder") << "is a folder";
    QTest::newRow("dangling link") << "read-data" << QByteArray("dangling link")
                                   << "is a symbolic link (to /nonexistent/new.bin); no file is written through a link";
    QTest::newRow("link to a file, --force") << "read-data" << QByteArray("link --force") << "is a symbolic link";
    // --force allows an existing file to be replaced but does not override its read-only
    // permission. The message starts with the file's own name, "input", which
    // localProblemsSendNothing gives it.
    QTest::newRow("read-only, --force") << "read-data" << QByteArray("read-only --force")
                                        << "input is read-only; it is left as it is";
    QTest::newRow("read into a missing folder") << "read-data" << QByteArray("no folder") << "cannot be written: ";
}

void CliTest::localProblemsSendNothing()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    CliRun cli;
    QString file = cli.file("input");
    QStringList options;
    // The key phrases are tested before the general case at the end, which writes the content as
    // it is. That last branch asks isNull, not isEmpty: a null array means that the file must not
    // exist, while an empty one would create an empty file.
    if (content == "folder") {
        QVERIFY(QDir().mkpath(file));
    } else if (content == "no folder") {
        file = cli.file("missing/out.bin");
    } else if (content == "dangling link") {
        QVERIFY(QFile::link("/nonexistent/new.bin", file));
    } else if (content == "link --force") {
        ReplaceFileContent(cli.file("target.bin"), "keep me");
        QVERIFY(QFile::link(cli.file("target.bin"), file));
        options << "--force";
    } else if (content == "read-only --force") {
        ReplaceFileContent(file, "keep me");
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup));
        options << "--force";
    } else if (!content.isNull()) {
        ReplaceFileContent(file, content);
    }
    // Options collected above, such as --force, go in front of the command, and the file comes
    // last.
    cli.run(options << command << file);
    QCOMPARE(cli.exitCode, int(ExitLocalProblem));
    QVERIFY2(cli.err.contains(message), qPrintable(cli.err));
    // No frame at all, not even a Connect: a problem on this computer must be found before the
    // module is disturbed.
    QCOMPARE(cli.module.FrameCount(), 0);
}

// Against the bootloaders of its time, which learn the module from Select frames alone.
void CliTest::edition2013SelectsWithItsOwnFrame_data()
{
    QTest::addColumn<int>("module");
    QTest::addColumn<QList<char>>("frames");
    QTest::newRow("main module") << 0 << QList<char>({'C', 'F', 'W', 'F', 'W', 'W', 'W', 'P', 'Q'});
    QTest::newRow("module 3") << 3 << QList<char>({'C', 'I', 'C', 'F', 'W', 'F', 'W', 'W', 'W', 'P', 'Q'});
}

void CliTest::edition2013SelectsWithItsOwnFrame()
{
    QFETCH(int, module);
    QFETCH(QList<char>, frames);
    CliRun cli;
    // Makes the simulated module ignore a module number in the Connect frame. Only the Select
    // frame can then move the session to module 3, and a program that relied on Connect would
    // write into the main module's memory.
    cli.module.SetConnectSelectsModule(false);
    cli.run({"--edition", "2013", "--module", QString::number(module), "write-app", cli.writeImage(120)});
    QCOMPARE(cli.exitCode, int(ExitSuccess));
    const std::vector<TReceivedFrame> received = cli.module.Frames();
    QCOMPARE(codesOf(received), frames);
    // In this edition the Connect frame carries the same plain data whichever module is wanted.
    // Both Connect frames are compared with it, and the Select frame between them holds a single
    // byte, the module number, so module 3 gives the byte 03.
    const QByteArray plainConnectData = CountingConnectData();
    QCOMPARE(received.at(0).Data, plainConnectData);
    if (module != 0) {
        QCOMPARE(received.at(1).Data, QByteArray(1, char(module)));
        QCOMPARE(received.at(2).Data, plainConnectData);
    }
    QCOMPARE(cli.module.Memory(module).Application.size(), 120);
    QVERIFY(!cli.port->Connected());   // Disconnect closed the port
}

void CliTest::edition2013Failures_data()
{
    // The two rows separate the exit statuses: a port that does not open is a problem on this
    // computer, a module that does not answer the Connect is a failure of the device. The fault
    // plan is the same for both, but in the first row the run never gets far enough to meet it.
    QTest::addColumn<TPortError>("openFailure");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("port") << TPortError::OpenFailed << int(ExitLocalProblem)
                          << "Cannot open COM7\nopen: COM7 (/dev/ttyS6) cannot be opened\n";
    QTest::newRow("connect frame") << TPortError::None << int(ExitDeviceFailed)
                                   << "Connect error\nconnect: no reply from the module within 1 s to the Connect frame";
}

void CliTest::edition2013Failures()
{
    QFETCH(TPortError, openFailure);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    CliRun cli;
    // Frames are counted from 0, so the module is silent from the very first one, the Connect.
    cli.module.SetFaults({.SilentFrom = 0});
    ReplaceFileContent(cli.file("in.bin"), "abc");
    cli.run({"--edition", "2013", "--port", "7", "--module", "2", "write-data", cli.file("in.bin")}, openFailure,
            "COM7 (/dev/ttyS6) cannot be opened");
    QCOMPARE(cli.exitCode, exitCode);
    QVERIFY2(cli.err.contains(message), qPrintable(cli.err));
    // The port row sends nothing and the other row one frame. A higher count would mean that the
    // program went on to the Select frame, or tried again, after a Connect that nobody answered.
    QVERIFY(cli.module.FrameCount() <= 1);   // at most the unanswered Connect frame
}

// The real program with --edition 2013 takes the stored port from the 2013 edition's settings
// file, not from the current edition's.
void CliTest::edition2013OverAPseudoTerminal()
{
    PtyBench bench;
    QVERIFY2(bench.start(42), qPrintable(bench.server.ErrorString()));
    bench.module.SetConnectSelectsModule(false);
    // Builds a settings file that stores a port as an index counted from 0: 41 stands for COM42
    // and 4 for COM5.
    const auto settings = [](int port) {
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<config Application=\"TarselKorvex\" Version=\"1\"><Port>%1</Port></config>\n")
            .arg(port)
            .toUtf8();
    };
    ReplaceFileContent(bench.file("Config.qzmxml"), settings(41));   // COM42
    // A decoy. The bench has only COM42, so a program that read this file would look for COM5 and
    // fail to open it.
    ReplaceFileContent(bench.file("Config.xml"), settings(4));       // COM5: not this edition's
    ReplaceFileContent(bench.file("in.bin"), "fresh data");
    const TProgramRun run = bench.cli({"--edition", "2013", "--module", "2", "write-data", bench.file("in.bin")});
    QCOMPARE(run.ExitCode, 0);
    QVERIFY2(run.Err.startsWith(QStringLiteral("korvex-cli: using COM42 (Port 41 in %1/Config.qzmxml)")
                                    .arg(bench.home.path())),
             qPrintable(run.Err));
    QCOMPARE(bench.module.Memory(2).DataSegment.left(10), QByteArray("fresh data"));
    // The Select frame between two Connects shows that the edition option reached the frames as
    // well as the choice of settings file.
    QCOMPARE(codesOf(bench.module.Frames()).first(3), QList<char>({'C', 'I', 'C'}));
}

// The number is the frame, counted from 0, from which the module stops answering. write-app with
// 100 bytes sends C 0, F 1, W 2, F 3, W 4 and W 5, so 5 is the second body frame. read-data sends
// C, P, D, which makes 2 the segment read. write-data sends C, P, F, which makes 2 the FlashInit.
void CliTest::deviceFailuresExitWithOne_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("silentFrom");
    QTest::addColumn<QString>("message");
    QTest::newRow("connect") << "write-app" << 0
                             << "Connect error\nconnect: no reply from the module within 1 s to the Connect frame";
    QTest::newRow("write-app body") << "write-app" << 5
                                    << "Write error\nwrite-app: no reply from the module within 1 s to body frame 2 of 2";
    QTest::newRow("read-data") << "read-data" << 2
                               << "Read error\nread-data: no reply from the module within 1 s to the data-segment read";
    QTest::newRow("write-data") << "write-data" << 2
                                << "Write error\nwrite-data: no reply from the module within 1 s to the FlashInit frame";
}

void CliTest::deviceFailuresExitWithOne()
{
    QFETCH(QString, command);
    QFETCH(int, silentFrom);
    QFETCH(QString, message);
    CliRun cli;
    // For read-data this is the destination and must not exist yet. The two write commands below
    // replace or fill it with something to send.
    QString file = cli.file("target.bin");
    if (command == "write-app")
        file = cli.writeImage(100);
    if (command == "write-data")
        ReplaceFileContent(file, SampleBody(10));
    cli.module.SetFaults({.SilentFrom = silentFrom});
    cli.run({command, file});
    QCOMPARE(cli.exitCode, int(ExitDeviceFailed));
    QVERIFY2(cli.err.contains(message), qPrintable(cli.err));
    // A read that broke off must not leave a partial or empty file behind that could be taken for
    // a good one.
    if (command == "read-data")
        QVERIFY(!QFileInfo::exists(file));
    // The port has to be closed on the failing paths too, or the next run would find it busy.
    QVERIFY(!cli.port->Connected());
}

// Shows the order of the checks: the file is looked at before the port. The first run stops at the
// missing file, and the second has the file and gets as far as the port, whose failure also counts
// as a local problem.
void CliTest::portThatCannotOpenExitsWithTwo()
{
    CliRun cli;
    cli.run({"--port", "7", "write-data", cli.file("x")}, {});   // file missing: stops first
    QCOMPARE(cli.exitCode, int(ExitLocalProblem));
    ReplaceFileContent(cli.file("x"), "abc");
    cli.run({"--port", "7", "write-data", cli.file("x")}, TPortError::OpenFailed, "COM7 (/dev/ttyS6) cannot be opened");
    QCOMPARE(cli.exitCode, int(ExitLocalProblem));
    // err already holds the first run's message, so only its end is compared.
    QVERIFY2(cli.err.endsWith("Cannot open COM7\nopen: COM7 (/dev/ttyS6) cannot be opened\n"), qPrintable(cli.err));
    QCOMPARE(cli.module.FrameCount(), 0);
}

void CliTest::traceShowsTheFramesInHex()
{
    CliRun cli;
    // An empty file is a valid input: the session still connects and disconnects, and the trace
    // stays short.
    ReplaceFileContent(cli.file("in.bin"), {});
    cli.run({"--trace", "write-data", cli.file("in.bin")});
    QCOMPARE(cli.exitCode, int(ExitSuccess));
    const QStringList lines = cli.err.split('\n', Qt::SkipEmptyParts);
    // The frame starts with its count of data bytes and its code: hex 32 is 50, and hex 43 is the
    // letter C. The data then counts up from 00. The Disconnect below has the same shape: 00 for
    // no data, then 51, the letter Q.
    QVERIFY(lines.first().startsWith("> 32 43 00 01 02 03"));   // Connect, 50 data bytes
    QVERIFY(lines.at(1).startsWith("< "));
    QVERIFY(lines.contains("> 00 51 57 DB"));                   // Disconnect
}

void CliTest::programOverAPseudoTerminal()
{
    // Covers the path the in-process tests leave out: the built program, its own port driver and
    // the port directory. Module 2 is written and then read back through a second process, and the
    // simulator's memory is compared directly at each step.
    PtyBench bench;
    QVERIFY2(bench.start(), qPrintable(bench.server.ErrorString()));
    const TApplicationImage image = WriteSampleImageFile(bench.file("app.xml"), 300, 0x0040);

    QCOMPARE(bench.cli({"--port", "42", "--module", "2", "write-app", bench.file("app.xml")}).ExitCode, 0);
    QCOMPARE(bench.module.Memory(2).Application, image.StoredBody);
    QCOMPARE(bench.cli({"--port", "42", "--module", "2", "read-data", bench.file("seg.bin")}).ExitCode, 0);
    QCOMPARE(ReadWholeFile(bench.file("seg.bin")), bench.module.Memory(2).DataSegment);
    // The previous command created seg.bin, so the same destination is now refused.
    QCOMPARE(bench.cli({"--port", "42", "read-data", bench.file("seg.bin")}).ExitCode, 2);    // exists, no --force
    QCOMPARE(bench.cli({"--port", "43", "read-data", bench.file("other.bin")}).ExitCode, 2);  // no such port

}

// Without --port the stored setting is used (index 41 is COM42), as the window would: with no
// usable Config.xml that is COM1. Either way the user is told which port and why.
void CliTest::storedPortIsNamed_data()
{
    QTest::addColumn<QByteArray>("config");   // null: no Config.xml
    // The COM number at which the test puts its simulator. Rows without a usable setting use 1, so
    // the write succeeds only if the program really fell back to COM1.
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("message");
    QTest::newRow("stored") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                          "<config Application=\"TarselKorvex\" Version=\"1\"><Port>41</Port></config>\n")
                            << 42 << "korvex-cli: using COM42 (Port 41 in %home/Config.xml)\n";
    QTest::newRow("none") << QByteArray() << 1
                          << "korvex-cli: using COM1, the default: there is no %home/Config.xml (choose a port with --port)\n";
    // The text ends after its seven characters, which is where the parser reports the premature
    // end.
    QTest::newRow("damaged") << QByteArray("<config") << 1
                             << "korvex-cli: using COM1, the default: %home/Config.xml could not be read as settings: "
                                "line 1, column 7: Premature end of document. (choose a port with --port)\n";
    QTest::newRow("another program's") << QByteArray("<config Application=\"Other\" Version=\"1\"><Port>4</Port></config>") << 1
                                        << "korvex-cli: using COM1, the default: %home/Config.xml could not be read as settings: the file belongs to another application: "
                                           "Application is \"Other\", not \"TarselKorvex\" (choose a port with --port)\n";
    QTest::newRow("no Port") << QByteArray("<config Application=\"TarselKorvex\" Version=\"1\"/>") << 1
                             << "korvex-cli: using COM1, the default: %home/Config.xml stores no port (choose a port "
                                "with --port)\n";
}

// Only the start of the error output is compared, because the progress of the write follows the
// line about the port. The data found in the module proves that the port named is also the one
// that was used.
void CliTest::storedPortIsNamed()
{
    QFETCH(QByteArray, config);
    QFETCH(int, port);
    QFETCH(QString, message);
    PtyBench bench;
    QVERIFY2(bench.start(port), qPrintable(bench.server.ErrorString()));
    // A null config leaves the file out altogether, which is a different message from a file that
    // is there but cannot be used.
    if (!config.isNull())
        ReplaceFileContent(bench.file("Config.xml"), config);
    ReplaceFileContent(bench.file("in.bin"), "fresh data");
    const TProgramRun run = bench.cli({"write-data", bench.file("in.bin")});
    QCOMPARE(run.ExitCode, 0);
    QVERIFY2(run.Err.startsWith(message.replace("%home", bench.home.path())), qPrintable(run.Err));
    QCOMPARE(bench.module.Memory(0).DataSegment.left(10), QByteArray("fresh data"));
}

// An emulator's or socat's terminal, linked by hand with no claim, works like a simulator's.
void CliTest::programOverAHandLinkedTerminal()
{
    PtyBench bench;
    // bench.start() is not called here because it would claim the name. The variable it would have
    // set is therefore set by hand, and the directory and link are made below the way a user would
    // make them, with the link in lower case.
    qputenv("XDG_CONFIG_HOME", bench.home.path().toLocal8Bit());
    QVERIFY2(bench.server.Start(), qPrintable(bench.server.ErrorString()));
    QVERIFY(QDir().mkpath(bench.file("korvex/ports")));
    QVERIFY(QFile::link(bench.server.DevicePath(), bench.file("korvex/ports/com5")));
    ReplaceFileContent(bench.file("in.bin"), SampleBody(60));
    const TProgramRun run = bench.cli({"--port", "5", "write-data", bench.file("in.bin")});
    QVERIFY2(run.ExitCode == ExitSuccess, qPrintable(run.Err));
    QCOMPARE(bench.module.Memory(0).DataSegment.left(60), SampleBody(60));
}

// A shell starts the program with the default action for SIGXFSZ, which ends a process that
// writes past its file-size limit without a word. The program must fail like on a full disk.
void CliTest::readDataUnderAFileSizeLimit()
{
    // The segment has 512 bytes and the limit is 256, so writing the new file fails part of the
    // way. The earlier seg.bin must come through untouched, which requires that it is not
    // overwritten in place.
    PtyBench bench;
    QVERIFY2(bench.start(), qPrintable(bench.server.ErrorString()));
    ReplaceFileContent(bench.file("seg.bin"), "keep me");
    const TProgramRun run = bench.cli({"--port", "42", "--force", "read-data", bench.file("seg.bin")}, [] {
        // A signal that is ignored stays ignored across exec, so the test process's own setting
        // could otherwise hide the problem. This puts back the action that a shell would hand
        // over.
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{256, 256};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    // A process ended by SIGXFSZ would report a crash here. A normal exit with the local status
    // shows that the failed write was handled as an error.
    QCOMPARE(run.Status, QProcess::NormalExit);
    QCOMPARE(run.ExitCode, int(ExitLocalProblem));
    QVERIFY2(run.Err.contains("File too large"), qPrintable(run.Err));
    QCOMPARE(ReadWholeFile(bench.file("seg.bin")), QByteArray("keep me"));
}

void CliTest::portNames_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("number");    // 0: refused
    QTest::addColumn<QString>("message");
    QTest::newRow("number") << "7" << 7 << "";
    QTest::newRow("COM name") << "COM7" << 7 << "";
    QTest::newRow("lower case") << "com7" << 7 << "";
    // A raw string, so the port is written exactly as the Windows device namespace has it: two
    // backslashes, a dot and one backslash in front of COM7.
    QTest::newRow("device namespace") << R"(\\.\COM7)" << 7 << "";
    QTest::newRow("largest") << "COM255" << 255 << "";
    // A fixed device is refused, but with the COM number that reaches it. USB adapters start at
    // COM33 for ttyUSB0, so ttyUSB10 is COM43, as the "port missing" row of eachFailureSaysWhat
    // shows.
    QTest::newRow("fixed device") << "/dev/ttyUSB0" << 0 << "not a device: /dev/ttyUSB0 is COM33.";
    QTest::newRow("unknown device") << "/dev/korvex-thing" << 0 << "/dev/korvex-thing has no COM number; give it one with a link";
}

void CliTest::portNames()
{
    QFETCH(QString, port);
    QFETCH(int, number);
    QFETCH(QString, message);
    const TCliParse parsed = ParseCliArguments({"korvex-cli", "--port", port, "read-data", "x"});
    // A refused parse has no options to look into, so it is mapped to 0, the value the table uses
    // for a refusal.
    QCOMPARE(parsed.Options && !parsed.Options->Ports.isEmpty() ? parsed.Options->Ports.first() : 0, number);
    QVERIFY2(parsed.Output.contains(message), qPrintable(parsed.Output));
}

// Reading a data segment is one long reply; the host shows it arriving, not half a minute of
// silence. Writing shows each frame.
void CliTest::dataTransfersShowProgress()
{
    CliRun reader;
    reader.module.SetDataSegment(0, SampleBody(200));
    reader.run({"read-data", reader.file("out.bin")});
    QCOMPARE(reader.exitCode, int(ExitSuccess));
    // How the reply is split on arrival decides which steps are shown, so only the last one is
    // compared. For the write below the steps are fixed by frames of 50, 50 and 30 bytes: 50 of
    // 130 is 38.5, shown as 38, and 100 of 130 is 76.9, shown as 76.
    QVERIFY2(reader.err.endsWith("100%\n"), qPrintable(reader.err));

    CliRun writer;
    ReplaceFileContent(writer.file("in.bin"), SampleBody(130));
    writer.run({"write-data", writer.file("in.bin")});
    QCOMPARE(writer.exitCode, int(ExitSuccess));
    QCOMPARE(writer.err, QStringLiteral("38%\n76%\n100%\n"));
}

// A device or a pipe has nothing to replace: it is written straight, and no --force is asked
// for (standard output: dataOnStandardOutputByAnyName).
void CliTest::readDataIntoStreams()
{
    CliRun cli;
    cli.run({"read-data", "/dev/null"});
    QCOMPARE(cli.exitCode, int(ExitSuccess));
    // The device itself must still be there: a read that replaced its destination with a new file,
    // as it does for ordinary files, would destroy it.
    QVERIFY(QFileInfo("/dev/null").exists());

    PtyBench bench;
    QVERIFY2(bench.start(), qPrintable(bench.server.ErrorString()));
    bench.module.SetDataSegment(0, SampleBody(300));
    // A pipe nobody reads from is refused before the module is asked anything.
    const QString pipe = bench.file("pipe.bin");
    QVERIFY(mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
    // Empties the list first, so that the count of 0 below belongs to this run alone.
    bench.module.ClearFrames();
    const TProgramRun unread = bench.cli({"--port", "42", "read-data", pipe});
    QCOMPARE(unread.ExitCode, int(ExitLocalProblem));
    QVERIFY2(unread.Err.contains(pipe + ": nothing is reading from this pipe; start the program that reads from it first"),
             qPrintable(unread.Err));
    QCOMPARE(bench.module.FrameCount(), 0);

    // A reader that waits already gets the whole segment, then the end of the stream.
    const int reader = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // Opened without blocking, because a plain open of a pipe for reading waits for a writer, and
    // the writer is started only by the next line.
    QVERIFY(reader >= 0);
    const TProgramRun read = bench.cli({"--port", "42", "read-data", pipe});
    QCOMPARE(read.ExitCode, int(ExitSuccess));
    // Larger than the 300 bytes expected, so any extra output would show up in the comparison. The
    // pipe itself buffers the segment, so the test can read it after the program has ended.
    QByteArray received(400, '\0');
    const ssize_t count = ::read(reader, received.data(), size_t(received.size()));
    // A failed read returns -1. Raising that to 0 gives an empty array, which fails the
    // comparison.
    QCOMPARE(received.left(qMax<ssize_t>(count, 0)), SampleBody(300));
    // A read of 0 bytes is the end of the stream: the program has closed its end and no other
    // writer holds the pipe.
    QCOMPARE(::read(reader, received.data(), 1), ssize_t(0));
    ::close(reader);

    // A reader that quits while the segment is on its way: the write fails as a file error,
    // and the module is still told that the session is over.
    const int quitter = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(quitter >= 0);
    bench.module.ClearFrames();
    // A gap of 2 ms between reply bytes stretches the 300-byte reply to more than half a second,
    // which leaves time to close the reading end while the segment is still on its way.
    bench.module.SetFaults({.TrickleGap = std::chrono::milliseconds(2)});
    QProcess reading;
    bench.launch(reading, {"--port", "42", "read-data", pipe});
    QTRY_VERIFY_WITH_TIMEOUT(bench.module.FrameCount() > 0, 10000);   // the pipe is held by now
    ::close(quitter);
    QVERIFY(reading.waitForFinished(60000));
    // Writing to a pipe without readers raises SIGPIPE, which ends a process by default. A normal
    // exit with a message shows that the program gets an ordinary write error instead, and can
    // still send the Disconnect checked below.
    QCOMPARE(reading.exitStatus(), QProcess::NormalExit);
    QCOMPARE(reading.exitCode(), int(ExitLocalProblem));
    QVERIFY(reading.readAllStandardError().contains("pipe.bin could not be written: Broken pipe"));
    QCOMPARE(codesOf(bench.module.Frames()).last(), 'Q');
}

// Raw bytes would garble the screen and the progress bar; a file or a pipe gets them.
void CliTest::readDataRefusesATerminal()
{
    CliRun cli;
    // Stands in for a real terminal on standard output. The refusal has to come before the session
    // starts, and its message offers the redirection to use instead.
    cli.outIsTerminal = true;
    cli.run({"read-data", "-"});
    QCOMPARE(cli.exitCode, int(ExitLocalProblem));
    QVERIFY2(cli.err.contains("Standard output is a terminal"), qPrintable(cli.err));
    QVERIFY(cli.err.contains("read-data - > segment.bin"));
    QCOMPARE(cli.module.FrameCount(), 0);
}

// A name whose bytes are not valid text would reach a different file once decoded.
void CliTest::fileNamesThatAreNotTextAreRefused()
{
    QTemporaryDir dir;
    for (const QString command : {"read-data", "write-data"}) {
        QProcess process;
        process.setWorkingDirectory(dir.path());
        // The shell builds the name, because QProcess takes text and could not pass on a lone byte
        // FF, which octal 377 stands for and which is never valid in UTF-8. The program's path is
        // $0 and the command is $1. exec puts the program in the shell's place, so the exit code
        // read below is the program's own.
        process.start("/bin/sh", {"-c", "exec \"$0\" --port 1 \"$1\" \"$(printf 'bad\\377name.bin')\"",
                                  QStringLiteral(KORVEX_CLI_PATH), command});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), int(ExitLocalProblem));
        QVERIFY2(process.readAllStandardError().contains("'bad\\xFFname.bin' is not valid text"), qPrintable(command));
        // Nothing may be created under a name that was decoded wrongly, not even by read-data.
        QVERIFY(QDir(dir.path()).isEmpty());
    }
}

// What the user sees for each way a module or a port can fail: the window's headline, then
// the step and what to check. The real program over a pseudo-terminal, reached as COM42.
// Frames (from 0): write-app sends C, F, W (descriptor), F, then a 100-byte body in 2 frames;
// read-data C, P, D; write-data C, P, F, then 130 bytes in 3 frames. In messages, %device is the
// simulator's terminal and %ports the port directory.
void CliTest::eachFailureSaysWhat_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<TFaultPlan>("faults");
    QTest::addColumn<QString>("port");   // "stale": COM42 after its simulator was stopped, "busy": held
                                         // by another program, "nobody": run without the right to it
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    using std::chrono::milliseconds;
    QTest::newRow("module silent") << "write-app" << TFaultPlan{.SilentFrom = 5} << "42" << 1
                                   << "Write error\nwrite-app: no reply from the module within 1 s to body frame 2 of 2; "
                                      "check the module's power and the cable, then run the command again\n";
    QTest::newRow("reply corrupt") << "write-app" << TFaultPlan{.CorruptReplyTo = 0} << "42" << 1
                                   << "Connect error\nconnect: the module answered the Connect frame, but its reply "
                                      "failed the CRC check; check the line speed and that only one device drives "
                                      "the line\n";
    // Frame 2 is the segment read. Its full reply is 514 bytes, two more than the 512 of the
    // segment, and the simulator holds back the last one.
    QTest::newRow("reply short") << "read-data" << TFaultPlan{.ShortReplyTo = 2} << "42" << 1
                                 << "Read error\nread-data: the reply to the data-segment read stopped after 513 of "
                                    "514 bytes (nothing more came within 1 s); check the cable and the line speed\n";
    // The gap of 1500 ms is longer than the 1 s the program waits, so the first byte arrives and
    // the wait for the second runs out. That gives 1 of 9 bytes, already at the Connect.
    QTest::newRow("trickle past the time-out") << "write-data" << TFaultPlan{.TrickleGap = milliseconds(1500)} << "42" << 1
                                               << "Connect error\nconnect: the reply to the Connect frame stopped after "
                                                  "1 of 9 bytes";
    // For write-data the frames are C 0, P 1, F 2, then data from 3, so frame 4 is the second of
    // the three data frames.
    QTest::newRow("port gone") << "write-data" << TFaultPlan{.GoneFrom = 4} << "42" << 1
                               << "Write error\nwrite-data: the port went away during data frame 2 of 3; check that "
                                  "the adapter is still plugged in (or the simulator still runs), then run the "
                                  "command again\n";
    QTest::newRow("port missing") << "write-data" << TFaultPlan{} << "43" << 2
                                  << "Cannot open COM43\nopen: COM43 (/dev/ttyUSB10) does not exist; the port "
                                     "directory %ports holds com42\n";
    QTest::newRow("port busy") << "write-data" << TFaultPlan{} << "busy" << 2
                               << "Cannot open COM42\nopen: COM42 (%device, linked as com42) is busy: another "
                                  "program holds it";
    QTest::newRow("no permission") << "write-data" << TFaultPlan{} << "nobody" << 2
                                   << "Cannot open COM42\nopen: COM42 (%device, linked as com42): this user may not "
                                      "open the device";
    QTest::newRow("simulator stopped") << "write-data" << TFaultPlan{} << "stale" << 2
                                       << "Cannot open COM42\nopen: COM42 (%shell, linked as com42): %ports/com42 "
                                          "leads to the pseudo-terminal %shell, which a running program (a shell or a "
                                          "terminal window) has as its terminal";
    QTest::newRow("device for a port") << "write-data" << TFaultPlan{} << "%device" << 2
                                       << "not a device: %device is COM42.";
    QTest::newRow("terminal without a number") << "write-data" << TFaultPlan{} << "/dev/pts/999" << 2
                                               << "/dev/pts/999 has no COM number; give it one with a link in the "
                                                  "port directory (ln -s /dev/pts/999 %ports/comN)";
}

void CliTest::eachFailureSaysWhat()
{
    QFETCH(QString, command);
    QFETCH(TFaultPlan, faults);
    QFETCH(QString, port);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    PtyBench bench;
    QVERIFY2(bench.start(), qPrintable(bench.server.ErrorString()));
    const QString device = bench.server.DevicePath();
    TSessionTerminal shell;   // where a stale link leads by now
    // Puts the real paths into an expected text or a port argument. It reads the shell's path at
    // the time of the call, so it must be called only after the branch for "stale" has started
    // that terminal.
    const auto expand = [&](QString text) {
        return text.replace("%device", device).replace("%ports", bench.file("korvex/ports"))
            .replace("%shell", shell.DevicePath());
    };
    QString file = bench.file("in.bin");
    if (command == "write-app")
        file = imageFileFor(bench);
    else if (command == "write-data")
        ReplaceFileContent(file, SampleBody(130));
    else
        file = bench.file("out.bin");
    bench.module.SetFaults(faults);

    // Lives until the end of the test, so in the "busy" row the port stays held by this process
    // for as long as the program runs.
    TCommPortDriver holder;
    std::function<void()> childSetup;
    if (port == "busy") {
        holder.SetPortName("COM42");
        QVERIFY(holder.Connect());
    } else if (port == "stale") {
        // The claim has to go first: its link carries the same name, and QFile::link does not
        // replace an existing one. The hand-made link then leads to a terminal that belongs to a
        // running shell, as happens when a pseudo-terminal number is used again.
        bench.claim.Release();
        QVERIFY(shell.Start());
        QVERIFY(QFile::link(shell.DevicePath(), bench.file("korvex/ports/com42")));
    } else if (port == "nobody") {
        if (geteuid() != 0)
            QSKIP("Only root can run the program as a user without access to the device");
        // A temporary folder is open to its owner alone. Without this the unprivileged child would
        // already fail in its own home folder and never reach the device.
        QVERIFY(QFile::setPermissions(bench.home.path(), QFile::permissions(bench.home.path()) | QFile::ExeOther | QFile::ReadOther));
        childSetup = [] {
            // The user id is given up last, because changing the groups needs the rights that go
            // with it. If a step fails, _exit leaves the forked child at once, without running the
            // parent's exit handlers, and 99 matches no expected status.
            if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
                _exit(99);
        };
    }
    // The three key words describe a situation and all use COM42. Any other value is itself the
    // --port argument, after expansion.
    const QString portArgument = port == "busy" || port == "stale" || port == "nobody" ? QStringLiteral("42") : expand(port);
    const TProgramRun run = bench.cli({"--port", portArgument, command, file}, childSetup);
    QCOMPARE(run.Status, QProcess::NormalExit);
    QVERIFY2(run.Err.contains(expand(message)), qPrintable(run.Err));
    QCOMPARE(run.ExitCode, exitCode);
    // A run that fails on this side of the line must not have sent a frame.
    if (exitCode == ExitLocalProblem)
        QCOMPARE(bench.module.FrameCount(), 0);
}

// One simulator per name: a second one is refused while the first runs, and takes the name
// over once the first is gone, even killed without a chance to clean up.
void CliTest::simulatorHoldsItsPortName()
{
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", home.path());
    // Starts a simulator and gathers what it prints until the line that tells how to stop it,
    // which means that it is ready. If the simulator ends early, or prints nothing for ten
    // seconds, the loop ends too, and the text lacks the "linked as" its callers look for.
    const auto startSimulator = [&environment](QProcess &simulator) {
        simulator.setProcessEnvironment(environment);
        simulator.start(QStringLiteral(KORVEX_SIM_PATH), {"--com", "5", "--quiet"});
        QByteArray said;
        while (!said.contains("stop with Ctrl+C") && simulator.waitForReadyRead(10000))
            said += simulator.readAllStandardOutput();
        return said;
    };
    QProcess first;
    QVERIFY(startSimulator(first).contains("linked as"));

    QProcess second;
    startSimulator(second);   // returns when it has ended
    second.waitForFinished(10000);
    QCOMPARE(second.state(), QProcess::NotRunning);
    QCOMPARE(second.exitCode(), 2);
    QVERIFY(second.readAllStandardError().contains(
        QStringLiteral("COM5 is held by a running simulator (process %1").arg(first.processId()).toLocal8Bit()));

    // This kill cannot be caught, so the first simulator leaves its lock file behind. That the
    // third one still gets the name shows that the file's mere presence does not hold it.
    first.kill();
    QVERIFY(first.waitForFinished(10000));
    QVERIFY(QFileInfo::exists(home.filePath("korvex/ports/com5.lock")));   // left by the killed one
    QProcess third;
    QVERIFY(startSimulator(third).contains("linked as"));
    third.terminate();   // a stop the simulator sees: it removes its link and its lock file
    QVERIFY(third.waitForFinished(10000));
    QCOMPARE(third.exitCode(), 0);
    // QDir::System is needed to list links whose target is gone, as well as device files. Without
    // it a leftover com5 link could go unnoticed.
    QCOMPARE(QDir(home.filePath("korvex/ports")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
             QStringList());
}

// Names are put into messages in one step, so a % in them stays as it is.
void CliTest::percentInFileNames()
{
    // The names contain what looks like a placeholder. If a message were filled in by two calls to
    // arg, one after the other, the %2 brought in by the name would be replaced as well, and
    // "seg%2.bin" with 512 bytes would read "seg512.bin".
    CliRun reader;
    reader.run({"read-data", reader.file("seg%2.bin")});
    QCOMPARE(reader.exitCode, int(ExitSuccess));
    QCOMPARE(reader.out, QStringLiteral("Data segment read into %1 (512 bytes).\n").arg(reader.file("seg%2.bin")));

    CliRun writer;
    ReplaceFileContent(writer.file("in%1%2.bin"), SampleBody(60));
    writer.run({"write-data", writer.file("in%1%2.bin")});
    QCOMPARE(writer.out, QStringLiteral("Data segment written from %1 and read back.\n").arg(writer.file("in%1%2.bin")));

    CliRun missing;
    missing.run({"--port", "7", "write-app", missing.file("fw%1%2.xml")});
    QCOMPARE(missing.exitCode, int(ExitLocalProblem));
    QVERIFY2(missing.err.startsWith(missing.file("fw%1%2.xml") + ": No such file"), qPrintable(missing.err));

    PtyBench bench;
    QVERIFY2(bench.start(), qPrintable(bench.server.ErrorString()));
    // The name is relative here, and the program must repeat it as it was typed, with no folder
    // added.
    const TProgramRun run = bench.cli({"--port", "42", "read-data", "seg%2.bin"});
    QCOMPARE(run.ExitCode, 0);
    QCOMPARE(run.Out, QStringLiteral("Data segment read into seg%2.bin (512 bytes).\n"));
}

// However standard output is named, the data is all that goes there; what is said goes to stderr.
void CliTest::dataOnStandardOutputByAnyName_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("-") << "-";
    QTest::newRow("/dev/stdout") << "/dev/stdout";
    QTest::newRow("/proc/self/fd/1") << "/proc/self/fd/1";
}

void CliTest::dataOnStandardOutputByAnyName()
{
    QFETCH(QString, name);
    PtyBench bench;
    QVERIFY2(bench.start(), qPrintable(bench.server.ErrorString()));
    bench.module.SetDataSegment(0, SampleBody(300));
    const TProgramRun run = bench.cli({"--port", "42", "read-data", name});
    QCOMPARE(run.ExitCode, 0);
    // Exact equality of the raw bytes: one progress step or message that strayed onto standard
    // output would spoil the data for the program that reads it.
    QCOMPARE(run.OutBytes, SampleBody(300));
    QVERIFY2(run.Err.endsWith("Data segment read into standard output (300 bytes).\n"), qPrintable(run.Err));
}

// As the window does, a run waits its edition's pause between opening the port and connecting.
void CliTest::editionPauseBeforeConnect_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<int>("pauseMs");
    // The pauses are taken from the editions' own links, so the table follows when an edition
    // changes its pause.
    QTest::newRow("2022") << "2022" << KorvexLink().ConnectPauseMs;
    QTest::newRow("2013") << "2013" << Korvex2013Link().ConnectPauseMs;
}

void CliTest::editionPauseBeforeConnect()
{
    QFETCH(QString, edition);
    QFETCH(int, pauseMs);
    CliRun cli;
    cli.connectPauseMs = pauseMs;
    QElapsedTimer clock;
    clock.start();
    cli.run({"--edition", edition, "read-data", cli.file("seg.bin")});
    QCOMPARE(cli.exitCode, int(ExitSuccess));
    // A lower bound only, since the measured time also includes the whole session. The line after
    // it checks that the lookup by edition, which the program uses, gives this same pause.
    QVERIFY(clock.elapsed() >= pauseMs);
    QCOMPARE(RunEditionLink(edition == "2013" ? TRunEdition::Korvex2013 : TRunEdition::Korvex).ConnectPauseMs, pauseMs);
}

// A failure at the module is tried again from the start, and said so; a file that is not there
// is not. Frames: C F W F, then the body from frame 4, whose reply comes back corrupted once.
// One --target with one module is a run of one target like --port and --module, for every command.
void CliTest::oneTargetNamedByTarget_data()
{
    // The names are relative to the bench's home folder, where the test creates the inputs. Only
    // the start of the output is matched in most rows, but "forget" is matched to its end, because
    // it must say nothing more.
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QString>("told");   // standard output, as a pattern
    QTest::newRow("info") << QStringList{"info"} << "^COM42 module 1: the bootloader answered \"KVX-SIM\"; ";
    QTest::newRow("write-app") << QStringList{"write-app", "app.xml"} << "^app.xml: not signed \\(there is no app.xml.minisig\\)\nApplication app.xml written";
    QTest::newRow("write-data") << QStringList{"write-data", "seg.bin"} << "^Data segment written from seg.bin";
    QTest::newRow("read-data") << QStringList{"read-data", "read.bin"} << "^Data segment read into read.bin \\(512 bytes\\)";
    QTest::newRow("forget") << QStringList{"forget"} << "^COM42 module 1: no unfinished write is recorded.\n$";
}

// 42:1 means module 1 on COM42. Besides the output, both memories of the module are compared for
// every command, so a command that writes what it should only read is noticed too.
void CliTest::oneTargetNamedByTarget()
{
    QFETCH(QStringList, command);
    QFETCH(QString, told);
    PtyBench bench;
    QVERIFY2(bench.start(), qPrintable(bench.server.ErrorString()));
    const TApplicationImage image = WriteSampleImageFile(bench.file("app.xml"), 100, 0x0200);
    const QByteArray segment = SampleBody(512);
    ReplaceFileContent(bench.file("seg.bin"), segment);
    // A filler that differs from the file to be written, so an untouched segment can be told from
    // a written one. Both are 512 bytes long, which lets the whole segment be compared.
    bench.module.SetDataSegment(1, QByteArray(512, 'm'));

    const TProgramRun run = bench.cli(QStringList{"--target", "42:1"} + command);
    QCOMPARE(run.ExitCode, 0);
    QVERIFY2(QRegularExpression(told).match(run.Out).hasMatch(), qPrintable(run.Out + run.Err));
    const QString name = command.first();
    QCOMPARE(bench.module.Memory(1).Application, name == "write-app" ? image.StoredBody : QByteArray());
    QCOMPARE(bench.module.Memory(1).DataSegment, name == "write-data" ? segment : QByteArray(512, 'm'));
    if (name == "read-data")
        QCOMPARE(ReadWholeFile(bench.file("read.bin")), QByteArray(512, 'm'));
    // The main module stays empty, so the module number after the colon was really used.
    QVERIFY(bench.module.Memory(0).Application.isEmpty());
}

void CliTest::oneTargetTriesAgain()
{
    CliRun cli;
    const TApplicationImage image = WriteSampleImageFile(cli.file("app.xml"), 120, 0x0100);
    // With frames counted from 0, number 4 is the first body frame. The first attempt is therefore
    // C F W F W and ends with Q. The second begins again at the Connect and sends all three body
    // frames, because a half-written body cannot be continued.
    cli.module.SetFaults({.CorruptReplyTo = 4});
    cli.run({"--attempts", "2", "write-app", cli.file("app.xml")});
    QCOMPARE(cli.exitCode, int(ExitSuccess));
    QVERIFY2(cli.err.contains("Write error\nwrite-app: the module answered body frame 1 of 3, but its reply failed the CRC "
                              "check; check the line speed and that only one device drives the line\n"
                              "The application of module 0 on COM1 is incomplete and must be written again.\n"
                              "Trying again from the start (attempt 2 of 2).\n"),
             qPrintable(cli.err));
    QCOMPARE(cli.out, QStringLiteral("%1: not signed (there is no app.xml.minisig)\nApplication %1 written: every frame acknowledged, the descriptor read back.\n")
                          .arg(cli.file("app.xml")));
    QCOMPARE(codesOf(cli.module.Frames()),
             QList<char>({'C', 'F', 'W', 'F', 'W', 'Q', 'C', 'F', 'W', 'F', 'W', 'W', 'W', 'P', 'Q'}));
    QCOMPARE(cli.module.Memory(0).Application, image.StoredBody);

    CliRun missing;
    // Three attempts are allowed, but trying again cannot bring a missing file back, so the run
    // ends after the first look.
    missing.run({"--attempts", "3", "write-app", missing.file("none.xml")});
    QCOMPARE(missing.exitCode, int(ExitLocalProblem));
    QVERIFY(!missing.err.contains("Trying again"));
}

// What a module holds, read from its descriptor after the Connect frame (frames C P Q), and
// whether that is the image given. The module's own reply says what answered: on a line of the
// earlier edition, the main module answers a Connect that names module 3.
void CliTest::infoSaysWhatTheModuleHolds_data()
{
    // Says what module 3's descriptor holds before the run. The key words are resolved in
    // infoSaysWhatTheModuleHolds, where anything unknown falls through to the last case.
    QTest::addColumn<QString>("held");    // "blank", "image", "word 2", "other", "broken"
    QTest::addColumn<bool>("earlierLine");
    QTest::addColumn<QString>("file");    // the image given, or none
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("told");
    const QString answered = "COM1 module 3: the bootloader answered \"KVX-SIM\"; the module holds ";
    QTest::newRow("blank") << "blank" << false << "" << 0
                           << answered + "no application (its descriptor reads FFFF FFFF FFFF FFFF).\n";
    // The words are the length, the body's CRC, the data segment size and the descriptor's own
    // CRC: 0064 is 100 bytes and 0200 is 512. The last word, 0000, does not fit the other three,
    // so none of them may be reported as fact.
    QTest::newRow("broken descriptor") << "broken" << false << "" << 0
                                       << answered + "a descriptor whose own CRC does not hold (0064 8C4B 0200 0000), "
                                                     "so what it holds cannot be told.\n";
    QTest::newRow("the image") << "image" << false << "app.xml" << 0
                               << answered + "an application of 100 bytes, CRC 8C4B, for a data segment of 512 bytes "
                                             "(word 2), and its descriptor's own CRC holds.\n%dir/app.xml is what it "
                                             "holds: the same length, CRC-16 and word 2.\n";
    // Status 3 keeps "the module holds something else" apart from a failed run. A script can act
    // on it without reading the text.
    QTest::newRow("another image") << "other" << false << "app.xml" << 3
                                   << "%dir/app.xml is not what it holds: %dir/app.xml is an application of 100 bytes, "
                                      "CRC 8C4B, for a data segment of 512 bytes (word 2).\n";
    // The same body with another data segment size: writing it would change the module.
    QTest::newRow("another word 2") << "word 2" << false << "app.xml" << 3
                                    << "(word 2), and its descriptor's own CRC holds.\n%dir/app.xml is not what it "
                                       "holds: %dir/app.xml is an application of 100 bytes, CRC 8C4B, for a data "
                                       "segment of 512 bytes (word 2).\n";
    // Module 3 is blank, yet an application is reported. The answer comes from the main module,
    // which the test gives the image, while the line still names the module that was asked for.
    QTest::newRow("earlier line") << "blank" << true << "" << 0
                                  << answered + "an application of 100 bytes, CRC 8C4B, for a data segment of 512 bytes "
                                                "(word 2), and its descriptor's own CRC holds.\n";
}

void CliTest::infoSaysWhatTheModuleHolds()
{
    QFETCH(QString, held);
    QFETCH(bool, earlierLine);
    QFETCH(QString, file);
    QFETCH(int, exitCode);
    QFETCH(QString, told);
    CliRun cli;
    const TApplicationImage image = BuildApplicationImage(SampleBody(100), 0x0200);
    WriteImageFile(cli.file("app.xml"), image);
    const std::array<quint16, 4> words{0x0064, 0x8C4B, 0x0200, 0};   // the image's, but for its CRC
    TModuleMemory memory = cli.module.Memory(3);
    // The cases share body and length where they can: "word 2" is the same body built for 256
    // bytes in place of 512, so its size word is what sets it apart. "broken" keeps the right
    // values but leaves the closing CRC at 0. The last case borrows the descriptor that the
    // simulator gives its main module.
    memory.Descriptor = held == "blank" ? std::array<quint16, 4>{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}
                      : held == "broken" ? words
                      : held == "image" ? DescriptorOfImage(ImageBytes(image.Header)).Words
                      : held == "word 2" ? DescriptorOfImage(ImageBytes(BuildApplicationImage(SampleBody(100), 0x0100).Header)).Words
                                        : cli.module.Memory(0).Descriptor;
    cli.module.SetMemory(3, memory);
    if (earlierLine) {
        cli.module.SetConnectSelectsModule(false);
        TModuleMemory main = cli.module.Memory(0);
        main.Descriptor = DescriptorOfImage(ImageBytes(image.Header)).Words;
        cli.module.SetMemory(0, main);
    }
    QStringList arguments{"--module", "3", "info"};
    if (!file.isEmpty())
        arguments << cli.file(file);
    cli.run(arguments);
    QCOMPARE(cli.exitCode, exitCode);
    // Only the end is compared, which lets a row leave out the first part of the output when just
    // the verdict on the file matters.
    QVERIFY2(cli.out.endsWith(told.replace("%dir", cli.dir.path())), qPrintable(cli.out));
    // The same three frames in every case: info reads the descriptor once and never writes,
    // whatever it finds.
    QCOMPARE(codesOf(cli.module.Frames()), QList<char>({'C', 'P', 'Q'}));
}

// --skip-same asks the module first (one P frame); a module that holds the image is left as it
// is, any other is written exactly as without it.
void CliTest::skipSameLeavesAModuleAsItIs()
{
    CliRun first;
    const QString image = first.writeImage(120);
    first.run({"--skip-same", "write-app", image});
    QCOMPARE(first.exitCode, int(ExitSuccess));
    // Compared with a plain write there is one extra P right after the Connect. The write then
    // goes on in the same session, with no second Connect.
    QCOMPARE(codesOf(first.module.Frames()), QList<char>({'C', 'P', 'F', 'W', 'F', 'W', 'W', 'W', 'P', 'Q'}));
    const TModuleMemory written = first.module.Memory(0);

    // The second run uses the same module, now holding the image. Frames and output are cleared so
    // that the comparisons below see this run alone.
    first.module.ClearFrames();
    first.out.clear();
    first.run({"--skip-same", "write-app", image});
    QCOMPARE(first.exitCode, int(ExitSuccess));
    QCOMPARE(first.out, QStringLiteral("%1: not signed (there is no app.xml.minisig)\n"
                                       "%1 is already on module 0 on COM1 (an application of 120 bytes, CRC %2): nothing "
                                       "was written.\n")
                            .arg(image, HexDigits(written.Descriptor[1], 4)));
    QCOMPARE(codesOf(first.module.Frames()), QList<char>({'C', 'P', 'Q'}));
}

namespace {

// 20 bytes at 0x0100: 00 11 22 ... FF, then DE AD BE EF. Each record's last byte makes the sum of
// its bytes 0 mod 256: 10+01+00+00 + (00+11+...+FF = 0x7F8) = 0x809 -> F7; 04+01+10+00 + DE+AD+BE+EF
// = 0x34D -> B3; the end-of-file record 00 00 00 01 -> FF.
const QByteArray HandWrittenHex = ":1001000000112233445566778899AABBCCDDEEFFF7\n"
                                  ":04011000DEADBEEFB3\n"
                                  ":00000001FF\n";

QByteArray handWrittenBody()
{
    // The first record covers 0x0100 to 0x010F and the second starts at 0x0110, so the two pieces
    // join without a gap and no fill byte gets into the body.
    return QByteArray::fromHex("00112233445566778899AABBCCDDEEFF") + QByteArray::fromHex("DEADBEEF");
}

// The frames as the module takes them: a FlashInit's filler varies from run to run, and only its
// mode and offset bytes (positions 5 and 7) carry anything.
QList<QByteArray> framesThatCount(const std::vector<TReceivedFrame> &frames)
{
    // Other frames are compared byte for byte as received. A FlashInit is cut down to its letter
    // and two bytes, and reading position 7 relies on its having at least eight data bytes.
    QList<QByteArray> shown;
    for (const TReceivedFrame &frame : frames)
        shown << (frame.Code == 'F' ? QByteArray("F") + frame.Data.at(5) + frame.Data.at(7) : frame.Raw);
    return shown;
}

} // namespace

// A HEX file from the build goes to the module as the image korvex-mkimage would make of it:
// the same body and header, and the same frames as that image file sends.
void CliTest::firmwareStraightToTheModule()
{
    CliRun fromHex;
    ReplaceFileContent(fromHex.file("fw.hex"), HandWrittenHex);
    // No --base is given, and the body expected below is just the 20 bytes. The data's start at
    // 0x0100 is thus taken as the start of the body, without 256 bytes of fill in front.
    fromHex.run({"--word2", "512", "write-app", fromHex.file("fw.hex")});
    QCOMPARE(fromHex.exitCode, int(ExitSuccess));
    QCOMPARE(fromHex.out, QStringLiteral("%1: not signed (there is no fw.hex.minisig)\nApplication %1 written: every frame acknowledged, the descriptor read back.\n")
                              .arg(fromHex.file("fw.hex")));
    const TApplicationImage image = BuildApplicationImage(handWrittenBody(), 512);
    QCOMPARE(fromHex.module.Memory(0).Application, image.StoredBody);
    QCOMPARE(fromHex.module.Memory(0).Descriptor, DescriptorOfImage(ImageBytes(image.Header)).Words);

    CliRun fromImage;
    fromImage.run({"write-app", WriteImageFile(fromImage.file("fw.xml"), image)});
    QCOMPARE(fromImage.exitCode, int(ExitSuccess));
    // The two runs differ only in where the image came from, so equal frames show that the
    // conversion in the program matches an image file made beforehand.
    QCOMPARE(framesThatCount(fromHex.module.Frames()), framesThatCount(fromImage.module.Frames()));

    // A script that passes --word2 for every file: the image's own word 2 agrees with it.
    CliRun agreeing;
    // The same number as 512, written in hex. It is accepted because it agrees with the image's
    // header; the row "image with another word 2" below shows what happens when it does not.
    agreeing.run({"--word2", "0x200", "write-app", WriteImageFile(agreeing.file("fw.xml"), image)});
    QCOMPARE(agreeing.exitCode, int(ExitSuccess));
    QCOMPARE(framesThatCount(agreeing.module.Frames()), framesThatCount(fromImage.module.Frames()));

    // --range keeps the addresses asked for: the second record's DE AD BE EF alone.
    CliRun ranged;
    ReplaceFileContent(ranged.file("fw.hex"), HandWrittenHex);
    // The first record ends at 0x010F, just below the range, so only the four bytes from 0x0110 on
    // are left. The body starts with them and not at the file's lowest address.
    ranged.run({"--word2", "512", "--range", "0x0110-0x01FF", "write-app", ranged.file("fw.hex")});
    QCOMPARE(ranged.exitCode, int(ExitSuccess));
    QCOMPARE(ranged.module.Memory(0).Application, BuildApplicationImage(QByteArray::fromHex("DEADBEEF"), 512).StoredBody);
}

// What cannot be written says what it is and what to do, before the port is opened.
void CliTest::firmwareThatCannotBeWritten_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");   // "image": a sound image file
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("message");
    const QString advice = " is an Intel HEX file, not an application image. To write it as it is, give --word2 N: word "
                           "2 of the image header, the size of the data segment the application expects (for example "
                           "--word2 512); or make one with korvex-mkimage --word2 N %file IMAGE.xml.\n";
    QTest::newRow("HEX without word 2") << "fw.hex" << HandWrittenHex << QStringList() << "%file" + advice;
    // The same content as the row above under an image's file name, with the same message: what
    // the file holds decides how it is treated, not its extension.
    QTest::newRow("HEX named as an image") << "fw.xml" << HandWrittenHex << QStringList() << "%file" + advice;
    QTest::newRow("image with another word 2") << "fw.xml" << QByteArray("image") << QStringList({"--word2", "1024"})
                                               << "%file is an application image whose header gives word 2 as 512, and "
                                                  "--word2 asks for 1024; leave --word2 out";
    QTest::newRow("image with a base") << "fw.xml" << QByteArray("image") << QStringList({"--word2", "512", "--base", "0"})
                                       << "%file is an application image, whose body is laid out already; --base, "
                                          "--fill, --format, --section, --remove-section and --range are for firmware";
    // The record's bytes add up to 0x34D. The checksum has to bring the low byte, 4D, to 0, which
    // takes B3, so B4 is one too high.
    QTest::newRow("a HEX record's checksum") << "fw.hex" << QByteArray(":04011000DEADBEEFB4\n:00000001FF\n")
                                             << QStringList({"--word2", "512"})
                                             << "%file: Intel HEX line 1: the checksum is B4, the record's bytes give B3.\n";
    QTest::newRow("data below the base") << "fw.hex" << HandWrittenHex << QStringList({"--word2", "512", "--base", "0x200"})
                                         << "%file: Intel HEX holds data at 0x0100, below the base address 0x0200.\n";
    QTest::newRow("empty") << "fw.bin" << QByteArray("") << QStringList({"--word2", "512"})
                           << "%file: empty: there is no firmware in it.\n";
}

void CliTest::firmwareThatCannotBeWritten()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, options);
    QFETCH(QString, message);
    CliRun cli;
    const QString file = cli.file(name);
    // The word "image" stands for a sound image file with word 2 = 512, the value the messages
    // quote. Any other content is written to the file as it is.
    if (content == "image")
        WriteSampleImageFile(file, 10, 0x0200);
    else
        ReplaceFileContent(file, content);
    cli.run(options << "write-app" << file);
    QCOMPARE(cli.exitCode, int(ExitLocalProblem));
    // The explanation must be the first thing said, and no frame may have gone out before it.
    QVERIFY2(cli.err.startsWith(message.replace("%file", file)), qPrintable(cli.err));
    QCOMPARE(cli.module.FrameCount(), 0);
}

// Stopped in the middle of a body at the wire's pace, one target ends its session before the
// next frame, says where it stopped and that the module is half-written, and exits as the shell
// expects.
void CliTest::oneTargetStopsOnASignal()
{
    PtyBench bench;
    // At 19200 bits a second, with ten bits to a byte, 3000 bytes take more than a second and a
    // half. Without this pace the whole body could be written before the signal arrives.
    bench.server.LineSpeed = 19200;
    QVERIFY2(bench.start(), qPrintable(bench.server.ErrorString()));
    WriteSampleImageFile(bench.file("app.xml"), 3000, 0x0200);
    QProcess process;
    bench.launch(process, {"--port", "42", "--module", "1", "write-app", bench.file("app.xml")});
    // Ten frames are C F W F and six of the 60 body frames, so the application is partly written
    // by then. Where exactly the program stops depends on timing, and the pattern below accepts
    // any frame number.
    QTRY_VERIFY_WITH_TIMEOUT(bench.module.FrameCount() >= 10, 30000);   // C F W F, then body frames
    QCOMPARE(::kill(pid_t(process.processId()), SIGTERM), 0);
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // 128 plus 15, the number of SIGTERM, which is how a shell reports a command ended by that
    // signal. The program exits normally with this value, having caught the signal to end its
    // session with the module first.
    QCOMPARE(process.exitCode(), 143);
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    QVERIFY2(err.contains(QRegularExpression("Interrupted\nwrite-app: stopped before body frame \\d+ of 60, because "
                                             "the program was asked to end\nThe application of module 1 on COM42 is "
                                             "incomplete and must be written again.\n$")),
             qPrintable(err));
    QCOMPARE(codesOf(bench.module.Frames()).last(), 'Q');
}

// A data segment of 20,000 bytes takes some ten seconds at the wire's pace; a signal that comes
// while it arrives ends the run at once, one target as a production run, with nothing written
// to the destination (an earlier file under --force is kept as it was) and the exit status the
// shell expects.
void CliTest::signalDuringALongReply_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<QStringList>("targets");
    const QStringList oneTarget{"--module", "0"};
    // Two modules in one command make it a production run, which takes a different path through
    // the program from a single target but must end in the same way.
    const QStringList productionRun{"--module", "0,1"};
    QTest::newRow("one target, Ctrl+C") << int(SIGINT) << oneTarget;
    QTest::newRow("one target, kill") << int(SIGTERM) << oneTarget;
    QTest::newRow("one target, terminal closed") << int(SIGHUP) << oneTarget;
    QTest::newRow("production run, Ctrl+C") << int(SIGINT) << productionRun;
    QTest::newRow("production run, kill") << int(SIGTERM) << productionRun;
    QTest::newRow("production run, terminal closed") << int(SIGHUP) << productionRun;
}

void CliTest::signalDuringALongReply()
{
    QFETCH(int, signalNumber);
    QFETCH(QStringList, targets);
    constexpr int SegmentSize = 20000;
    PtyBench bench;
    bench.server.LineSpeed = 19200;
    QVERIFY2(bench.start(), qPrintable(bench.server.ErrorString()));
    TModuleMemory memory;
    // The third word is the data segment size that the program reads before it asks for the
    // segment. It is a 16-bit word, which 20000 fits into, and SegmentSize must stay a
    // compile-time constant for these braces to accept it.
    memory.Descriptor = {0xFFFF, 0xFFFF, SegmentSize, 0xFFFF};
    memory.DataSegment = QByteArray(SegmentSize, '\x5A');
    bench.module.SetMemory(0, memory);
    ReplaceFileContent(bench.file("segment-0.bin"), "kept");
    QProcess process;
    // {module} is replaced by the module number, giving segment-0.bin and, for the production run,
    // segment-1.bin. Without --force the run would stop at the existing segment-0.bin.
    bench.launch(process, QStringList{"--port", "42"} + targets + QStringList{"--force", "read-data", "segment-{module}.bin"});
    // D is the request for the data segment. Waiting for it makes sure that the signal falls into
    // the long reply and not into the start of the program.
    QTRY_VERIFY_WITH_TIMEOUT(codesOf(bench.module.Frames()).contains('D'), 30000);

    QCOMPARE(::kill(pid_t(process.processId()), signalNumber), 0);
    // The reply alone would take ten seconds more; the bound leaves a busy machine room.
    QVERIFY2(process.waitForFinished(8000), "still running 8 s after the signal");
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // 130 for Ctrl+C, 143 for kill and 129 for a closed terminal.
    QCOMPARE(process.exitCode(), 128 + signalNumber);
    QCOMPARE(ReadWholeFile(bench.file("segment-0.bin")), QByteArray("kept"));
    // The production run must not go on to its second module after the signal.
    QVERIFY(!QFileInfo::exists(bench.file("segment-1.bin")));
    const QString said = QString::fromLocal8Bit(process.readAllStandardOutput() + process.readAllStandardError());
    // The first letter is left out so that both "Interrupted" and "interrupted" match, whichever
    // stream the kind of run uses.
    QVERIFY2(said.contains("nterrupted"), qPrintable(said));
}

// Runs the tests under a QCoreApplication, so no display is needed. The include after it brings in
// the code that moc generates for CliTest, which is needed here because the class with Q_OBJECT is
// declared in a source file and not in a header.
QTEST_GUILESS_MAIN(CliTest)
#include "tst_Cli.moc"
