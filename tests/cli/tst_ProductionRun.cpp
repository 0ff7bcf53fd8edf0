// korvex-cli on a production line: port and module lists, a file per target, the read-back of
// every write, the summary and the report. Parsing and refusals in-process; the runs themselves
// with the real program against simulated lines behind pseudo-terminals.

#include "devicelink/ComPortProgrammator.h"
#include "platform/ComPortClaim.h"
#include "platform/FileIo.h"
#include "tests/support/ImageFiles.h"
#include "tools/korvex-cli/CliOptions.h"
#include "tools/korvex-cli/CliSession.h"
#include "tools/korvex-cli/LineDisplay.h"
#include "tools/korvex-cli/ProductionRun.h"
#include "tools/korvex-mkimage/ApplicationImageWriter.h"
#include "tools/simulator/PtyModuleServer.h"
#include "tools/simulator/SimulatedModule.h"
#include "tools/simulator/SimulatedPortDriver.h"
#include "tools/simulator/SimulatedTraffic.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

using TModuleList = QList<int>;

// Takes the list by value and puts the program's name in front, so a test row holds only what a
// user would type after it.
TCliParse parse(QStringList arguments)
{
    arguments.prepend("korvex-cli");
    return ParseCliArguments(arguments);
}

// One simulated line, reached as COM`port` through the port directory under XDG_CONFIG_HOME.
struct SimLine {
    // The order of the fields matters: `server` is constructed from `module`, so the module has to
    // be declared first, and it is destroyed after the server that plays it.
    TSimulatedModule module;
    TPtyModuleServer server{module};
    TComPortClaim claim;

    // The server has to start first, because the claim is made for the device path of the running
    // server. When Start() fails, && skips the claim and the port number stays untaken.
    bool start(int port) { return server.Start() && claim.Claim(port, server.DevicePath()); }
    // Lets a test take the line away while the program is still using it; `module` stays, so its
    // memory and frames can still be read afterwards.
    void stop()
    {
        server.Stop();
        claim.Release();
    }
};

struct ProgramRun {
    // Stays -1 when the program did not finish in time, could not be started or crashed, so none
    // of these can pass for one of the exit codes 0, 1 and 2 the tests compare with.
    int ExitCode = -1;
    QString Out, Err;
};

// Lines COM51, COM52, ... and a folder for the files; the program runs in that folder.
struct Floor {
    // Declared before `lines`, so it is destroyed after them: the port directory under it still
    // exists while the lines are torn down.
    QTemporaryDir home;
    // Each line lives on the heap, so its address holds while the vector grows. The server was
    // built on its neighbour `module`, and tests keep references to a line.
    std::vector<std::unique_ptr<SimLine>> lines;

    QString file(const QString &name) const { return home.filePath(name); }

    // Brings up `count` lines as COM51 onwards, so lines[0] is COM51 and lines[2] is COM53. It
    // stops at the first line that fails, hence the QVERIFY around each call. A non-zero
    // `lineSpeed` paces the line; with 0 the tests ask for no particular pace.
    bool start(int count, int lineSpeed = 0)
    {
        // Must come before the first claim: claims are made in this process and go to the port
        // directory under this variable. It stays set for the whole test process, and the next
        // Floor overwrites it.
        qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
        for (int i = 0; i < count; ++i) {
            lines.push_back(std::make_unique<SimLine>());
            // Set before the server starts, so the first frame already runs at this speed.
            lines.back()->server.LineSpeed = lineSpeed;
            if (!lines.back()->start(51 + i))
                return false;
        }
        return true;
    }

    // Only starts the program and returns at once, so a test can act on the simulated lines while
    // it runs; result() collects the outcome. The port directory is the one the lines were claimed
    // in, which is how the program finds COM51. Relative names in the arguments, such as run.json,
    // land in the home folder.
    void launch(QProcess &process, const QStringList &arguments) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", home.path());
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(home.path());
        process.start(QStringLiteral(KORVEX_CLI_PATH), arguments);
    }

    // Waits up to two minutes for a process started by launch(). On a timeout or a failed start
    // the returned run is the default one, with -1 and no output, so the caller's check of the
    // exit code fails first.
    static ProgramRun result(QProcess &process)
    {
        ProgramRun run;
        if (!process.waitForFinished(120000))
            return run;
        // exitCode() means nothing after a crash, so a crash is turned into -1; the output
        // gathered until then is still returned.
        run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.Out = QString::fromLocal8Bit(process.readAllStandardOutput());
        run.Err = QString::fromLocal8Bit(process.readAllStandardError());
        return run;
    }

    // Runs the program from start to end, for tests that need not interfere on the way.
    ProgramRun cli(const QStringList &arguments) const
    {
        QProcess process;
        launch(process, arguments);
        return result(process);
    }

    // firmware-0.xml ... firmware-4.xml, each with its own body; returns the images.
    QList<TApplicationImage> writeFirmware(int bodySize) const
    {
        QList<TApplicationImage> images;
        for (int module = 0; module < 5; ++module) {
            QByteArray body = SampleBody(bodySize);
            // The first byte is the module's number, so the five images differ and one that
            // reached the wrong module shows up in a comparison. `bodySize` must be at least 1.
            body[0] = char(module);
            images << BuildApplicationImage(body, 0x0200);
            WriteImageFile(file(QStringLiteral("firmware-%1.xml").arg(module)), images.last());
        }
        return images;
    }
};

// The summary's rows as "COM51 0 verified [step: cause]", in the order printed.
QStringList summaryRows(const QString &out)
{
    // Captures port, module, result and the trailing cause; the byte count and the time are
    // matched but dropped, since the time differs from run to run. "COM51  0  verified  130  0.4
    // s" becomes "COM51 0 verified". Lines of another shape, such as "5 targets: 5 verified.", do
    // not match and are skipped.
    static const QRegularExpression row(QStringLiteral("^(COM\\d+)\\s+(\\d)\\s+(\\w+)\\s+\\d+\\s+[\\d.]+ s\\s*(.*)$"));
    QStringList rows;
    for (const QString &line : out.split('\n')) {
        const QRegularExpressionMatch match = row.match(line);
        // A row without a cause has an empty fourth capture, which would leave a space at the end;
        // trimmed() removes it so that rows compare equal to the plain text in the tests.
        if (match.hasMatch())
            rows << QStringList({match.captured(1), match.captured(2), match.captured(3), match.captured(4)}).join(' ').trimmed();
    }
    return rows;
}

// Reads the first eight bytes of an image header as four words, high byte first: the bytes 02 00
// give 0x0200. This is the form in which the simulated module keeps its descriptor. The header
// must hold at least eight bytes.
std::array<quint16, 4> headerWords(const QByteArray &header)
{
    std::array<quint16, 4> words{};
    // The quint8 casts keep a byte of 80 or more from being sign-extended: without them a low byte
    // of B2 would turn the high byte of its word into FF.
    for (int k = 0; k < 4; ++k)
        words[size_t(k)] = quint16(quint8(header[2 * k]) << 8 | quint8(header[2 * k + 1]));
    return words;
}

} // namespace

// Lets QTest keep the lists in data columns and QFETCH take them out again. The macro has to stand
// at global scope, outside the unnamed namespace that holds the alias.
Q_DECLARE_METATYPE(TModuleList)

class ProductionRunTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs the slots in the order declared here and pairs each test with the slot of the
    // same name plus _data, which fills its table first. Renaming one means renaming the other.
    void targetLists_data();
    void targetLists();
    void clashesAreRefusedBeforeAnyPort_data();
    void clashesAreRefusedBeforeAnyPort();
    void terminalShowsALinePerLine();
    void workersThatEndEarly_data();
    void workersThatEndEarly();
    void oneTargetReadsBackUnlessTold_data();
    void oneTargetReadsBackUnlessTold();
    void fiveModulesOfOneLine();
    void threeLinesAtOnceWithTheirReport();
    void forgettingModuleOnALine_data();
    void forgettingModuleOnALine();
    void lineStoppedMidRun();
    void placeholdersNameEachTargetsFile();
};

void ProductionRunTest::targetLists_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<TModuleList>("ports");      // empty with no modules: refused
    QTest::addColumn<TModuleList>("modules");
    QTest::addColumn<bool>("verify");
    QTest::newRow("one target") << QStringList({"--port", "7", "--module", "2"}) << TModuleList{7} << TModuleList{2} << true;
    // With no --module given, the list is module 0 alone.
    QTest::newRow("one target, told not to") << QStringList({"--port", "7", "--no-verify"}) << TModuleList{7} << TModuleList{0} << false;
    QTest::newRow("one target, asked") << QStringList({"--port", "7", "--verify"}) << TModuleList{7} << TModuleList{0} << true;
    QTest::newRow("module list") << QStringList({"--port", "7", "--module", "0,2,4"}) << TModuleList{7} << TModuleList{0, 2, 4} << true;
    QTest::newRow("range") << QStringList({"--port", "7", "--module", "1-4"}) << TModuleList{7} << TModuleList{1, 2, 3, 4} << true;
    QTest::newRow("all") << QStringList({"--port", "7", "--module", "all"}) << TModuleList{7} << TModuleList{0, 1, 2, 3, 4} << true;
    // Items are expanded from left to right and repeats dropped: 3 comes first, then 1-3 adds 1
    // and 2, and its 3 is already there, giving 3, 1, 2. The order typed is kept, not sorted.
    QTest::newRow("mixed, each once") << QStringList({"--port", "7", "--module", "3,1-3"}) << TModuleList{7} << TModuleList{3, 1, 2} << true;
    // A port may be a bare number, a COM name or a device path, and all three come out as the
    // number. The second 7 is dropped as a repeat.
    QTest::newRow("port list") << QStringList({"--port", "7,COM8,\\\\.\\COM9,7"}) << TModuleList{7, 8, 9} << TModuleList{0} << true;
    QTest::newRow("no verify") << QStringList({"--port", "7,8", "--no-verify"}) << TModuleList{7, 8} << TModuleList{0} << false;
    QTest::newRow("report alone") << QStringList({"--port", "7", "--report", "r.json"}) << TModuleList{7} << TModuleList{0} << true;
    // No port on the command line leaves Ports empty while Modules is filled. The test tells this
    // row from a refused one by the modules, not by the ports.
    QTest::newRow("stored port, all modules") << QStringList({"--module", "all"}) << TModuleList{} << TModuleList{0, 1, 2, 3, 4} << true;
    // From here on the rows are refused: both lists are empty, and the last column is there only
    // because each row needs a value.
    QTest::newRow("range backwards") << QStringList({"--module", "4-1"}) << TModuleList{} << TModuleList{} << false;
    // One bad item refuses the whole list; the valid 0 in front of it does not save it. Modules
    // run from 0 to 4.
    QTest::newRow("module 5 in a list") << QStringList({"--module", "0,5"}) << TModuleList{} << TModuleList{} << false;
    QTest::newRow("empty item") << QStringList({"--module", "1,,2"}) << TModuleList{} << TModuleList{} << false;
    QTest::newRow("port 0 in a list") << QStringList({"--port", "7,0"}) << TModuleList{} << TModuleList{} << false;
    QTest::newRow("both verify options") << QStringList({"--verify", "--no-verify"}) << TModuleList{} << TModuleList{} << false;
}

void ProductionRunTest::targetLists()
{
    QFETCH(QStringList, arguments);
    QFETCH(TModuleList, ports);
    QFETCH(TModuleList, modules);
    QFETCH(bool, verify);
    // The command and its file complete the line, so a refusal can only come from the options
    // under test. fw.xml is not created here: parsing does not need the file to exist.
    const TCliParse parsed = parse(arguments << "write-app" << "fw.xml");
    if (modules.isEmpty()) {
        QVERIFY(!parsed.Options);
        // A refusal is marked as an error and points the user to --help, besides leaving Options
        // unset.
        QVERIFY2(parsed.IsError && parsed.Output.contains("--help"), qPrintable(parsed.Output));
        return;
    }
    QVERIFY2(parsed.Options, qPrintable(parsed.Output));
    QCOMPARE(parsed.Options->Ports, ports);
    QCOMPARE(parsed.Options->Modules, modules);
    QCOMPARE(parsed.Options->Verify, verify);
    // The single-value fields repeat the first entry of the lists, for code that handles one
    // target. PortNumber is dereferenced only when a port was given, because it may be unset.
    QCOMPARE(parsed.Options->Module, modules.first());
    if (!ports.isEmpty())
        QCOMPARE(*parsed.Options->PortNumber, ports.first());
}

void ProductionRunTest::clashesAreRefusedBeforeAnyPort_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // Without {port} in the name, module 0 of both lines comes out as seg-0.bin, so the second
    // read would replace the first. The message names the two targets and the placeholder to add.
    QTest::newRow("two lines, one file") << QStringList({"--port", "7,8", "read-data", "seg-{module}.bin"})
                                         << "read-data would write COM7 module 0 and COM8 module 0 into one file, "
                                            "seg-0.bin; put {port} in the name";
    QTest::newRow("two modules, one file") << QStringList({"--port", "7", "--module", "1,2", "read-data", "seg.bin"})
                                           << "put {module} in the name, e.g. segment-COM{port}-{module}.bin.";
    QTest::newRow("both") << QStringList({"--port", "7,8", "--module", "all", "read-data", "seg.bin"})
                          << "put {port} and {module} in the name";
    QTest::newRow("standard output") << QStringList({"--port", "7", "--module", "1,2", "read-data", "-"})
                                     << "read-data into standard output (-) takes one target and no --report";
    // {module} expands to seg-1.bin and seg-2.bin, and the second is the report's name too. The
    // clash shows only after the placeholders are filled in.
    QTest::newRow("report over a segment") << QStringList({"--port", "7", "--module", "1,2", "--report", "seg-2.bin",
                                                           "read-data", "seg-{module}.bin"})
                                           << "--report seg-2.bin is also a file read-data writes";
    // Only fw-0.xml is created by the test, so module 3's file is missing. The run must stop for
    // it before module 0 is written, rather than leave a line half done.
    QTest::newRow("one module's image missing") << QStringList({"--port", "7", "--module", "0,3", "write-app", "fw-{module}.xml"})
                                                << "fw-3.xml";
}

// Nothing is started: the program named for the line workers does not even exist.
void ProductionRunTest::clashesAreRefusedBeforeAnyPort()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QTemporaryDir dir;
    // The rows use relative names, so the current folder has to be this one for fw-0.xml to be
    // found and for any stray output to show up in the listing below.
    QDir::setCurrent(dir.path());
    WriteSampleImageFile("fw-0.xml", 10, 0x0200);
    const TCliParse parsed = parse(arguments);
    QVERIFY2(parsed.Options, qPrintable(parsed.Output));
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    QCOMPARE(RunProductionRun(*parsed.Options, dir.filePath("no-such-program"), {outStream, errStream, false}),
             int(ExitLocalProblem));
    QVERIFY2(err.contains(message), qPrintable(err));
    QVERIFY(out.isEmpty());
    // The folder holds just the image put there: no segment and no report was created on the way
    // to the refusal.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"fw-0.xml"}));
    // Steps out of the folder before `dir` removes it, so the process is not left in a folder that
    // no longer exists.
    QDir::setCurrent(QDir::tempPath());
}

// On a terminal every line keeps one row, redrawn in place: the lines already drawn are
// overwritten by moving the cursor up over them.
void ProductionRunTest::terminalShowsALinePerLine()
{
    QString shown;
    QTextStream err(&shown);
    // Two lines of five modules each: every redraw after the first therefore moves the cursor up
    // by two rows.
    TLineDisplay display(err, true, {7, 8}, 5, "write-app");
    display.Started(7, 0);
    display.Finished({.Port = 7, .Module = 0, .Result = "failed", .Step = "verify"});
    display.Started(7, 1);
    display.Started(8, 3);
    display.Progress(8, 40);
    display.Said(8, 3, "Write error");   // left to the summary
    display.End();
    // Each redraw begins with the move up, so splitting there gives one piece per draw: three
    // Started, one Finished and one Progress make five. Said and End add none.
    const QStringList draws = shown.split("\x1b[2A");
    QCOMPARE(draws.size(), 5);
    // A failed module counts as done, hence 1/5 for COM7 with its failure beside it. The bar has
    // 20 cells, so 40 percent fills 8 of them. Each row is cleared before it is written, so a
    // shorter text leaves nothing of a longer one behind.
    QCOMPARE(draws.last(), QStringLiteral("\r\x1b[2KCOM7  1/5 done, 1 failed  module 1 write-app\n"
                                          "\r\x1b[2KCOM8  0/5 done  module 3 write-app [########            ]  40%\n"));
    QVERIFY(draws[1].contains("COM7  1/5 done, 1 failed  module 0 failed\n"));
    QVERIFY(!shown.contains("Write error"));
}

// A line's worker that cannot start, ends without a word or crashes in the middle of a module:
// the run still ends with every row, each failed with what became of its worker.
void ProductionRunTest::workersThatEndEarly_data()
{
    QTest::addColumn<QByteArray>("script");   // empty: no program at all
    QTest::addColumn<QStringList>("rows");   // how each row begins
    // An empty script means the test creates no file, so the program to start does not exist.
    QTest::newRow("cannot start") << QByteArray()
                                  << QStringList({"COM7 0 failed line: the line's worker could not be started",
                                                  "COM7 1 failed line: the line's worker could not be started"});
    // The worker ends normally but never reported a start, so both modules count as not tried. A
    // clean exit code alone does not make a target a success.
    QTest::newRow("says nothing") << QByteArray("exit 0")
                                  << QStringList({"COM7 0 failed line: not tried: the line's worker ended before this module",
                                                  "COM7 1 failed line: not tried: the line's worker ended before this module"});
    // The script reports the start of module 0 and then kills its own shell ($$ is its process
    // number). That start event is what makes module 0 fail "during this module", while module 1
    // was never begun.
    QTest::newRow("crashes") << QByteArray("echo '{\"event\":\"start\",\"module\":0}'; kill -9 $$")
                             << QStringList({"COM7 0 failed line: the line's worker crashed during this module",
                                             "COM7 1 failed line: not tried: the line's worker ended before this module"});
}

void ProductionRunTest::workersThatEndEarly()
{
    QFETCH(QByteArray, script);
    QFETCH(QStringList, rows);
    QTemporaryDir dir;
    // The image has to be there, since a missing one would end the run with ExitLocalProblem
    // before any worker is started.
    WriteSampleImageFile(dir.filePath("fw.xml"), 10, 0x0200);
    const QString program = dir.filePath("worker.sh");
    if (!script.isEmpty()) {
        ReplaceFileContent(program, "#!/bin/sh\n" + script + '\n');
        // The shell has to read the script as well as the system execute it, so both rights are
        // needed. They are set after the content, because the owner can no longer write the file
        // afterwards.
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner));
    }
    const TCliParse parsed = parse({"--port", "7", "--module", "0,1", "write-app", dir.filePath("fw.xml")});
    QVERIFY(parsed.Options);
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    // Trouble with a worker counts as a failed target, not as a local problem: unlike the refusals
    // above, the run did begin.
    QCOMPARE(RunProductionRun(*parsed.Options, program, {outStream, errStream, false}), int(ExitDeviceFailed));
    const QStringList summary = summaryRows(out);
    QCOMPARE(summary.size(), rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)   // the system's reason may follow
        QVERIFY2(summary[i].startsWith(rows[i]), qPrintable(summary[i]));
}

// A module that takes frames and stores nothing, in-process: one target reads back unless told
// not to, and then says where the module differs. Frames from 0: C, F, W (descriptor), F, body,
// then P reads the descriptor back; for write-data C, P (the segment's size), F, then the file
// in frames of 50, then D reads the segment back. A file larger than the segment is refused
// before anything is written, so there is nothing to read back.
void ProductionRunTest::oneTargetReadsBackUnlessTold_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("forgetFrom");
    QTest::addColumn<int>("segmentSize");
    QTest::addColumn<bool>("verify");
    QTest::addColumn<QString>("message");   // empty: success
    QTest::newRow("image stored") << "write-app" << -1 << 512 << true << "";
    // Frame 2 is the descriptor's W, so neither the descriptor nor the body is stored and the
    // read-back shows what the module held before. %written stands for the four words of the
    // image, which the test fills in once it has built it.
    QTest::newRow("image forgotten") << "write-app" << 2 << 512 << true
                                     << "Verify error\nverify: the descriptor reads 0000 FFFF 0200 ECB2, written %written\n";
    // The same loss as in the row above, but without the read-back nothing notices it, and the
    // command reports success.
    QTest::newRow("image forgotten, --no-verify") << "write-app" << 2 << 512 << false << "";
    QTest::newRow("data stored") << "write-data" << -1 << 512 << true << "";
    QTest::newRow("data forgotten") << "write-data" << 3 << 512 << true << "verify: data byte 0 reads 00, written 05\n";
    // Frame 3 with bytes 0 to 49 is stored and frame 4 is not, so the first difference is at byte
    // 50.
    QTest::newRow("second frame forgotten") << "write-data" << 4 << 512 << true << "verify: data byte 50 reads 32, written 2B\n";
    // 60 bytes do not fit into 40. The P that asks for the size has already run by then, but no
    // byte of the file is sent.
    QTest::newRow("file past the segment") << "write-data" << -1 << 40 << true
                                           << "write-data: in.bin holds 60 bytes, more than the module's data segment "
                                              "of 40 bytes; nothing was sent. Choose the data file made for this module\n";
}

void ProductionRunTest::oneTargetReadsBackUnlessTold()
{
    QFETCH(QString, command);
    QFETCH(int, forgetFrom);
    QFETCH(int, segmentSize);
    QFETCH(bool, verify);
    QFETCH(QString, message);
    QTemporaryDir dir;
    TSimulatedModule module(segmentSize);
    // -1 in the table leaves the module storing everything; any other number is the frame, counted
    // from 0, from which writes are taken but dropped.
    module.SetFaults({.ForgetWritesFrom = forgetFrom});
    const TApplicationImage image = BuildApplicationImage(SampleBody(100), 0x0200);
    QString file = dir.filePath("in.bin");
    if (command == "write-app") {
        file = dir.filePath("fw.xml");
        WriteImageFile(file, image);
    } else {
        ReplaceFileContent(file, SampleBody(60));
    }
    const TCliParse parsed = parse(verify ? QStringList({command, file}) : QStringList({"--no-verify", command, file}));
    QVERIFY(parsed.Options);
    TCliOptions options = *parsed.Options;
    // The arguments name no port, so one is put in here; the simulated driver stands behind it,
    // and no real port is involved.
    options.PortNumber = 1;
    TComPortProgrammator programmator(std::make_unique<TSimulatedPortDriver>(module));
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    const int exitCode = RunCliSession(options, programmator, {outStream, errStream, false});

    QStringList written;
    // Four upper-case hex digits per word, padded with zeros, as the message prints them: 512
    // becomes 0200.
    for (quint16 word : headerWords(image.Header))
        written << QStringLiteral("%1").arg(word, 4, 16, QChar('0')).toUpper();
    message.replace("%written", written.join(' '));
    QCOMPARE(exitCode, int(message.isEmpty() ? ExitSuccess : ExitDeviceFailed));
    // endsWith, because the command's own lines may come before the message. For a row expecting
    // success the text is empty and this holds for any output; there the exit code decides.
    QVERIFY2(err.endsWith(message), qPrintable(err));
    // The read-back comes after the command's own frames, before the Disconnect.
    const QByteArray codes = FrameCodes(module.Frames());
    // False only for the row whose 60 bytes meet a segment of 40.
    const bool sent = command == "write-app" || segmentSize >= 60;
    const QByteArray readBack = !verify || !sent ? "" : command == "write-app" ? "P" : "D";
    // The line is closed with Q in each case, also after a failed verification and after the
    // refusal.
    QVERIFY2(codes.endsWith(readBack + "Q"), codes.constData());
    const int sizeQuery = command == "write-data" ? 1 : 0;
    // write-data asks for the segment's size with one P of its own, even when it then refuses the
    // file. Beyond that there is at most the single read-back, so with --no-verify nothing more is
    // read.
    QCOMPARE(codes.count('P') + codes.count('D'), sizeQuery + readBack.size());
}

void ProductionRunTest::fiveModulesOfOneLine()
{
    Floor floor;
    QVERIFY(floor.start(1));
    const QList<TApplicationImage> images = floor.writeFirmware(130);
    const ProgramRun run = floor.cli({"--port", "51", "--module", "all", "write-app", "firmware-{module}.xml"});
    QCOMPARE(run.ExitCode, 0);
    QCOMPARE(summaryRows(run.Out), QStringList({"COM51 0 verified", "COM51 1 verified", "COM51 2 verified",
                                                "COM51 3 verified", "COM51 4 verified"}));
    QVERIFY(run.Out.endsWith("5 targets: 5 verified.\n"));
    for (int module = 0; module < 5; ++module) {
        // Compares what the simulated module really holds with the image made for that very
        // module, so the check does not rest on the program's own word "verified".
        const TModuleMemory memory = floor.lines[0]->module.Memory(module);
        QCOMPARE(memory.Application, images[module].StoredBody);
        QCOMPARE(memory.Descriptor, headerWords(images[module].Header));
    }
    // In a log, each line of each target, prefixed with where it ran.
    QVERIFY2(run.Err.contains("COM51 module 3: Application firmware-3.xml written.\n"), qPrintable(run.Err));
    QVERIFY(run.Err.contains("COM51 module 4: verified\n"));
}

void ProductionRunTest::threeLinesAtOnceWithTheirReport()
{
    Floor floor;
    QVERIFY(floor.start(3));
    floor.writeFirmware(100);
    // One second earlier, as a margin for rounding between this clock reading and the time the
    // report states.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    const ProgramRun run = floor.cli({"--port", "51,52,53", "--module", "all", "write-app", "firmware-{module}.xml",
                                      "--report", "run.json"});
    QCOMPARE(run.ExitCode, 0);
    const QStringList rows = summaryRows(run.Out);
    QCOMPARE(rows.size(), 15);
    QVERIFY(run.Out.endsWith("15 targets: 15 verified.\n"));
    for (const auto &line : floor.lines)
        for (int module = 0; module < 5; ++module)
            QCOMPARE(line->module.Memory(module).Application.size(), 100);

    const QJsonObject report = QJsonDocument::fromJson(ReadWholeFile(floor.file("run.json"))).object();
    // The report was named by a relative path, so it lies in the folder the program ran in.
    QCOMPARE(report.value("tool").toString(), QStringLiteral("korvex-cli"));
    QVERIFY(!report.value("version").toString().isEmpty());
    QVERIFY(QDateTime::fromString(report.value("started").toString(), Qt::ISODateWithMs) >= before);
    QCOMPARE(report.value("command").toString(), QStringLiteral("write-app"));
    QStringList reported;
    for (const QJsonValue &target : report.value("targets").toArray()) {
        const QJsonObject row = target.toObject();
        reported << QStringLiteral("COM%1 %2 %3").arg(row.value("port").toInt()).arg(row.value("module").toInt())
                        .arg(row.value("result").toString());
        // The bytes are those of the image's body, 100 as written above, and the file is the name
        // with {module} filled in, still relative as it was given.
        QCOMPARE(row.value("bytes").toInt(), 100);
        QCOMPARE(row.value("file").toString(), QStringLiteral("firmware-%1.xml").arg(row.value("module").toInt()));
    }
    // Rebuilt in the form of the summary's rows and compared as whole lists, so the report must
    // have the same targets in the same order, whichever line finished first.
    QCOMPARE(reported, rows);
}

// One line of three modules whose module 2 takes frames and stores nothing. Frames per target:
// write-app of 100 bytes C F W F W W, then P with verification, then Q: 8 (7 without);
// write-data of 60 bytes C P F W W, then D, then Q: 7 (6 without).
void ProductionRunTest::forgettingModuleOnALine_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("verify");
    QTest::addColumn<int>("forgetFrom");
    QTest::addColumn<QString>("lastRow");
    // Modules 0 and 1 take 8 frames each, numbers 0 to 15, so frame 16 is the first one of module
    // 2.
    QTest::newRow("write-app caught") << "write-app" << true << 16
                                      << "COM51 2 failed verify: the descriptor reads 0000 FFFF 0200 ECB2, written ";
    // With 7 frames per target, module 2 begins at frame 14.
    QTest::newRow("write-data caught") << "write-data" << true << 14 << "COM51 2 failed verify: data byte 0 reads 66, written 05";
    // Without the read-back a target takes 7 frames, so 14 is again the start of module 2. Its row
    // says "written", not "verified", and the loss goes unnoticed.
    QTest::newRow("write-app unverified") << "write-app" << false << 14 << "COM51 2 written";
    QTest::newRow("write-data unverified") << "write-data" << false << 10 << "COM51 2 written";
}

void ProductionRunTest::forgettingModuleOnALine()
{
    QFETCH(QString, command);
    QFETCH(bool, verify);
    QFETCH(int, forgetFrom);
    QFETCH(QString, lastRow);
    Floor floor;
    QVERIFY(floor.start(1));
    floor.lines[0]->module.SetFaults({.ForgetWritesFrom = forgetFrom});
    floor.writeFirmware(100);
    ReplaceFileContent(floor.file("in.bin"), SampleBody(60));
    const QString file = command == "write-app" ? QStringLiteral("firmware-{module}.xml") : QStringLiteral("in.bin");
    QStringList arguments{"--port", "51", "--module", "0-2", command, file};
    if (!verify)
        arguments << "--no-verify";
    const ProgramRun run = floor.cli(arguments);
    // One failed target is enough for exit code 1, even though the other two succeeded.
    QCOMPARE(run.ExitCode, verify ? 1 : 0);
    const QStringList rows = summaryRows(run.Out);
    QCOMPARE(rows.size(), 3);
    const QString good = verify ? QStringLiteral("verified") : QStringLiteral("written");
    QCOMPARE(rows.first(2), QStringList({"COM51 0 " + good, "COM51 1 " + good}));
    QVERIFY2(rows.last().startsWith(lastRow), qPrintable(rows.last()));
}

// Three lines at the pace of the wire; the middle one's simulator stops while the line is at
// its second module. That line's current target fails with the port's reason, the rest of it
// fails too, and the other lines finish.
void ProductionRunTest::lineStoppedMidRun()
{
    Floor floor;
    // The pace matters: on an unpaced line the program could finish COM52 before the test gets to
    // stop it.
    QVERIFY(floor.start(3, 19200));
    floor.writeFirmware(100);
    // Declared after `floor`, so it is destroyed first: if a check below fails and returns early,
    // QProcess kills the program before the lines go away.
    QProcess process;
    floor.launch(process, {"--port", "51,52,53", "--module", "all", "--report", "run.json", "write-app", "firmware-{module}.xml"});
    SimLine &stopped = *floor.lines[1];
    // A verified write-app of 100 bytes takes 8 frames, so with 10 frames seen, module 0 is
    // finished and module 1 has begun. QTRY polls until then, for 20 seconds at most.
    QTRY_VERIFY_WITH_TIMEOUT(stopped.module.FrameCount() >= 10, 20000);
    stopped.stop();
    const ProgramRun run = Floor::result(process);
    QCOMPARE(run.ExitCode, 1);
    const QStringList rows = summaryRows(run.Out);
    QCOMPARE(rows.size(), 15);
    for (int module = 0; module < 5; ++module) {
        // Rows go by port and then module, whatever the order of finishing: 0 to 4 are COM51, 5 to
        // 9 COM52 and 10 to 14 COM53.
        QCOMPARE(rows[module], QStringLiteral("COM51 %1 verified").arg(module));
        QCOMPARE(rows[10 + module], QStringLiteral("COM53 %1 verified").arg(module));
    }
    QCOMPARE(rows[5], QStringLiteral("COM52 0 verified"));
    // Which step was cut depends on the moment of the stop, so the test fixes only the result and
    // the reason.
    const QString cut = rows[6];
    QVERIFY2(cut.startsWith("COM52 1 failed ") && cut.contains("went away"), qPrintable(cut));
    // The line is gone by now, so the remaining modules fail at the very first step, opening the
    // port, and still get a row each.
    for (int module = 2; module < 5; ++module)
        QVERIFY2(rows[5 + module].startsWith(QStringLiteral("COM52 %1 failed open: ").arg(module)), qPrintable(rows[5 + module]));
    // The report is written even when targets fail, with the same rows.
    const QJsonArray targets = QJsonDocument::fromJson(ReadWholeFile(floor.file("run.json"))).object().value("targets").toArray();
    QCOMPARE(targets.size(), 15);
    // The fourth word of the row is the step with its colon: "COM52 1 failed verify: ..." gives
    // "verify:", and chopped(1) leaves "verify". Taking it from the row lets the check hold for
    // whichever step was cut.
    QCOMPARE(targets[6].toObject().value("step").toString(), cut.section(' ', 3, 3).chopped(1));
}

void ProductionRunTest::placeholdersNameEachTargetsFile()
{
    Floor floor;
    QVERIFY(floor.start(2));
    // {port} is filled with the bare number, so COM stands in the name itself: seg-COM51-1.bin and
    // so on, four different files.
    const ProgramRun run = floor.cli({"--port", "51,52", "--module", "1,3", "read-data", "seg-COM{port}-{module}.bin"});
    QCOMPARE(run.ExitCode, 0);
    QCOMPARE(summaryRows(run.Out), QStringList({"COM51 1 read", "COM51 3 read", "COM52 1 read", "COM52 3 read"}));
    for (int port : {51, 52})
        for (int module : {1, 3})
            QCOMPARE(ReadWholeFile(floor.file(QStringLiteral("seg-COM%1-%2.bin").arg(port).arg(module))),
                     TSimulatedModule::DefaultDataSegment(module, TSimulatedModule::DefaultDataSegmentSize));
    // --force keeps its meaning per file: one existing file stops the run before any port.
    const ProgramRun again = floor.cli({"--port", "51,52", "--module", "1,3", "read-data", "seg-COM{port}-{module}.bin"});
    // A file in the way is a local problem, exit code 2, and not the 1 of a failed target.
    QCOMPARE(again.ExitCode, 2);
    QVERIFY2(again.Err.contains("seg-COM51-1.bin") && again.Err.contains("--force"), qPrintable(again.Err));
    QCOMPARE(floor.lines[0]->module.FrameCount(), 8);   // C P D Q for each of the first run's modules
}

// Provides a main with a QCoreApplication, which the polling and the processes need, but without a
// GUI, so the tests run where there is no display.
QTEST_GUILESS_MAIN(ProductionRunTest)
#include "tst_ProductionRun.moc"
