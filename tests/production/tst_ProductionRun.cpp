// korvex-cli on a production line: port and module lists, a file per target, the read-back of
// every write, the summary and the report. Parsing and refusals in-process; the runs themselves
// with the real program against simulated lines behind pseudo-terminals.

#include "devicelink/ComPortProgrammator.h"
#include "platform/serial/ComPortClaim.h"
#include "platform/files/Console.h"
#include "platform/files/FileIo.h"
#include "platform/files/NumberText.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/UnprivilegedUser.h"
#include "production/CliOptions.h"
#include "production/CliSession.h"
#include "production/LineDisplay.h"
#include "production/LineEvent.h"
#include "production/ProductionRun.h"
#include "production/TargetRun.h"
#include "devicelink/ApplicationImage.h"
#include "devicelink/SegmentDescriptor.h"
#include "simulator/PtyModuleServer.h"
#include "simulator/SimulatedModule.h"
#include "simulator/SimulatedPortDriver.h"
#include "simulator/SimulatedTraffic.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/stat.h>

namespace {

TCliParse parse(QStringList arguments)
{
    arguments.prepend("korvex-cli");
    return ParseCliArguments(arguments);
}

// One simulated line, reached as COM`port` through the port directory under XDG_CONFIG_HOME.
struct SimLine {
    TSimulatedModule module;
    TPtyModuleServer server{module};
    TComPortClaim claim;

    bool start(int port)
    {
        // A cut line takes its name along, as a pulled adapter does: its terminal's number may
        // soon serve another program's terminal, which the next open must not reach.
        server.OnFrame = [this](const TReceivedFrame &) {
            if (module.LineCut())
                claim.Release();
        };
        return server.Start() && claim.Claim(port, server.DevicePath());
    }
    void stop()
    {
        server.Stop();
        claim.Release();
    }
};

// Lines COM51, COM52, ... and a folder for the files; the program runs in that folder.
struct Floor {
    QTemporaryDir home;
    std::vector<std::unique_ptr<SimLine>> lines;

    QString file(const QString &name) const { return home.filePath(name); }

    bool start(int count, int lineSpeed = 0)
    {
        qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
        for (int i = 0; i < count; ++i) {
            lines.push_back(std::make_unique<SimLine>());
            lines.back()->server.LineSpeed = lineSpeed;
            if (!lines.back()->start(51 + i))
                return false;
        }
        return true;
    }

    void launch(QProcess &process, const QStringList &arguments) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", home.path());
        environment.insert("XDG_STATE_HOME", file("state"));   // the run's own write journal
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(home.path());
        process.start(QStringLiteral(KORVEX_CLI_PATH), arguments);
    }

    static TProgramRun result(QProcess &process)
    {
        return FinishedRun(process, 120000);
    }

    TProgramRun cli(const QStringList &arguments) const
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
    static const QRegularExpression row(
        QStringLiteral("^(COM\\d+)\\s+(\\d)\\s+(not tried|already there|\\w+)\\s+\\d+\\s+[\\d.]+ s\\s*(.*)$"));
    QStringList rows;
    for (const QString &line : out.split('\n')) {
        const QRegularExpressionMatch match = row.match(line);
        if (match.hasMatch())
            rows << QStringList({match.captured(1), match.captured(2), match.captured(3), match.captured(4)}).join(' ').trimmed();
    }
    return rows;
}

QJsonObject reportIn(const QString &path)
{
    return QJsonDocument::fromJson(ReadWholeFile(path)).object();
}

// Each target's attempts in the report, as "result, result" per target.
QStringList attemptResults(const QJsonObject &report)
{
    QStringList shown;
    for (const QJsonValue &target : report.value("targets").toArray()) {
        QStringList results;
        for (const QJsonValue &attempt : target.toObject().value("attempts").toArray())
            results << attempt.toObject().value("result").toString();
        shown << results.join(", ");
    }
    return shown;
}

// The processes still running with `home` as their settings home: a run's workers.
QStringList processesOf(const QString &home)
{
    QStringList found;
    const QByteArray marker = "XDG_CONFIG_HOME=" + home.toLocal8Bit() + '\0';
    for (const QString &pid : QDir("/proc").entryList(QDir::Dirs)) {
        QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
        if (pid.toInt() > 0 && pid.toInt() != QCoreApplication::applicationPid() && environment.open(QIODevice::ReadOnly)
            && (environment.readAll() + '\0').contains(marker))
            found << pid;
    }
    return found;
}

QString sha256Of(const QString &path)
{
    return QString::fromLatin1(QCryptographicHash::hash(ReadWholeFile(path), QCryptographicHash::Sha256).toHex());
}

std::array<quint16, 4> headerWords(const QByteArray &header)
{
    std::array<quint16, 4> words{};
    for (int k = 0; k < 4; ++k)
        words[size_t(k)] = quint16(quint8(header[2 * k]) << 8 | quint8(header[2 * k + 1]));
    return words;
}

} // namespace

Q_DECLARE_METATYPE(TFaultPlan)

class ProductionRunTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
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
    void mixedJobAndItsRetry();
    void retryComparesTheImage_data();
    void retryComparesTheImage();
    void retryAloneKeepsTheRunsSelection();
    void malformedRetryReports_data();
    void malformedRetryReports();
    void destinationsAreHeldBeforeAnyPort_data();
    void destinationsAreHeldBeforeAnyPort();
    void workerWritesTheFileAsItsParentReadIt_data();
    void workerWritesTheFileAsItsParentReadIt();
    void aWorkerStartsNoRunOfItsOwn();
    void attemptsStartAgainFromTheTop_data();
    void attemptsStartAgainFromTheTop();
    void signalsEndTheRunWithItsRecord_data();
    void signalsEndTheRunWithItsRecord();
    void reportForTheRecords();
    void jobsLetLinesWaitTheirTurn();
    void alreadyThereIsLeftAsItIs();
    void infoOverALineIsToldOnceAndNeedsNoRetry();
};

// Each case's lines as "7:0,2 8:4", modules in order; the stored port (no --port) as "stored:0,1".
void ProductionRunTest::targetLists_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("lines");   // empty: refused
    QTest::addColumn<bool>("verify");
    QTest::addColumn<int>("attempts");
    QTest::newRow("one target") << QStringList({"--port", "7", "--module", "2"}) << "7:2" << true << 1;
    QTest::newRow("one target, told not to") << QStringList({"--port", "7", "--no-verify"}) << "7:0" << false << 1;
    QTest::newRow("one target, asked") << QStringList({"--port", "7", "--verify"}) << "7:0" << true << 1;
    QTest::newRow("module list") << QStringList({"--port", "7", "--module", "0,2,4"}) << "7:0,2,4" << true << 1;
    QTest::newRow("range") << QStringList({"--port", "7", "--module", "1-4"}) << "7:1,2,3,4" << true << 1;
    QTest::newRow("all") << QStringList({"--port", "7", "--module", "all"}) << "7:0,1,2,3,4" << true << 1;
    QTest::newRow("mixed, each once") << QStringList({"--port", "7", "--module", "3,1-3"}) << "7:3,1,2" << true << 1;
    QTest::newRow("port list") << QStringList({"--port", "7,COM8,\\\\.\\COM9,7"}) << "7:0 8:0 9:0" << true << 1;
    QTest::newRow("no verify") << QStringList({"--port", "7,8", "--no-verify"}) << "7:0 8:0" << false << 1;
    QTest::newRow("report alone") << QStringList({"--port", "7", "--report", "r.json"}) << "7:0" << true << 1;
    QTest::newRow("stored port, all modules") << QStringList({"--module", "all"}) << "stored:0,1,2,3,4" << true << 1;
    QTest::newRow("a line each") << QStringList({"--target", "7:0-2", "--target", "COM8:4"}) << "7:0,1,2 8:4" << true << 1;
    QTest::newRow("one line twice") << QStringList({"--target", "7:2", "--target", "7:0,2"}) << "7:2,0" << true << 1;
    QTest::newRow("device namespace") << QStringList({"--target", "\\\\.\\COM9:all"}) << "9:0,1,2,3,4" << true << 1;
    QTest::newRow("attempts") << QStringList({"--port", "7", "--attempts", "3"}) << "7:0" << true << 3;
    QTest::newRow("jobs") << QStringList({"--port", "7,8", "--jobs", "1"}) << "7:0 8:0" << true << 1;
    QTest::newRow("firmware options") << QStringList({"--port", "7", "--word2", "512", "--remove-section", ".eeprom",
                                                      "--remove-section", ".fuse", "--range", "0-0x7FFF"})
                                      << "7:0" << true << 1;
    QTest::newRow("range backwards") << QStringList({"--module", "4-1"}) << "" << true << 1;
    QTest::newRow("module 5 in a list") << QStringList({"--module", "0,5"}) << "" << true << 1;
    QTest::newRow("empty item") << QStringList({"--module", "1,,2"}) << "" << true << 1;
    QTest::newRow("port 0 in a list") << QStringList({"--port", "7,0"}) << "" << true << 1;
    QTest::newRow("both verify options") << QStringList({"--verify", "--no-verify"}) << "" << true << 1;
    QTest::newRow("target without modules") << QStringList({"--target", "7"}) << "" << true << 1;
    QTest::newRow("target, module 5") << QStringList({"--target", "7:5"}) << "" << true << 1;
    QTest::newRow("target, port 0") << QStringList({"--target", "0:1"}) << "" << true << 1;
    QTest::newRow("target beside --port") << QStringList({"--target", "7:1", "--port", "8"}) << "" << true << 1;
    QTest::newRow("target beside --module") << QStringList({"--target", "7:1", "--module", "2"}) << "" << true << 1;
    QTest::newRow("no attempt") << QStringList({"--attempts", "0"}) << "" << true << 1;
    QTest::newRow("101 attempts") << QStringList({"--attempts", "101"}) << "" << true << 1;
    QTest::newRow("no jobs") << QStringList({"--jobs", "0"}) << "" << true << 1;
    QTest::newRow("retry beside --port") << QStringList({"--retry-failed", "r.json", "--port", "7"}) << "" << true << 1;
    QTest::newRow("report without a name") << QStringList({"--report", ""}) << "" << true << 1;
}

void ProductionRunTest::targetLists()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, lines);
    QFETCH(bool, verify);
    QFETCH(int, attempts);
    const TCliParse parsed = parse(arguments << "write-app" << "fw.xml");
    if (lines.isEmpty()) {
        QVERIFY(!parsed.Options);
        QVERIFY2(parsed.IsError && parsed.Output.contains("--help"), qPrintable(parsed.Output));
        return;
    }
    QVERIFY2(parsed.Options, qPrintable(parsed.Output));
    TCliOptions options = *parsed.Options;
    const bool stored = options.Ports.isEmpty() && options.Lines.isEmpty();
    if (stored)
        options.Ports = {1};
    QStringList shown;
    for (const TLineModules &line : options.TargetLines()) {
        QStringList modules;
        for (int module : line.Modules)
            modules << QString::number(module);
        shown << QStringLiteral("%1:%2").arg(stored ? QStringLiteral("stored") : QString::number(line.Port), modules.join(','));
    }
    QCOMPARE(shown.join(' '), lines);
    QCOMPARE(options.Verify, verify);
    QCOMPARE(options.Attempts, attempts);
    // A line worker is told all it needs to run its line as this run would.
    const TLineModules line = options.TargetLines().last();
    const TCliParse worker = parse(LineWorkerArguments(options, line));
    QVERIFY2(worker.Options, qPrintable(worker.Output));
    QVERIFY(worker.Options->LineWorker);
    QCOMPARE(worker.Options->TargetLines(), QList<TLineModules>{line});
    QCOMPARE(worker.Options->Verify, verify);
    QCOMPARE(worker.Options->Attempts, attempts);
    QCOMPARE(worker.Options->FileName, QStringLiteral("fw.xml"));
    QCOMPARE(worker.Options->Command, TCliCommand::WriteApplication);
    QCOMPARE(worker.Options->FirmwareTexts.Arguments(), options.FirmwareTexts.Arguments());
}

void ProductionRunTest::clashesAreRefusedBeforeAnyPort_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("two lines, one file") << QStringList({"--port", "7,8", "read-data", "seg-{module}.bin"})
                                         << "read-data would write COM7 module 0 and COM8 module 0 into one file, "
                                            "seg-0.bin; put {port} in the name";
    QTest::newRow("two modules, one file") << QStringList({"--port", "7", "--module", "1,2", "read-data", "seg.bin"})
                                           << "put {module} in the name, e.g. segment-COM{port}-{module}.bin.";
    QTest::newRow("both") << QStringList({"--port", "7,8", "--module", "all", "read-data", "seg.bin"})
                          << "put {port} and {module} in the name";
    QTest::newRow("two schemes on one address") << QStringList({"--port", "tcp://127.0.0.1:4001,rfc2217://127.0.0.1:4001",
                                                                "read-data", "seg-{port}.bin"})
                                                << "read-data would write tcp://127.0.0.1:4001 module 0 and "
                                                   "rfc2217://127.0.0.1:4001 module 0 into one file, "
                                                   "seg-127.0.0.1-4001.bin; no placeholder tells them apart ({port} "
                                                   "is 127.0.0.1-4001 for both), so read each in a run of its own, "
                                                   "into a file of its own.";
    QTest::newRow("standard output") << QStringList({"--port", "7", "--module", "1,2", "read-data", "-"})
                                     << "read-data into standard output (-) takes one target and no report";
    QTest::newRow("report over a segment") << QStringList({"--port", "7", "--module", "1,2", "--report", "seg-2.bin",
                                                           "read-data", "seg-{module}.bin"})
                                           << "--report seg-2.bin names seg-2.bin, which read-data writes for COM7 "
                                              "module 2; give the report a file of its own.";
    QTest::newRow("report over the image") << QStringList({"--port", "7", "--report", "fw-0.xml", "write-app", "fw-0.xml"})
                                           << "--report fw-0.xml names fw-0.xml, which write-app reads for COM7 module 0; "
                                              "give the report a file of its own.";
    QTest::newRow("JUnit over the report") << QStringList({"--port", "7", "--report", "r.json", "--junit", "./r.json",
                                                           "write-app", "fw-0.xml"})
                                           << "--junit ./r.json names r.json (--report); give the junit a file of its own.";
    QTest::newRow("report into a folder") << QStringList({"--port", "7", "--report", ".", "write-app", "fw-0.xml"})
                                          << "--report: . is a folder";
    QTest::newRow("one module's image missing") << QStringList({"--port", "7", "--module", "0,3", "write-app", "fw-{module}.xml"})
                                                << "fw-3.xml";
}

// Nothing is started: the program named for the line workers does not even exist.
void ProductionRunTest::clashesAreRefusedBeforeAnyPort()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QTemporaryDir dir;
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
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"fw-0.xml"}));
    QDir::setCurrent(QDir::tempPath());
}

// On a terminal every line keeps one row, redrawn in place: the lines already drawn are
// overwritten by moving the cursor up over them.
void ProductionRunTest::terminalShowsALinePerLine()
{
    QString shown;
    QTextStream err(&shown);
    const QList<int> all{0, 1, 2, 3, 4};
    TLineDisplay display(err, true, {{7, all}, {8, all}, {9, {0}}}, TCliCommand::WriteApplication);
    display.Started(7, 0, 1);
    TTargetOutcome failed{.Command = TCliCommand::WriteApplication, .Target = {7, 0, "fw.xml"}};
    failed.Attempts << TAttemptOutcome{.Class = TExitClass::ModuleFailed, .Stage = TTargetStage::Verify, .Problem = "differs"};
    display.Finished(failed);
    display.Started(7, 1, 2);
    display.Started(8, 3, 1);
    display.Progress(8, 40);
    display.Said(8, 3, "> 00 43");   // a traced frame: only in a log
    TTargetOutcome interrupted{.Command = TCliCommand::WriteApplication, .Target = {9, 0, "fw.xml"}};
    interrupted.Attempts << TAttemptOutcome{.Class = TExitClass::Interrupted, .Incomplete = true, .Signal = SIGINT};
    display.Started(9, 0, 1);
    display.Finished(interrupted);   // neither done nor failed
    display.End();
    const QStringList draws = shown.split("\x1b[3A");
    QCOMPARE(draws.size(), 7);
    QCOMPARE(draws.last(), QStringLiteral("\r\x1b[2KCOM7  1/5 done, 1 failed  module 1 write-app (attempt 2)\n"
                                          "\r\x1b[2KCOM8  0/5 done  module 3 write-app [########            ]  40%\n"
                                          "\r\x1b[2KCOM9  0/1 done, 1 interrupted  module 0 interrupted\n"));
    QVERIFY(draws[1].contains("COM7  1/5 done, 1 failed  module 0 failed\n"));
    QVERIFY(!shown.contains("00 43"));
}

// A line's worker that cannot start, ends without a word or crashes in the middle of a module:
// the run still ends with every row, each failed with what became of its worker.
void ProductionRunTest::workersThatEndEarly_data()
{
    QTest::addColumn<QByteArray>("script");   // empty: no program at all
    QTest::addColumn<QStringList>("rows");   // how each row begins
    const QByteArray start = "echo '{\"event\":\"start\",\"module\":0}'; ";
    const QByteArray done = "echo '{\"event\":\"done\",\"module\":0,\"outcome\":{\"port\":7,\"module\":0,"
                            "\"attempts\":[{\"class\":0,\"stage\":3,\"readBack\":true,\"bytes\":10}]}}'; ";
    QTest::newRow("cannot start") << QByteArray()
                                  << QStringList({"COM7 0 not tried the line's worker could not be started",
                                                  "COM7 1 not tried the line's worker could not be started"});
    QTest::newRow("says nothing") << QByteArray("exit 0")
                                  << QStringList({"COM7 0 not tried the line's worker exited with status 0 before this module",
                                                  "COM7 1 not tried the line's worker exited with status 0 before this module"});
    QTest::newRow("complains and exits") << QByteArray("echo 'first' >&2; echo 'cannot go on' >&2; exit 3")
                                         << QStringList({"COM7 0 not tried the line's worker exited with status 3 before "
                                                         "this module (it said: first | cannot go on)",
                                                         "COM7 1 not tried the line's worker exited with status 3"});
    QTest::newRow("crashes in a module") << start + "kill -9 $$"
                                         << QStringList({"COM7 0 failed line: the line's worker was killed by SIGKILL during this module",
                                                         "COM7 1 not tried the line's worker was killed by SIGKILL before this module"});
    QTest::newRow("ends between modules") << start + done + "echo 'out of memory' >&2; kill -SEGV $$"
                                          << QStringList({"COM7 0 verified",
                                                          "COM7 1 not tried the line's worker was killed by SIGSEGV before "
                                                          "this module (it said: out of memory)"});
}

void ProductionRunTest::workersThatEndEarly()
{
    QFETCH(QByteArray, script);
    QFETCH(QStringList, rows);
    QTemporaryDir dir;
    WriteSampleImageFile(dir.filePath("fw.xml"), 10, 0x0200);
    const QString program = dir.filePath("worker.sh");
    if (!script.isEmpty()) {
        ReplaceFileContent(program, "#!/bin/sh\n" + script + '\n');
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner));
    }
    const TCliParse parsed = parse({"--port", "7", "--module", "0,1", "write-app", dir.filePath("fw.xml")});
    QVERIFY(parsed.Options);
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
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
    QTest::newRow("image forgotten") << "write-app" << 2 << 512 << true
                                     << "Verify error\nverify: the descriptor reads 0000 FFFF 0200 ECB2, written %written\n";
    QTest::newRow("image forgotten, --no-verify") << "write-app" << 2 << 512 << false << "";
    QTest::newRow("data stored") << "write-data" << -1 << 512 << true << "";
    QTest::newRow("data forgotten") << "write-data" << 3 << 512 << true << "verify: data byte 0 reads 00, written 05\n";
    QTest::newRow("second frame forgotten") << "write-data" << 4 << 512 << true << "verify: data byte 50 reads 32, written 2B\n";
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
    options.Ports = {1};
    TComPortProgrammator programmator(std::make_unique<TSimulatedPortDriver>(module));
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    TEditionLink link = CliEditionLink(options.Edition);
    link.ConnectPauseMs = 0;
    const int exitCode = RunCliSession(options, link, programmator, {outStream, errStream, false});

    QStringList written;
    for (quint16 word : headerWords(image.Header))
        written << HexDigits(word, 4);
    message.replace("%written", written.join(' '));
    QCOMPARE(exitCode, int(message.isEmpty() ? ExitSuccess : ExitDeviceFailed));
    QVERIFY2(err.endsWith(message), qPrintable(err));
    // The read-back comes after the command's own frames, before the Disconnect.
    const QByteArray codes = FrameCodes(module.Frames());
    const bool sent = command == "write-app" || segmentSize >= 60;
    const QByteArray readBack = !verify || !sent ? "" : command == "write-app" ? "P" : "D";
    QVERIFY2(codes.endsWith(readBack + "Q"), codes.constData());
    const int sizeQuery = command == "write-data" ? 1 : 0;
    QCOMPARE(codes.count('P') + codes.count('D'), sizeQuery + readBack.size());
}

void ProductionRunTest::fiveModulesOfOneLine()
{
    Floor floor;
    QVERIFY(floor.start(1));
    const QList<TApplicationImage> images = floor.writeFirmware(130);
    const TProgramRun run = floor.cli({"--port", "51", "--module", "all", "write-app", "firmware-{module}.xml"});
    QCOMPARE(run.ExitCode, 0);
    QCOMPARE(summaryRows(run.Out), QStringList({"COM51 0 verified", "COM51 1 verified", "COM51 2 verified",
                                                "COM51 3 verified", "COM51 4 verified"}));
    QVERIFY(run.Out.endsWith("5 targets: 5 verified.\n"));
    for (int module = 0; module < 5; ++module) {
        const TModuleMemory memory = floor.lines[0]->module.Memory(module);
        QCOMPARE(memory.Application, images[module].StoredBody);
        QCOMPARE(memory.Descriptor, headerWords(images[module].Header));
    }
    // In a log, each line of each target, prefixed with where it ran.
    QVERIFY2(run.Err.contains("COM51 module 3: Application firmware-3.xml written: every frame acknowledged, the descriptor read back.\n"), qPrintable(run.Err));
    QVERIFY(run.Err.contains("COM51 module 4: verified\n"));
}

void ProductionRunTest::threeLinesAtOnceWithTheirReport()
{
    Floor floor;
    QVERIFY(floor.start(3));
    floor.writeFirmware(100);
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    const TProgramRun run = floor.cli({"--port", "51,52,53", "--module", "all", "write-app", "firmware-{module}.xml",
                                      "--report", "run.json"});
    QCOMPARE(run.ExitCode, 0);
    const QStringList rows = summaryRows(run.Out);
    QCOMPARE(rows.size(), 15);
    QVERIFY(run.Out.endsWith("15 targets: 15 verified.\n"));
    for (const auto &line : floor.lines)
        for (int module = 0; module < 5; ++module)
            QCOMPARE(line->module.Memory(module).Application.size(), 100);

    const QJsonObject report = reportIn(floor.file("run.json"));
    QCOMPARE(report.value("tool").toString(), QStringLiteral("korvex-cli"));
    QVERIFY(!report.value("version").toString().isEmpty());
    QVERIFY(QDateTime::fromString(report.value("started").toString(), Qt::ISODateWithMs) >= before);
    QCOMPARE(report.value("command").toString(), QStringLiteral("write-app"));
    QStringList reported;
    for (const QJsonValue &target : report.value("targets").toArray()) {
        const QJsonObject row = target.toObject();
        reported << QStringLiteral("COM%1 %2 %3")
                        .arg(QString::number(row.value("port").toInt()), QString::number(row.value("module").toInt()),
                             row.value("result").toString());
        QCOMPARE(row.value("bytes").toInt(), 100);
        QCOMPARE(row.value("file").toString(), QStringLiteral("firmware-%1.xml").arg(row.value("module").toInt()));
    }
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
    QTest::newRow("write-app caught") << "write-app" << true << 16
                                      << "COM51 2 failed verify: the descriptor reads 0000 FFFF 0200 ECB2, written ";
    QTest::newRow("write-data caught") << "write-data" << true << 14 << "COM51 2 failed verify: data byte 0 reads 66, written 05";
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
    const TProgramRun run = floor.cli(arguments);
    QCOMPARE(run.ExitCode, verify ? 1 : 0);
    const QStringList rows = summaryRows(run.Out);
    QCOMPARE(rows.size(), 3);
    const QString good = verify ? QStringLiteral("verified") : QStringLiteral("written");
    QCOMPARE(rows.first(2), QStringList({"COM51 0 " + good, "COM51 1 " + good}));
    QVERIFY2(rows.last().startsWith(lastRow), qPrintable(rows.last()));
}

// Three lines at the pace of the wire; the middle one's simulator stops while the line is at
// its second module, once the descriptor's FlashInit (frame 9) has come. That line's current
// target is left incomplete with the port's reason, the rest of it fails to open, and the other
// lines finish.
void ProductionRunTest::lineStoppedMidRun()
{
    Floor floor;
    QVERIFY(floor.start(3, 19200));
    floor.writeFirmware(100);
    QProcess process;
    floor.launch(process, {"--port", "51,52,53", "--module", "all", "--report", "run.json", "write-app", "firmware-{module}.xml"});
    SimLine &stopped = *floor.lines[1];
    QTRY_VERIFY_WITH_TIMEOUT(stopped.module.FrameCount() >= 10, 20000);
    stopped.stop();
    const TProgramRun run = Floor::result(process);
    QCOMPARE(run.ExitCode, 1);
    const QStringList rows = summaryRows(run.Out);
    QCOMPARE(rows.size(), 15);
    for (int module = 0; module < 5; ++module) {
        QCOMPARE(rows[module], QStringLiteral("COM51 %1 verified").arg(module));
        QCOMPARE(rows[10 + module], QStringLiteral("COM53 %1 verified").arg(module));
    }
    QCOMPARE(rows[5], QStringLiteral("COM52 0 verified"));
    const QString cut = rows[6];
    QVERIFY2(cut.startsWith("COM52 1 incomplete write-app: ") && cut.contains("went away"), qPrintable(cut));
    for (int module = 2; module < 5; ++module)
        QVERIFY2(rows[5 + module].startsWith(QStringLiteral("COM52 %1 failed open: ").arg(module)), qPrintable(rows[5 + module]));
    // The report is written even when targets fail, with the same rows.
    const QJsonArray targets = reportIn(floor.file("run.json")).value("targets").toArray();
    QCOMPARE(targets.size(), 15);
    QCOMPARE(targets[6].toObject().value("step").toString(), cut.section(' ', 3, 3).chopped(1));
}

void ProductionRunTest::placeholdersNameEachTargetsFile()
{
    Floor floor;
    QVERIFY(floor.start(2));
    const TProgramRun run = floor.cli({"--port", "51,52", "--module", "1,3", "read-data", "seg-COM{port}-{module}.bin"});
    QCOMPARE(run.ExitCode, 0);
    QCOMPARE(summaryRows(run.Out), QStringList({"COM51 1 read", "COM51 3 read", "COM52 1 read", "COM52 3 read"}));
    for (int port : {51, 52})
        for (int module : {1, 3})
            QCOMPARE(ReadWholeFile(floor.file(QStringLiteral("seg-COM%1-%2.bin").arg(QString::number(port), QString::number(module)))),
                     TSimulatedModule::DefaultDataSegment(module, TSimulatedModule::DefaultDataSegmentSize));
    // --force keeps its meaning per file: one existing file stops the run before any port.
    const TProgramRun again = floor.cli({"--port", "51,52", "--module", "1,3", "read-data", "seg-COM{port}-{module}.bin"});
    QCOMPARE(again.ExitCode, 2);
    QVERIFY2(again.Err.contains("seg-COM51-1.bin") && again.Err.contains("--force"), qPrintable(again.Err));
    QCOMPARE(floor.lines[0]->module.FrameCount(), 8);   // C P D Q for each of the first run's modules
}

// "Modules 0-2 on COM51, module 4 on COM52" in one run, where module 1 fails once; then exactly
// that target again from the report, and nothing else. Frames per target (100-byte body, read
// back): C F W F W W P Q, so module 1's first body frame is frame 12 of its line.
void ProductionRunTest::mixedJobAndItsRetry()
{
    Floor floor;
    QVERIFY(floor.start(2));
    const QList<TApplicationImage> images = floor.writeFirmware(100);
    floor.lines[0]->module.SetFaults({.CorruptReplyTo = 12});
    const QStringList job{"write-app", "firmware-{module}.xml"};
    const TProgramRun run = floor.cli(QStringList{"--target", "51:0-2", "--target", "52:4", "--report", "run.json"} + job);
    QCOMPARE(run.ExitCode, 1);
    const QStringList rows = summaryRows(run.Out);
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows[0], QStringLiteral("COM51 0 verified"));
    QVERIFY2(rows[1].startsWith("COM51 1 incomplete write-app: the module answered body frame 1 of 2, but its reply "
                                "failed the CRC check"), qPrintable(rows[1]));
    QCOMPARE(rows.mid(2), QStringList({"COM51 2 verified", "COM52 4 verified"}));
    QCOMPARE(floor.lines[1]->module.Memory(4).Application, images[4].StoredBody);
    QVERIFY(floor.lines[1]->module.Memory(0).Application.isEmpty());
    QCOMPARE(reportIn(floor.file("run.json")).value("targets").toArray().at(1).toObject().value("bytes").toInt(), 0);

    // The report must belong to this command line, and its files must be what that run used.
    const TProgramRun otherCommand = floor.cli({"--retry-failed", "run.json", "read-data", "seg-{module}.bin"});
    QCOMPARE(otherCommand.ExitCode, 2);
    QVERIFY2(otherCommand.Err.contains("run.json reports write-app with --edition 2022, and this command line is "
                                       "read-data with --edition 2022"), qPrintable(otherCommand.Err));
    const QByteArray kept = ReadWholeFile(floor.file("firmware-1.xml"));
    WriteSampleImageFile(floor.file("firmware-1.xml"), 30, 0x0200);
    const TProgramRun changed = floor.cli(QStringList{"--retry-failed", "run.json"} + job);
    QCOMPARE(changed.ExitCode, 2);
    QVERIFY2(changed.Err.contains(floor.file("firmware-1.xml") + " has changed since run.json was written"), qPrintable(changed.Err));
    ReplaceFileContent(floor.file("firmware-1.xml"), kept);
    const TProgramRun overItself = floor.cli(QStringList{"--retry-failed", "run.json", "--report", "run.json"} + job);
    QCOMPARE(overItself.ExitCode, 2);
    QVERIFY2(overItself.Err.contains("--report run.json names run.json, the report --retry-failed reads"), qPrintable(overItself.Err));
    const TProgramRun unreadable = floor.cli(QStringList{"--retry-failed", "none.json"} + job);
    QCOMPARE(unreadable.ExitCode, 2);
    QVERIFY2(unreadable.Err.contains("--retry-failed: none.json: No such file"), qPrintable(unreadable.Err));
    ReplaceFileContent(floor.file("bad.json"), "{\"tool\": ");
    const TProgramRun notJson = floor.cli(QStringList{"--retry-failed", "bad.json"} + job);
    QCOMPARE(notJson.ExitCode, 2);
    QVERIFY2(notJson.Err.contains("bad.json is not a korvex-cli report: "), qPrintable(notJson.Err));

    const int framesBefore[] = {floor.lines[0]->module.FrameCount(), floor.lines[1]->module.FrameCount()};
    const TProgramRun retry = floor.cli(QStringList{"--retry-failed", "run.json", "--report", "run2.json"} + job);
    QCOMPARE(retry.ExitCode, 0);
    QCOMPARE(summaryRows(retry.Out), QStringList({"COM51 1 verified"}));
    QCOMPARE(floor.lines[0]->module.FrameCount() - framesBefore[0], 8);
    QCOMPARE(floor.lines[1]->module.FrameCount(), framesBefore[1]);
    QCOMPARE(floor.lines[0]->module.Memory(1).Application, images[1].StoredBody);
    const TProgramRun nothingLeft = floor.cli(QStringList{"--retry-failed", "run2.json"} + job);
    QCOMPARE(nothingLeft.ExitCode, 0);
    QVERIFY2(nothingLeft.Err.contains("Every target of run2.json succeeded; there is nothing to run again."),
             qPrintable(nothingLeft.Err));
}

// Sixteen bytes 00..0F at address 0, by hand: one data record and the end.
const QByteArray SixteenByteHex = ":10000000000102030405060708090A0B0C0D0E0F78\n:00000001FF\n";

// A firmware write whose one target failed once (its body frame, frame 4: C F W F, then the
// body), retried from its report: with the same image it runs, told by the report alone or with
// an option spelled otherwise; a firmware option of another value makes another image of the
// same file, and is refused before any frame.
void ProductionRunTest::retryComparesTheImage_data()
{
    QTest::addColumn<QStringList>("retry");   // after --retry-failed run.json
    QTest::addColumn<QString>("refusal");     // empty: the retry runs and verifies
    const QStringList job{"write-app", "fw.hex"};
    QTest::newRow("the report alone") << QStringList() << QString();
    QTest::newRow("word 2 in hex") << QStringList({"--word2", "0x200"}) + job << QString();
    QTest::newRow("another word 2") << QStringList({"--word2", "1024"}) + job
                                    << "run.json ran with --word2 512, and this command line gives --word2 1024: the same "
                                       "file would make another image";
    QTest::newRow("no word 2") << job << "run.json ran with --word2 512, and this command line gives no --word2";
    QTest::newRow("a base") << QStringList({"--word2", "512", "--base", "0x0"}) + job
                            << "run.json ran with no --base, and this command line gives --base 0x0";
    QTest::newRow("another fill") << QStringList({"--word2", "512", "--fill", "0"}) + job
                                  << "run.json ran with no --fill, and this command line gives --fill 0";
    QTest::newRow("a format") << QStringList({"--word2", "512", "--format", "bin"}) + job
                              << "run.json ran with no --format, and this command line gives --format bin";
    QTest::newRow("a range") << QStringList({"--word2", "512", "--range", "0-7"}) + job
                             << "run.json ran with no --range, and this command line gives --range 0-7";
    QTest::newRow("alone beside a range") << QStringList({"--range", "0-7"})
                                          << "--retry-failed without a command runs the failed targets as the "
                                             "report's run did, with its --range too";
    QTest::newRow("alone beside an option") << QStringList({"--word2", "512"})
                                            << "--retry-failed without a command runs the failed targets as the report's "
                                               "run did, with its --word2 too";
}

void ProductionRunTest::retryComparesTheImage()
{
    QFETCH(QStringList, retry);
    QFETCH(QString, refusal);
    Floor floor;
    QVERIFY(floor.start(1));
    ReplaceFileContent(floor.file("fw.hex"), SixteenByteHex);
    floor.lines[0]->module.SetFaults({.CorruptReplyTo = 4});
    const TProgramRun run = floor.cli({"--port", "51", "--word2", "512", "--report", "run.json", "write-app", "fw.hex"});
    QCOMPARE(run.ExitCode, 1);
    QCOMPARE(reportIn(floor.file("run.json")).value("firmware").toObject().value("word2").toString(), QStringLiteral("512"));
    floor.lines[0]->module.SetFaults({});
    const int frames = floor.lines[0]->module.FrameCount();

    const TProgramRun again = floor.cli(QStringList{"--retry-failed", "run.json"} + retry);
    if (refusal.isEmpty()) {
        QCOMPARE(again.ExitCode, 0);
        QCOMPARE(summaryRows(again.Out), QStringList({"COM51 0 verified"}));
        QVERIFY2(again.Out.endsWith("1 target: 1 verified.\n"), qPrintable(again.Out));
        QCOMPARE(floor.lines[0]->module.Memory(0).Application.size(), 16);
        return;
    }
    QCOMPARE(again.ExitCode, 2);
    QVERIFY2(again.Err.contains(refusal), qPrintable(again.Err));
    QCOMPARE(floor.lines[0]->module.FrameCount(), frames);
}

// A run that kept only some addresses fails once; its report alone runs it again with the same
// --range: the module gets those 8 bytes, not the file's 16.
void ProductionRunTest::retryAloneKeepsTheRunsSelection()
{
    Floor floor;
    QVERIFY(floor.start(1));
    ReplaceFileContent(floor.file("fw.hex"), SixteenByteHex);
    floor.lines[0]->module.SetFaults({.CorruptReplyTo = 4});
    const TProgramRun run = floor.cli({"--port", "51", "--word2", "512", "--range", "0-7", "--report", "run.json",
                                       "write-app", "fw.hex"});
    QCOMPARE(run.ExitCode, 1);
    floor.lines[0]->module.SetFaults({});
    const TProgramRun again = floor.cli({"--retry-failed", "run.json"});
    QVERIFY2(again.ExitCode == 0, qPrintable(again.Err));
    QCOMPARE(floor.lines[0]->module.Memory(0).Application.size(), 8);
}

// A report written by hand whose one target failed, each row with one of the fields a retry
// needs taken out or spoilt: it is refused as malformed before any worker starts (the program
// named for them does not exist). The sound report gets as far as starting one.
void ProductionRunTest::malformedRetryReports_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QJsonValue>("value");   // undefined: the field is taken out
    QTest::addColumn<QString>("message");
    QTest::newRow("sound") << "" << QJsonValue() << "the line's worker could not be started";
    QTest::newRow("no sha256") << "sha256" << QJsonValue(QJsonValue::Undefined) << "no well-formed \"sha256\"";
    QTest::newRow("empty sha256") << "sha256" << QJsonValue("") << "no well-formed \"sha256\"";
    QTest::newRow("sha256 a number") << "sha256" << QJsonValue(7) << "no well-formed \"sha256\"";
    QTest::newRow("no module") << "module" << QJsonValue(QJsonValue::Undefined) << "no well-formed \"module\"";
    QTest::newRow("module a text") << "module" << QJsonValue("1") << "no well-formed \"module\"";
    QTest::newRow("module 1.5") << "module" << QJsonValue(1.5) << "no well-formed \"module\"";
    QTest::newRow("no port") << "port" << QJsonValue(QJsonValue::Undefined) << "no well-formed \"port\"";
    QTest::newRow("port 256") << "port" << QJsonValue(256) << "no well-formed \"port\"";
}

void ProductionRunTest::malformedRetryReports()
{
    QFETCH(QString, field);
    QFETCH(QJsonValue, value);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    const TApplicationImage image = WriteSampleImageFile("fw.xml", 10, 0x0200);
    QJsonObject target{{"port", 7}, {"module", 1}, {"file", "fw.xml"}, {"path", dir.filePath("fw.xml")},
                       {"sha256", sha256Of("fw.xml")}, {"exit", 1},
                       {"application", QJsonObject{{"descriptor", DescriptorOfImage(ImageBytes(image.Header)).WordsText()}}}};
    if (value.isUndefined())
        target.remove(field);
    else if (!field.isEmpty())
        target.insert(field, value);
    const QJsonObject report{{"tool", "korvex-cli"}, {"command", "write-app"}, {"edition", "2022"},
                             {"targets", QJsonArray{target}}};
    ReplaceFileContent("run.json", QJsonDocument(report).toJson());
    const TCliParse parsed = parse({"--retry-failed", "run.json", "write-app", "fw.xml"});
    QVERIFY(parsed.Options);
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    const int status = RunProductionRun(*parsed.Options, dir.filePath("no-such-program"), {outStream, errStream, false});
    QDir::setCurrent(QDir::tempPath());
    QCOMPARE(status, field.isEmpty() ? int(ExitDeviceFailed) : int(ExitLocalProblem));
    QVERIFY2((out + err).contains(message), qPrintable(out + err));
    if (!field.isEmpty())
        QVERIFY2(err.contains("run.json is malformed: its target 1 did not succeed"), qPrintable(err));
}

// A report or JUnit file that could not be written at the end is found out before the first
// frame: a pipe nobody reads from, and the very device of a port of the run.
void ProductionRunTest::destinationsAreHeldBeforeAnyPort_data()
{
    QTest::addColumn<QString>("option");        // empty: read-data's own file
    QTest::addColumn<QString>("destination");   // "fifo", or "device": the line's terminal
    QTest::addColumn<QString>("modules");
    QTest::addColumn<QString>("message");
    QTest::newRow("report into a pipe") << "--report" << "fifo" << "0,1" << "--report: out: nothing is reading from this pipe";
    QTest::newRow("JUnit into a pipe") << "--junit" << "fifo" << "0,1" << "--junit: out: nothing is reading from this pipe";
    QTest::newRow("report down the line") << "--report" << "device" << "0,1"
                                          << ", the device of COM51 in this run; give the report a file of its own.";
    QTest::newRow("JUnit down the line") << "--junit" << "device" << "0,1"
                                         << ", the device of COM51 in this run; give the junit a file of its own.";
    QTest::newRow("one target's segment down the line")
        << "" << "device" << "0" << ", the device of COM51 in this run; read-data writes into a file, never down a line.";
}

void ProductionRunTest::destinationsAreHeldBeforeAnyPort()
{
    QFETCH(QString, option);
    QFETCH(QString, destination);
    QFETCH(QString, modules);
    QFETCH(QString, message);
    Floor floor;
    QVERIFY(floor.start(1));
    floor.writeFirmware(100);
    QString name = floor.lines[0]->server.DevicePath();
    if (destination == "fifo") {
        name = QStringLiteral("out");
        QCOMPARE(::mkfifo(QFile::encodeName(floor.file(name)).constData(), 0600), 0);
    }
    const QStringList command = option.isEmpty() ? QStringList{"--force", "read-data", name}
                                                 : QStringList{option, name, "write-app", "firmware-{module}.xml"};
    const TProgramRun run = floor.cli(QStringList{"--port", "51", "--module", modules} + command);
    QCOMPARE(run.ExitCode, 2);
    QVERIFY2(run.Err.contains(message), qPrintable(run.Err));
    QCOMPARE(floor.lines[0]->module.FrameCount(), 0);
}

// A line worker writes each file as its parent read it and does not read it again: here the
// parent gives firmware-0.xml the content of firmware-1.xml (seg-0.bin that of seg-1.bin), which
// is what module 0 gets.
void ProductionRunTest::workerWritesTheFileAsItsParentReadIt_data()
{
    QTest::addColumn<bool>("data");   // write-data; else write-app
    QTest::newRow("application") << false;
    QTest::newRow("data segment") << true;
}

void ProductionRunTest::workerWritesTheFileAsItsParentReadIt()
{
    QFETCH(bool, data);
    Floor floor;
    QVERIFY(floor.start(1));
    const QList<TApplicationImage> images = floor.writeFirmware(100);
    ReplaceFileContent(floor.file("seg-0.bin"), "given");
    ReplaceFileContent(floor.file("seg-1.bin"), "read by the parent");
    const QString named = data ? "seg-0.bin" : "firmware-0.xml";
    const TCliOptions options{.Command = data ? TCliCommand::WriteData : TCliCommand::WriteApplication, .FileName = named};
    const TPreparedInput read = PrepareTargetInput(options, floor.file(data ? "seg-1.bin" : "firmware-1.xml"));
    QProcess worker;
    floor.launch(worker, LineWorkerArguments(options, {51, {0}}));
    QVERIFY(worker.waitForStarted());
    worker.write(EncodeLineInput(named, read));
    worker.closeWriteChannel();
    const TProgramRun run = Floor::result(worker);
    QCOMPARE(run.ExitCode, 0);
    const TModuleMemory &memory = floor.lines[0]->module.Memory(0);
    if (data)
        QCOMPARE(memory.DataSegment.left(18), QByteArray("read by the parent"));
    else
        QCOMPARE(memory.Application, images[1].StoredBody);
    QVERIFY2(run.Out.contains(read.Facts.Sha256), qPrintable(run.Out));
}

// Whatever command line a line worker is given, it never starts workers of its own: its parent
// marks its environment, and a run of many targets under that mark is refused at once.
void ProductionRunTest::aWorkerStartsNoRunOfItsOwn()
{
    QTemporaryDir dir;
    const TCliParse parsed = parse({"--port", "7,8", "info"});
    QVERIFY(parsed.Options);
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    qputenv("KORVEX_LINE_WORKER", "1");
    const int status = RunProductionRun(*parsed.Options, dir.filePath("no-such-program"), {outStream, errStream, false});
    qunsetenv("KORVEX_LINE_WORKER");
    QCOMPARE(status, int(ExitLocalProblem));
    QVERIFY2(err.contains("a line worker runs its own line only, and starts no run of its own"), qPrintable(err));
    QVERIFY(out.isEmpty());
}

// --attempts 3 on one module: a fault that happens once is outlived, a module that forgets
// what it is sent fails every attempt, and a line that vanishes is not tried further once its
// port will not open. Frames: C F W F, then the body from frame 4.
void ProductionRunTest::attemptsStartAgainFromTheTop_data()
{
    QTest::addColumn<TFaultPlan>("faults");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("attempts");   // each attempt's result
    QTest::addColumn<QString>("row");
    QTest::addColumn<int>("errorsTold");   // "Write error" and "Verify error" lines in the log
    QTest::newRow("fails once") << TFaultPlan{.CorruptReplyTo = 4} << 0 << "incomplete, verified"
                                << "COM51 0 verified after 2 attempts" << 1;
    QTest::newRow("forgets") << TFaultPlan{.ForgetWritesFrom = 0} << 1 << "failed, failed, failed"
                             << "COM51 0 failed verify: the descriptor reads 0000 FFFF 0200 ECB2, written " << 3;
    QTest::newRow("vanishes") << TFaultPlan{.GoneFrom = 5} << 1 << "incomplete, failed"
                              << "COM51 0 failed open: COM51 " << 1;
}

void ProductionRunTest::attemptsStartAgainFromTheTop()
{
    QFETCH(TFaultPlan, faults);
    QFETCH(int, exitCode);
    QFETCH(QString, attempts);
    QFETCH(QString, row);
    QFETCH(int, errorsTold);
    Floor floor;
    QVERIFY(floor.start(1));
    const QList<TApplicationImage> images = floor.writeFirmware(100);
    floor.lines[0]->module.SetFaults(faults);
    const TProgramRun run = floor.cli({"--port", "51", "--attempts", "3", "--report", "run.json", "write-app", "firmware-0.xml"});
    QCOMPARE(run.ExitCode, exitCode);
    const QStringList rows = summaryRows(run.Out);
    QCOMPARE(rows.size(), 1);
    QVERIFY2(rows[0].startsWith(row), qPrintable(rows[0]));
    QCOMPARE(attemptResults(reportIn(floor.file("run.json"))), QStringList{attempts});
    // The log tells each attempt once, as it happened: the first one's failure before the second starts.
    static const QRegularExpression error(QStringLiteral("COM51 module 0: (Write|Verify) error\n"));
    int told = 0;
    for (QRegularExpressionMatchIterator match = error.globalMatch(run.Err); match.hasNext(); match.next())
        ++told;
    QCOMPARE(told, errorsTold);
    const qsizetype second = run.Err.indexOf("COM51 module 0: attempt 2\n");
    QVERIFY2(second > 0 && run.Err.indexOf(error) < second, qPrintable(run.Err));
    if (exitCode == 0)
        QCOMPARE(floor.lines[0]->module.Memory(0).Application, images[0].StoredBody);
}

// Three lines at the wire's pace, two at a time; the signal comes while the first lines are in
// their second module's body (frames C F W F, then the 300-byte body in 6 frames, P, Q: frame 17
// of the line is module 1's second body frame). Each of those modules stops before its next
// frame and is left incomplete, no module starts after it, the third line is not started at
// all, the record is written and the run exits as the shell expects, with no worker left
// behind. A second signal ends the workers at once, each handing its terminal back first: here
// the first comes while COM51's module keeps silent at frame 17, so that its worker is still
// waiting when the second comes.
void ProductionRunTest::signalsEndTheRunWithItsRecord_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("twice");
    QTest::addColumn<QString>("stopped");   // how the row of module 1 on COM51 begins
    QTest::newRow("Ctrl+C") << int(SIGINT) << "SIGINT" << false << "COM51 1 interrupted write-app: stopped before body frame ";
    QTest::newRow("kill") << int(SIGTERM) << "SIGTERM" << false << "COM51 1 interrupted write-app: stopped before body frame ";
    QTest::newRow("terminal closed") << int(SIGHUP) << "SIGHUP" << false
                                     << "COM51 1 interrupted write-app: stopped before body frame ";
    QTest::newRow("Ctrl+C twice") << int(SIGINT) << "SIGINT" << true
                                  << "COM51 1 interrupted line: the line's worker was ended at once by a second SIGINT "
                                     "during this module (left incomplete)";
}

void ProductionRunTest::signalsEndTheRunWithItsRecord()
{
    QFETCH(int, signalNumber);
    QFETCH(QString, name);
    QFETCH(bool, twice);
    QFETCH(QString, stopped);
    Floor floor;
    QVERIFY(floor.start(3, 19200));
    floor.writeFirmware(300);
    const QString firstLine = floor.lines[0]->server.DevicePath();   // open to another user's try
    QVERIFY(QFile::setPermissions(firstLine, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                 | QFileDevice::ReadOther | QFileDevice::WriteOther));
    if (twice)
        floor.lines[0]->module.SetFaults({.SilentFrom = 17});
    QProcess process;
    floor.launch(process, {"--port", "51,52,53", "--module", "all", "--jobs", "2", "--report", "run.json", "--junit",
                           "run.xml", "write-app", "firmware-{module}.xml"});
    QTRY_VERIFY_WITH_TIMEOUT(floor.lines[0]->module.FrameCount() >= (twice ? 18 : 17), 30000);
    const auto cli = pid_t(process.processId());
    QVERIFY(cli > 0);
    QCOMPARE(::kill(cli, signalNumber), 0);
    if (twice) {
        QTest::qWait(300);   // the first is passed on; the worker waits out the silence
        QCOMPARE(::kill(cli, signalNumber), 0);
    }
    const TProgramRun run = Floor::result(process);
    QCOMPARE(run.ExitCode, 128 + signalNumber);
    QVERIFY2(run.Err.contains(QStringLiteral("korvex-cli: %1: no further module starts").arg(name)), qPrintable(run.Err));
    const QStringList rows = summaryRows(run.Out);
    QCOMPARE(rows.size(), 15);
    QCOMPARE(rows[0], QStringLiteral("COM51 0 verified"));
    QVERIFY2(rows[1].startsWith(stopped), qPrintable(rows[1]));
    for (int module = 2; module < 5; ++module)
        QCOMPARE(rows[module], QStringLiteral("COM51 %1 not tried interrupted (%2)").arg(QString::number(module), name));
    for (int module = 0; module < 5; ++module)
        QCOMPARE(rows[10 + module], QStringLiteral("COM53 %1 not tried interrupted (%2)").arg(QString::number(module), name));
    QVERIFY(floor.lines[2]->module.FrameCount() == 0);
    const QJsonObject report = reportIn(floor.file("run.json"));
    QCOMPARE(report.value("interrupted").toString(), name);
    QCOMPARE(report.value("targets").toArray().size(), 15);
    const QJsonObject module1 = report.value("targets").toArray().at(1).toObject();
    QCOMPARE(module1.value("result").toString(), QStringLiteral("interrupted"));
    QVERIFY(module1.value("incomplete").toBool());
    if (!twice) {
        QCOMPARE(module1.value("exit").toInt(), 128 + signalNumber);
        QVERIFY(module1.value("bytes").toInt() >= 50);
        QCOMPARE(floor.lines[0]->module.Frames().back().Code, quint8('Q'));   // the session ended properly
    }
    QVERIFY(ReadWholeFile(floor.file("run.xml")).contains(QStringLiteral("value=\"%1\"").arg(name).toUtf8()));
    QTRY_COMPARE_WITH_TIMEOUT(processesOf(floor.home.path()), QStringList(), 5000);
    // Ended at once or not, no worker leaves its terminal in exclusive mode for the next user.
    QString why;
    QVERIFY2(OtherUserOpens(firstLine, &why), qPrintable(why));
}

// What a factory keeps: where, by whom, when and how the run was made, and for each target the
// file exactly as read. With --report - the JSON is all that reaches standard output.
void ProductionRunTest::reportForTheRecords()
{
    Floor floor;
    QVERIFY(floor.start(1));
    const QList<TApplicationImage> images = floor.writeFirmware(100);
    const QStringList arguments{"--port", "51", "--module", "0,1", "--report", "-", "--junit", "run.xml",
                                "write-app", "firmware-{module}.xml"};
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const TProgramRun run = floor.cli(arguments);
    QCOMPARE(run.ExitCode, 0);
    QJsonParseError error{};
    const QJsonObject report = QJsonDocument::fromJson(run.Out.toUtf8(), &error).object();
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(run.Out));
    QCOMPARE(summaryRows(run.Err), QStringList({"COM51 0 verified", "COM51 1 verified"}));
    QVERIFY(!report.value("host").toString().isEmpty());
    QCOMPARE(report.value("user").toString(), CurrentUserName());
    static const QRegularExpression withOffset(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}(Z|[+-]\\d\\d:\\d\\d)$"));
    const QString started = report.value("started").toString();
    const QString ended = report.value("ended").toString();
    QVERIFY2(withOffset.match(started).hasMatch() && withOffset.match(ended).hasMatch(), qPrintable(started + " " + ended));
    QVERIFY(QDateTime::fromString(started, Qt::ISODateWithMs) >= before);
    QVERIFY(QDateTime::fromString(ended, Qt::ISODateWithMs) >= QDateTime::fromString(started, Qt::ISODateWithMs));
    QCOMPARE(report.value("commandLine").toArray().toVariantList().mid(1), QVariantList(arguments.begin(), arguments.end()));
    const QJsonArray targets = report.value("targets").toArray();
    QCOMPARE(targets.size(), 2);
    for (int module = 0; module < 2; ++module) {
        const QJsonObject target = targets[module].toObject();
        const QString path = floor.file(QStringLiteral("firmware-%1.xml").arg(module));
        QCOMPARE(target.value("path").toString(), path);
        QCOMPARE(target.value("sha256").toString(), sha256Of(path));
        const std::array<quint16, 4> words = headerWords(images[module].Header);
        const QJsonObject application = target.value("application").toObject();
        QCOMPARE(application.value("length").toInt(), int(words[0]));
        QCOMPARE(application.value("crc").toString(), HexDigits(words[1], 4));
        QCOMPARE(application.value("word2").toInt(), 0x0200);
        QCOMPARE(target.value("bytes").toInt(), 100);
        QVERIFY(target.value("verified").toBool());
        QVERIFY(!target.value("incomplete").toBool());
        QCOMPARE(target.value("attempts").toArray().size(), 1);
    }
    QVERIFY(ReadWholeFile(floor.file("run.xml")).contains("tests=\"2\" failures=\"0\" errors=\"0\""));

    // Two reports on standard output would be one stream of both: refused before any port.
    const int frames = floor.lines[0]->module.FrameCount();
    const TProgramRun both = floor.cli({"--port", "51", "--module", "0,1", "--report", "-", "--junit", "/dev/stdout",
                                       "write-app", "firmware-{module}.xml"});
    QCOMPARE(both.ExitCode, 2);
    QVERIFY2(both.Err.contains("--junit /dev/stdout names - (--report)"), qPrintable(both.Err));
    QCOMPARE(floor.lines[0]->module.FrameCount(), frames);
}

// With --jobs 1 the second line starts only when the first has ended: in the log every line of
// COM51 comes before the first of COM52.
void ProductionRunTest::jobsLetLinesWaitTheirTurn()
{
    Floor floor;
    QVERIFY(floor.start(2));
    floor.writeFirmware(100);
    const TProgramRun run = floor.cli({"--port", "51,52", "--module", "0,1", "--jobs", "1", "write-app", "firmware-{module}.xml"});
    QCOMPARE(run.ExitCode, 0);
    const qsizetype lastOfFirst = run.Err.lastIndexOf("COM51 module");
    const qsizetype firstOfSecond = run.Err.indexOf("COM52 module");
    QVERIFY2(lastOfFirst >= 0 && firstOfSecond > lastOfFirst, qPrintable(run.Err));
}

// A line whose first two modules hold their images already: --skip-same leaves them as they are,
// and the summary and the report say "already there".
void ProductionRunTest::alreadyThereIsLeftAsItIs()
{
    Floor floor;
    QVERIFY(floor.start(1));
    floor.writeFirmware(100);
    QCOMPARE(floor.cli({"--port", "51", "--module", "0,1", "write-app", "firmware-{module}.xml"}).ExitCode, 0);
    const int frames = floor.lines[0]->module.FrameCount();
    const TProgramRun run = floor.cli({"--port", "51", "--module", "0-2", "--skip-same", "--report", "run.json",
                                      "write-app", "firmware-{module}.xml"});
    QCOMPARE(run.ExitCode, 0);
    QCOMPARE(summaryRows(run.Out), QStringList({"COM51 0 already there holds an application of 100 bytes, CRC 00F7",
                                                "COM51 1 already there holds an application of 100 bytes, CRC 8991",
                                                "COM51 2 verified"}));
    QVERIFY(run.Out.endsWith("3 targets: 1 verified, 2 already there.\n"));
    QCOMPARE(floor.lines[0]->module.FrameCount() - frames, 3 + 3 + 9);   // C P Q twice, then C P F W F W W P Q
    const QJsonArray targets = reportIn(floor.file("run.json")).value("targets").toArray();
    QCOMPARE(targets[0].toObject().value("result").toString(), QStringLiteral("already there"));
    QCOMPARE(targets[0].toObject().value("bytes").toInt(), 0);
}

// Every module of a line answered info: the log names each target once, and a retry of that
// report finds nothing that failed.
void ProductionRunTest::infoOverALineIsToldOnceAndNeedsNoRetry()
{
    Floor floor;
    QVERIFY(floor.start(1));
    const QStringList job{"--port", "51", "--module", "0,1", "info"};
    const TProgramRun run = floor.cli(job + QStringList{"--report", "run.json"});
    QCOMPARE(run.ExitCode, 0);
    const QString log = run.Out + run.Err;
    QVERIFY2(log.contains("COM51 module 1: the bootloader answered \"KVX-SIM\"; the module holds "), qPrintable(log));
    QVERIFY2(!log.contains("COM51 module 1: COM51 module 1"), qPrintable(log));
    const int frames = floor.lines[0]->module.FrameCount();
    const TProgramRun retry = floor.cli(QStringList{"--retry-failed", "run.json"} + job.mid(4));
    QCOMPARE(retry.ExitCode, 0);
    QVERIFY2(retry.Err.contains("Every target of run.json succeeded; there is nothing to run again."), qPrintable(retry.Err));
    QCOMPARE(floor.lines[0]->module.FrameCount(), frames);
}

QTEST_GUILESS_MAIN(ProductionRunTest)
#include "tst_ProductionRun.moc"
