// korvex-cli's front end in-process: the lines and modules its options name, and all a line
// worker is handed of them; the run --retry-failed alone takes up from its report; a production
// run's lines as the console draws them.

#include "platform/files/FileIo.h"
#include "production/LineEvent.h"
#include "production/TargetOutcome.h"
#include "tools/korvex-cli/CliOptions.h"
#include "tools/korvex-cli/LineDisplay.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// Builds the argument list as a program receives it, with the program's name first, and hands it
// to ParseCliArguments without starting a process. Both tests of options begin here: a list that
// parses yields options, which are then turned into the lines to run, a line worker's plan or the
// plan of a retried run, while a refused one leaves the options empty and carries its message in
// Output. The display test shares nothing with them and feeds its calls straight to a TLineDisplay
// that writes into a string.
TCliParse parse(QStringList arguments)
{
    arguments.prepend("korvex-cli");
    return ParseCliArguments(arguments);
}

} // namespace

class CliFrontTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void targetLists_data();
    void targetLists();
    void retryAloneTakesUpTheRecordedRun_data();
    void retryAloneTakesUpTheRecordedRun();
    void terminalShowsALinePerLine();
};

// A report written by hand, its run changed field by field: the run it records is planned as if
// it had been typed, or refused with the report's name and why.
void CliFrontTest::retryAloneTakesUpTheRecordedRun_data()
{
    // The value "-" is special: the test then writes no report file at all.
    QTest::addColumn<QString>("field");   // of the report, set to `value`; empty: the report as it is
    // A QJsonValue, so that a row can put a string, a number or a whole object in the field's
    // place.
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("problem");   // empty: planned
    QTest::newRow("as recorded") << "" << QJsonValue() << "";
    QTest::newRow("unknown command") << "command" << QJsonValue("erase")
                                     << "run.json records a run that cannot be taken up: Unknown command 'erase'.";
    // A recorded number meets the same limits as a typed one, so the reason given is the one
    // --attempts itself would give.
    QTest::newRow("no attempt") << "attempts" << QJsonValue(0)
                                << "run.json records a run that cannot be taken up: --attempts takes a number from 1 to 100.";
    // The row's object replaces the whole "firmware" object, and its word2 is the number 512 where
    // the report holds the text "512".
    QTest::newRow("firmware not as recorded") << "firmware" << QJsonValue(QJsonObject{{"word2", 512}})
                                              << "run.json is malformed: its \"firmware\" options are not as korvex-cli "
                                                 "records them.";
    // Only the start of the message is given, as the test compares no more than that; what follows
    // depends on the file that could not be read.
    QTest::newRow("no report") << "-" << QJsonValue() << "--retry-failed: ";
}

void CliFrontTest::retryAloneTakesUpTheRecordedRun()
{
    QFETCH(QString, field);
    QFETCH(QJsonValue, value);
    QFETCH(QString, problem);
    QTemporaryDir dir;
    // Attempts 3 and verify off differ from what a run has when it is told nothing (1 and on, as
    // the rows of targetLists show), so a plan that ignored the report would fail the comparisons
    // below.
    QJsonObject report{{"tool", "korvex-cli"}, {"command", "write-app"}, {"file", "fw.hex"}, {"edition", "2013"},
                       {"attempts", 3}, {"verify", false}, {"skipSame", true},
                       {"firmware", QJsonObject{{"word2", "512"}, {"range", QJsonArray{"0-7"}}}}, {"targets", QJsonArray{}}};
    if (!field.isEmpty())
        report.insert(field, value);
    const QString name = dir.filePath("run.json");
    // With "-" the name goes to --retry-failed while nothing exists under it.
    if (field != "-")
        ReplaceFileContent(name, QJsonDocument(report).toJson());
    // Neither a command nor a firmware file is typed: both have to come from the report.
    const TCliParse parsed = parse({"--retry-failed", name, "--jobs", "2"});
    // This must hold in the refused rows too, even without a report file: parsing takes the name
    // alone, and what is wrong with the report comes out only in PlanOf.
    QVERIFY2(parsed.Options, qPrintable(parsed.Output));
    const TCliPlan planned = PlanOf(*parsed.Options);
    if (!problem.isEmpty()) {
        QVERIFY(!planned.Plan);
        // The message names the report by its path in the temporary folder, which changes from run
        // to run, so the path is cut down to run.json before comparing. The replacement works on a
        // copy, as planned is const.
        QVERIFY2(QString(planned.Problem).replace(name, "run.json").startsWith(problem), qPrintable(planned.Problem));
        return;
    }
    // A failed QVERIFY2 returns from the test, so the plan is not dereferenced below when there is
    // none.
    QVERIFY2(planned.Plan, qPrintable(planned.Problem));
    const TRunPlan &plan = *planned.Plan;
    QCOMPARE(plan.Command, TRunCommand::WriteApplication);
    QCOMPARE(plan.FileName, QStringLiteral("fw.hex"));
    QCOMPARE(plan.Edition, TRunEdition::Korvex2013);
    QCOMPARE(plan.Attempts, 3);
    QVERIFY(!plan.Verify);
    QVERIFY(plan.SkipSame);
    // Recorded as the text "512", planned as a number.
    QCOMPARE(plan.Word2, std::optional<quint16>(512));
    QCOMPARE(plan.FirmwareTexts.Ranges, QStringList{"0-7"});
    QCOMPARE(plan.Jobs, 2);   // what the command line gives itself stays
    QCOMPARE(plan.Arguments, parsed.Options->Run.Arguments);   // the records show what was typed
    QVERIFY(plan.Retry);
    // The plan carries the report whole, equal to the object written above after its way through
    // the file.
    QCOMPARE(plan.Retry->Report, report);
}

// Each case's lines as "7:0,2 8:4", modules in order; the stored port (no --port) as "stored:0,1".
void CliFrontTest::targetLists_data()
{
    // What is typed before "write-app fw.xml", which the test appends to each row.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("lines");   // empty: refused
    // In the refused rows this column and the next are only filled in, as the test returns before
    // it looks at them.
    QTest::addColumn<bool>("verify");
    QTest::addColumn<int>("attempts");
    QTest::newRow("one target") << QStringList({"--port", "7", "--module", "2"}) << "7:2" << true << 1;
    QTest::newRow("one target, told not to") << QStringList({"--port", "7", "--no-verify"}) << "7:0" << false << 1;
    QTest::newRow("one target, asked") << QStringList({"--port", "7", "--verify"}) << "7:0" << true << 1;
    QTest::newRow("module list") << QStringList({"--port", "7", "--module", "0,2,4"}) << "7:0,2,4" << true << 1;
    QTest::newRow("range") << QStringList({"--port", "7", "--module", "1-4"}) << "7:1,2,3,4" << true << 1;
    QTest::newRow("all") << QStringList({"--port", "7", "--module", "all"}) << "7:0,1,2,3,4" << true << 1;
    // Modules keep the order in which they are first named: 3 comes first, then 1-3 adds 1 and 2,
    // and its 3 is dropped as a repeat.
    QTest::newRow("mixed, each once") << QStringList({"--port", "7", "--module", "3,1-3"}) << "7:3,1,2" << true << 1;
    // A port may be given as a number, as COMn or in the device namespace (\\.\COM9 once C++ has
    // read the escapes). The second 7 names a line already listed and adds nothing.
    QTest::newRow("port list") << QStringList({"--port", "7,COM8,\\\\.\\COM9,7"}) << "7:0 8:0 9:0" << true << 1;
    QTest::newRow("no verify") << QStringList({"--port", "7,8", "--no-verify"}) << "7:0 8:0" << false << 1;
    QTest::newRow("report alone") << QStringList({"--port", "7", "--report", "r.json"}) << "7:0" << true << 1;
    QTest::newRow("stored port, all modules") << QStringList({"--module", "all"}) << "stored:0,1,2,3,4" << true << 1;
    QTest::newRow("a line each") << QStringList({"--target", "7:0-2", "--target", "COM8:4"}) << "7:0,1,2 8:4" << true << 1;
    // Two targets on one port become one line, since a port cannot be run as two lines at once: 2
    // from the first, then 0 from the second, whose 2 is a repeat.
    QTest::newRow("one line twice") << QStringList({"--target", "7:2", "--target", "7:0,2"}) << "7:2,0" << true << 1;
    QTest::newRow("device namespace") << QStringList({"--target", "\\\\.\\COM9:all"}) << "9:0,1,2,3,4" << true << 1;
    QTest::newRow("attempts") << QStringList({"--port", "7", "--attempts", "3"}) << "7:0" << true << 3;
    QTest::newRow("jobs") << QStringList({"--port", "7,8", "--jobs", "1"}) << "7:0 8:0" << true << 1;
    // These switches change neither lines nor verify nor attempts; their effect is checked where
    // the worker's plan is compared with the options.
    QTest::newRow("checks") << QStringList({"--port", "7", "--require-signed", "--skip-same", "--trace", "--force", "--edition", "2013"})
                            << "7:0" << true << 1;
    // --remove-section is given twice and both names must reach the worker, which the comparison
    // of FirmwareTexts shows.
    QTest::newRow("firmware options") << QStringList({"--port", "7", "--word2", "512", "--remove-section", ".eeprom",
                                                      "--remove-section", ".fuse", "--range", "0-0x7FFF"})
                                      << "7:0" << true << 1;
    // From here on the rows are refused.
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
    // Together with the next row this tests both ends of the range 1 to 100 from outside.
    QTest::newRow("no attempt") << QStringList({"--attempts", "0"}) << "" << true << 1;
    QTest::newRow("101 attempts") << QStringList({"--attempts", "101"}) << "" << true << 1;
    QTest::newRow("no jobs") << QStringList({"--jobs", "0"}) << "" << true << 1;
    QTest::newRow("retry beside --port") << QStringList({"--retry-failed", "r.json", "--port", "7"}) << "" << true << 1;
    QTest::newRow("report without a name") << QStringList({"--report", ""}) << "" << true << 1;
}

void CliFrontTest::targetLists()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, lines);
    QFETCH(bool, verify);
    QFETCH(int, attempts);
    const TCliParse parsed = parse(arguments << "write-app" << "fw.xml");
    if (lines.isEmpty()) {
        QVERIFY(!parsed.Options);
        // A refusal has to be marked as an error and point the user to --help.
        QVERIFY2(parsed.IsError && parsed.Output.contains("--help"), qPrintable(parsed.Output));
        return;
    }
    QVERIFY2(parsed.Options, qPrintable(parsed.Output));
    // A copy, because a port may be put into it below.
    TCliOptions options = *parsed.Options;
    // Neither --port nor --target was given, so the run would use the stored port.
    const bool stored = options.Ports.isEmpty() && options.Run.Lines.isEmpty();
    if (stored)
        options.Ports = {1};
    QStringList shown;
    for (const TLineModules &line : options.TargetLines()) {
        QStringList modules;
        for (int module : line.Modules)
            modules << QString::number(module);
        // The COM number is read only for ports the row named; the port put in above is shown as
        // "stored", so its number never appears in the result.
        shown << QStringLiteral("%1:%2").arg(stored ? QStringLiteral("stored") : QString::number(*line.Port.ComNumber()), modules.join(','));
    }
    QCOMPARE(shown.join(' '), lines);
    QCOMPARE(options.Run.Verify, verify);
    QCOMPARE(options.Run.Attempts, attempts);
    // A line worker is told all it needs to run its line as this run would.
    const TLineModules line = options.TargetLines().last();
    // The last line is sent through the encoding and back. For "7:0,1,2 8:4" that is 8:4, and the
    // worker must then know of that line alone.
    const std::optional<TRunPlan> worker = DecodeLinePlan(EncodeLinePlan(options.Plan(), line));
    QVERIFY(worker);
    QCOMPARE(worker->Lines, QList<TLineModules>{line});
    QCOMPARE(worker->Verify, verify);
    QCOMPARE(worker->Attempts, attempts);
    QCOMPARE(worker->FileName, QStringLiteral("fw.xml"));
    QCOMPARE(worker->Command, TRunCommand::WriteApplication);
    // Comparing the options as arguments covers sections, ranges and the rest in one go.
    QCOMPARE(worker->FirmwareTexts.Arguments(), options.Run.FirmwareTexts.Arguments());
    QCOMPARE(worker->Word2, options.Run.Word2);
    QCOMPARE(worker->Edition, options.Run.Edition);
    QCOMPARE(worker->RequireSigned, options.Run.RequireSigned);
    QCOMPARE(worker->SkipSame, options.Run.SkipSame);
    QCOMPARE(worker->Trace, options.Run.Trace);
    QCOMPARE(worker->Force, options.Run.Force);
}

// On a terminal every line keeps one row, redrawn in place: the lines already drawn are
// overwritten by moving the cursor up over them.
void CliFrontTest::terminalShowsALinePerLine()
{
    QString shown;
    QTextStream err(&shown);
    const QList<int> all{0, 1, 2, 3, 4};
    TLineDisplay display(err, true);
    // Three lines mean three rows, which is why each redraw below moves the cursor up by three.
    display.RunStarting({{7, all}, {8, all}, {9, {0}}}, TRunCommand::WriteApplication);
    display.Started(7, 0, 1);
    TTargetOutcome failed{.Command = TRunCommand::WriteApplication, .Target = {7, 0, "fw.xml"}};
    // One attempt that failed, with no later one that succeeded, makes the module count as failed.
    failed.Attempts << TAttemptOutcome{.Class = TExitClass::ModuleFailed, .Stage = TTargetStage::Verify, .Problem = "differs"};
    display.Finished(failed);
    display.Started(7, 1, 2);
    display.Started(8, 3, 1);
    display.Progress(8, 40);
    display.Said(8, 3, "> 00 43");   // a traced frame: only in a log
    TTargetOutcome interrupted{.Command = TRunCommand::WriteApplication, .Target = {9, 0, "fw.xml"}};
    interrupted.Attempts << TAttemptOutcome{.Class = TExitClass::Interrupted, .Incomplete = true, .Signal = SIGINT};
    display.Started(9, 0, 1);
    display.Finished(interrupted);   // neither done nor failed
    display.RunEnded();
    // ESC [3A moves the cursor up three rows and comes before each redraw, so splitting at it
    // gives one entry per draw, the first included.
    const QStringList draws = shown.split("\x1b[3A");
    // One draw each for the four Started, the two Finished and the one Progress call. RunStarting,
    // Said and RunEnded add none.
    QCOMPARE(draws.size(), 7);
    // Each row begins with a carriage return and ESC [2K, which clears it, so a shorter text
    // leaves no rest of a longer one. A failed module counts among the done ones (1/5), an
    // interrupted one does not (0/1). At 40% the bar of 20 places has 8 filled.
    QCOMPARE(draws.last(), QStringLiteral("\r\x1b[2KCOM7  1/5 done, 1 failed  module 1 write-app (attempt 2)\n"
                                          "\r\x1b[2KCOM8  0/5 done  module 3 write-app [########            ]  40%\n"
                                          "\r\x1b[2KCOM9  0/1 done, 1 interrupted  module 0 interrupted\n"));
    // The second draw, made by the first Finished, still shows module 0; the next Started puts
    // module 1 in its place.
    QVERIFY(draws[1].contains("COM7  1/5 done, 1 failed  module 0 failed\n"));
    QVERIFY(!shown.contains("00 43"));
}

// Runs without a GUI application, so no display is needed. The .moc include has to follow because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(CliFrontTest)
#include "tst_CliFront.moc"
