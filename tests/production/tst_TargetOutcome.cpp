// What a target came to, as a value, and everything made from it: the one-target run's
// sentences, the summary's row, the report's object, the line worker's event to its parent
// (which must come back whole) and the JUnit file, checked against the elements and attributes
// the Apache Ant JUnit schema requires.

#include "platform/network/NetworkAddress.h"
#include "production/JUnitReport.h"
#include "production/LineEvent.h"
#include "production/OutcomeSentences.h"
#include "production/RunSummary.h"
#include "production/TargetOutcome.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTest>
#include <QXmlStreamReader>

#include <csignal>

namespace {

// Stage and Failure keep their defaults here, and the rows built on such an attempt expect "-" for
// the step in the report.
TAttemptOutcome succeeded(qint64 bytes, bool readBack, qint64 milliseconds)
{
    return {.Class = TExitClass::Success, .BytesAcknowledged = bytes, .ReadBack = readBack, .Milliseconds = milliseconds};
}

// The frame numbers stay 0 for a failure that belongs to no numbered frame, such as a port that
// does not open. The body rows pass 28 and 60.
TDeviceFailure deviceFailure(TFailureStep step, TFailureCause cause, const QString &text, int frame = 0, int frames = 0)
{
    TDeviceFailure failure;
    failure.Step = step;
    failure.Cause = cause;
    failure.Frame = frame;
    failure.Frames = frames;
    failure.Text = text;
    return failure;
}

// Each target made here is on port 7, which the expected texts show as COM7. An empty list of
// attempts makes a target that was not tried; the caller then fills in NotTriedBecause.
TTargetOutcome outcomeOf(TRunCommand command, int module, const QString &file, QList<TAttemptOutcome> attempts)
{
    // The path gets a folder the file name lacks, so the later check of the report's "path" cannot
    // pass by the bare file name.
    TTargetOutcome outcome{.Command = command, .Target = {7, module, file}, .Attempts = attempts};
    outcome.Input.Path = QStringLiteral("/bench/") + file;
    return outcome;
}

// Goes into the failures of two rows and into one row's expected texts, so that input and
// expectation cannot drift apart. Its frame numbers must agree with the 28 and 60 given beside it.
const QString BodySilence = QStringLiteral("no reply from the module within 1 s to body frame 28 of 60; check the "
                                           "module's power and the cable, then run the command again");

// Those of the `required` attributes that the element at hand lacks, by name.
QString missingAttributes(const QXmlStreamReader &xml, const QStringList &required)
{
    // Tells presence only: an attribute that is there but empty does not count as missing. An
    // empty result means that nothing is lacking, which is what the callers test.
    QStringList missing;
    for (const QString &name : required)
        if (!xml.attributes().hasAttribute(name))
            missing << name;
    return missing.join(QLatin1Char(' '));
}

// Tallies of the elements met while reading, kept apart from the numbers the suite declares so
// that the two can be compared at the end. The numbers say little unless Problem is empty.
struct TJUnitCounts {
    int Suites = 0, Cases = 0, Failures = 0, Errors = 0;
    QString Problem;   // the first breach of the schema's rules found
};

// Walks the document as the Ant schema lays it out: testsuites, then testsuite elements, each
// with properties first, its test cases, then system-out and system-err.
TJUnitCounts checkJUnit(const QByteArray &document)
{
    TJUnitCounts counts;
    QXmlStreamReader xml(document);
    // Whole seconds and nothing after them: 2024-05-06T07:08:09 matches, while the same time with
    // a fraction or a trailing Z does not.
    static const QRegularExpression timestamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$"));
    // "0" and "1.5" match; "1,5", ".5", "-1" and "1e-05" do not, so a time written with a locale's
    // comma or in exponent form is caught.
    static const QRegularExpression decimal(QStringLiteral("^\\d+(\\.\\d+)?$"));
    // Keeps the first breach, since later ones are often only its consequences.
    const auto fail = [&counts](const QString &problem) {
        if (counts.Problem.isEmpty())
            counts.Problem = problem;
    };
    // Begins with "testsuite" itself, then takes its children in document order, repeats included.
    // It gives both the order checked at the end and the element a failure is taken to belong to.
    QStringList suiteChildren;
    int declaredTests = 0, declaredFailures = 0, declaredErrors = 0;
    // An error in the XML also ends this loop, as atEnd() turns true on it; hasError() below then
    // tells it from a complete document.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString name = xml.name().toString();
        // This is the suite child opened last. End tags are skipped, so nothing is ever taken off
        // the list.
        const QString parent = suiteChildren.isEmpty() ? QString() : suiteChildren.last();
        if (name == "testsuites") {
            if (xml.lineNumber() > 2 || counts.Suites > 0)
                fail("testsuites is not the root");
        } else if (name == "testsuite") {
            ++counts.Suites;
            if (const QString missing = missingAttributes(xml, {"name", "tests", "failures", "errors", "time", "timestamp",
                                                                "hostname", "id", "package"}); !missing.isEmpty())
                fail("testsuite lacks " + missing);
            // A missing attribute reads as empty text and fails here too, but the report stays
            // with "testsuite lacks", which came first.
            if (!timestamp.match(xml.attributes().value("timestamp").toString()).hasMatch())
                fail("the timestamp is not the schema's pattern");
            if (!decimal.match(xml.attributes().value("time").toString()).hasMatch())
                fail("the suite's time is not a decimal");
            // These hold the numbers of the suite met last, while the tallies run over the whole
            // document, so the comparison at the end is meant for a document with one suite.
            declaredTests = xml.attributes().value("tests").toInt();
            declaredFailures = xml.attributes().value("failures").toInt();
            declaredErrors = xml.attributes().value("errors").toInt();
            // The order is judged for one suite, so each new suite starts the list afresh.
            suiteChildren.clear();
            suiteChildren << "testsuite";
        } else if (name == "properties" || name == "testcase" || name == "system-out" || name == "system-err") {
            suiteChildren << name;
            if (name == "testcase") {
                ++counts.Cases;
                if (const QString missing = missingAttributes(xml, {"name", "classname", "time"}); !missing.isEmpty())
                    fail("testcase lacks " + missing);
                if (!decimal.match(xml.attributes().value("time").toString()).hasMatch())
                    fail("a test case's time is not a decimal");
            }
        } else if (name == "property") {
            if (const QString missing = missingAttributes(xml, {"name", "value"}); !missing.isEmpty())
                fail("property lacks " + missing);
        } else if (name == "failure" || name == "error") {
            (name == "failure" ? counts.Failures : counts.Errors) += 1;
            // The verdict has to come after a test case was opened and before another kind of
            // suite child, such as system-out, begins.
            if (parent != "testcase")
                fail(name + " outside a test case");
            // Only the type is demanded. The message is looked at by the test of a whole run, not
            // here.
            if (const QString missing = missingAttributes(xml, {"type"}); !missing.isEmpty())
                fail(name + " lacks its type");
        } else {
            // The names accepted are just those handled above, so even an element other JUnit
            // dialects allow, such as "skipped", is a breach.
            fail("an element the schema does not know: " + name);
        }
    }
    // A document that breaks off early is reported here as well, because the reader treats a
    // premature end as an error.
    if (xml.hasError())
        fail("not well-formed: " + xml.errorString());
    // Keeps the first of each name: a suite with three cases gives testsuite, properties,
    // testcase, system-out, system-err. The second form accepted below is a suite without any
    // case.
    QStringList order = suiteChildren;
    order.removeDuplicates();
    if (order != QStringList({"testsuite", "properties", "testcase", "system-out", "system-err"})
        && order != QStringList({"testsuite", "properties", "system-out", "system-err"}))
        fail("the suite's children are out of the schema's order: " + order.join(' '));
    // Catches a writer that counts differently from what it writes, for instance three cases under
    // tests="2".
    if (declaredTests != counts.Cases || declaredFailures != counts.Failures || declaredErrors != counts.Errors)
        fail("the suite's counts are not its test cases'");
    return counts;
}

} // namespace

// Lets QtTest carry the value in a data column and QFETCH take it out again. The macro has to
// stand at global scope, outside the unnamed namespace above.
Q_DECLARE_METATYPE(TTargetOutcome)

class TargetOutcomeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest pairs the two by name: the one ending in _data fills the table, then the other runs
    // once for each row. The test of the schema has no table and runs once.
    void eachMadeFromTheValue_data();
    void eachMadeFromTheValue();
    void junitKeepsToTheSchema();
};

// One row holds an outcome and all the texts expected from it. The values of a row must follow the
// order and the types of the columns.
void TargetOutcomeTest::eachMadeFromTheValue_data()
{
    QTest::addColumn<TTargetOutcome>("outcome");
    QTest::addColumn<QString>("sentences");   // of the last attempt, as a one-target run prints them
    QTest::addColumn<QString>("row");         // the summary's row
    QTest::addColumn<QString>("json");        // result, exit, step, bytes, verified, incomplete, attempts
    QTest::addColumn<QString>("junit");       // the test case's verdict: passed, failure or error

    using enum TRunCommand;
    // The plainest success: 1500 ms show as 1.5 s, exit is 0, and "verified" stands both as the
    // result and as true in the report because the data was read back.
    QTest::newRow("verified") << outcomeOf(WriteApplication, 0, "fw.xml", {succeeded(1000, true, 1500)})
                              << "Application fw.xml written: every frame acknowledged, the descriptor read back.\n"
                              << "COM7   0       verified        1000   1.5 s"
                              << "verified 0 - 1000 true false 1" << "passed";
    // A name holding %2 would be filled in by a later arg() if the sentence were built by chained
    // calls, so the name has to come out as it went in. A read is never "verified", only "read".
    QTest::newRow("read, a % in the name") << outcomeOf(ReadData, 1, "seg%2.bin", {succeeded(512, false, 200)})
                                           << "Data segment read into seg%2.bin (512 bytes).\n"
                                           << "COM7   1       read             512   0.2 s"
                                           << "read 0 - 512 false false 1" << "passed";
    // Without a read-back the result is "written" and the report's verified is false, yet the case
    // still passes. The name now holds both %1 and %2.
    QTest::newRow("written unverified") << outcomeOf(WriteData, 1, "in%1%2.bin", {succeeded(60, false, 300)})
                                        << "Data segment written from in%1%2.bin.\n"
                                        << "COM7   1       written           60   0.3 s"
                                        << "written 0 - 60 false false 1" << "passed";
    const QString connectSilence = "no reply from the module within 1 s to the Connect frame";
    // A module that does not answer gives exit 1. The sentences open with the stage's own title,
    // "Connect error", and the step's name is put before the text by the code under test.
    QTest::newRow("connect silent")
        << outcomeOf(WriteApplication, 3, "fw.xml",
                     {{.Class = TExitClass::ModuleFailed, .Stage = TTargetStage::Connect,
                       .Failure = deviceFailure(TFailureStep::ConnectFrame, TFailureCause::NoReply, connectSilence),
                       .Milliseconds = 1000}})
        << "Connect error\nconnect: " + connectSilence + "\n"
        << "COM7   3       failed             0   1.0 s  connect: " + connectSilence
        << "failed 1 connect 0 false false 1" << "failure";
    // The figures fit 50 bytes a frame: silence at frame 28 leaves 27 acknowledged, and 27 × 50 =
    // 1350. An incomplete write adds a sentence naming the module and port to write again, and its
    // result is "incomplete" rather than "failed".
    QTest::newRow("incomplete at body frame 28 of 60")
        << outcomeOf(WriteApplication, 2, "fw.xml",
                     {{.Class = TExitClass::ModuleFailed, .Stage = TTargetStage::Command,
                       .Failure = deviceFailure(TFailureStep::BodyFrame, TFailureCause::NoReply, BodySilence, 28, 60),
                       .BytesAcknowledged = 1350, .Incomplete = true, .Milliseconds = 2000}})
        << "Write error\nwrite-app: " + BodySilence + "\nThe application of module 2 on COM7 is incomplete and must be written again.\n"
        << "COM7   2       incomplete      1350   2.0 s  write-app: " + BodySilence
        << "incomplete 1 write-app 1350 false true 1" << "failure";
    // The port's name is part of this text already, so the row shows it twice: once in its column
    // and once in the reason.
    const QString busy = "COM7 (/dev/ttyUSB6) is busy: another program holds it";
    // A problem on this computer gives exit 2, where a module's failure gives 1. No time was set,
    // so the row shows 0.0 s.
    QTest::newRow("port refused")
        << outcomeOf(WriteData, 0, "in.bin",
                     {{.Class = TExitClass::LocalProblem, .Stage = TTargetStage::Open,
                       .Failure = deviceFailure(TFailureStep::OpenPort, TFailureCause::PortBusy, busy)}})
        << "Cannot open COM7\nopen: " + busy + "\n"
        << "COM7   0       failed             0   0.0 s  open: " + busy
        << "failed 2 open 0 false false 1" << "failure";
    // A network line is named by its address, and the report's "port" holds that address.
    const QString refused = "tcp://bench:4001 cannot be opened: nothing listens there";
    TTargetOutcome network = outcomeOf(WriteData, 0, "in.bin",
                                       {{.Class = TExitClass::LocalProblem, .Stage = TTargetStage::Open,
                                         .Failure = deviceFailure(TFailureStep::OpenPort, TFailureCause::PortMissing, refused)}});
    // Replaces the port number 7 set by outcomeOf. The address is longer than the port column, so
    // the row's later columns shift right after a single space instead of the address being cut.
    network.Target.Port = TNetworkAddress{TNetworkProtocol::RawTcp, "bench", 4001};
    QTest::newRow("network line refused")
        << network << "Cannot open tcp://bench:4001\nopen: " + refused + "\n"
        << "tcp://bench:4001 0       failed             0   0.0 s  open: " + refused
        << "failed 2 open 0 false false 1" << "failure";
    // The write itself went through, so its sentence comes first and the verify error after it,
    // and the 60 bytes still count. The reason is given as Problem here, not as a device failure.
    QTest::newRow("read back wrong")
        << outcomeOf(WriteData, 0, "in.bin",
                     {{.Class = TExitClass::ModuleFailed, .Stage = TTargetStage::Verify,
                       .Problem = "data byte 0 reads 00, written 05", .BytesAcknowledged = 60}})
        << "Data segment written from in.bin.\nVerify error\nverify: data byte 0 reads 00, written 05\n"
        << "COM7   0       failed            60   0.0 s  verify: data byte 0 reads 00, written 05"
        << "failed 1 verify 60 false false 1" << "failure";
    // Exit 130 is 128 plus SIGINT's number 2. The outcome is also incomplete, but "interrupted"
    // wins as the result and the row adds "(left incomplete)". JUnit gets an error, not a failure,
    // since the module was not found at fault.
    QTest::newRow("interrupted in the body")
        << outcomeOf(WriteApplication, 0, "fw.xml",
                     {{.Class = TExitClass::Interrupted, .Stage = TTargetStage::Command,
                       .Problem = "stopped before body frame 13 of 60", .BytesAcknowledged = 600, .Incomplete = true,
                       .Signal = SIGINT}})
        << "Interrupted\nwrite-app: stopped before body frame 13 of 60\n"
           "The application of module 0 on COM7 is incomplete and must be written again.\n"
        << "COM7   0       interrupted      600   0.0 s  write-app: stopped before body frame 13 of 60 (left incomplete)"
        << "interrupted 130 write-app 600 false true 1" << "error";
    // With no attempt there is no exit code, so the report holds null rather than 0, which would
    // read as success. The sentences column is left empty because the test does not look at it for
    // such a target.
    TTargetOutcome notTried = outcomeOf(WriteApplication, 4, "fw.xml", {});
    notTried.NotTriedBecause = "interrupted (SIGTERM)";
    QTest::newRow("not tried") << notTried << ""
                               << "COM7   4       not tried          0   0.0 s  interrupted (SIGTERM)"
                               << "not tried null - 0 false false 0" << "error";
    const QString crashed = "the line's worker was killed by SIGSEGV during this module (it said: out of memory)";
    // The sentence is the problem alone, without a title or step before it, while the summary's
    // row does put "line: " in front.
    QTest::newRow("worker crashed")
        << outcomeOf(WriteApplication, 1, "fw.xml",
                     {{.Class = TExitClass::LocalProblem, .Stage = TTargetStage::Line, .Problem = crashed}})
        << crashed + "\n"
        << "COM7   1       failed             0   0.0 s  line: " + crashed
        << "failed 2 line 0 false false 1" << "failure";
    // The last attempt decides: the result, the sentences and the 3000 bytes are its own, not 1350
    // + 3000. The time is that of both, 2000 + 2500 ms = 4.5 s, and the earlier failure leaves the
    // JUnit case passed.
    QTest::newRow("second attempt")
        << outcomeOf(WriteApplication, 0, "fw.xml",
                     {{.Class = TExitClass::ModuleFailed, .Stage = TTargetStage::Command,
                       .Failure = deviceFailure(TFailureStep::BodyFrame, TFailureCause::NoReply, BodySilence, 28, 60),
                       .BytesAcknowledged = 1350, .Incomplete = true, .Milliseconds = 2000},
                      succeeded(3000, true, 2500)})
        << "Application fw.xml written: every frame acknowledged, the descriptor read back.\n"
        << "COM7   0       verified        3000   4.5 s  after 2 attempts"
        << "verified 0 - 3000 true false 2" << "passed";
}

void TargetOutcomeTest::eachMadeFromTheValue()
{
    QFETCH(TTargetOutcome, outcome);
    QFETCH(QString, sentences);
    QFETCH(QString, row);
    QFETCH(QString, json);
    QFETCH(QString, junit);

    // A target that was not tried has no last attempt to ask for, so its sentences are passed
    // over.
    if (outcome.Tried()) {
        // Both parts are compared as one text, in the order done, then failed. Which part a
        // sentence belongs to is not checked.
        const TAttemptSentences told = AttemptSentences(outcome, outcome.Last());
        QCOMPARE(told.Done + told.Failed, sentences);
    }
    const QStringList table = SummaryTable({outcome}).split('\n');
    QCOMPARE(table.at(1), row);
    QVERIFY2(table.at(2).startsWith(QStringLiteral("1 target: 1 %1.").arg(outcome.Result())), qPrintable(table.at(2)));

    const QJsonObject object = outcome.ToJson();
    // Null is spelled out so that it differs from a key that is absent, which would come out as
    // empty text.
    const auto shown = [](const QJsonValue &value) {
        return value.isNull() ? QStringLiteral("null") : value.isBool() ? QString(value.toBool() ? "true" : "false")
                                                                         : value.toVariant().toString();
    };
    const QString step = object.value("step").toString();
    // One line of seven fields in the order the json column names them, so "failed 2 open 0 false
    // false 1" reads: result, exit, step, bytes, verified, incomplete, number of attempts.
    QCOMPARE(QStringList({object.value("result").toString(), shown(object.value("exit")), step.isEmpty() ? "-" : step,
                          shown(object.value("bytes")), shown(object.value("verified")), shown(object.value("incomplete")),
                          QString::number(object.value("attempts").toArray().size())})
                 .join(' '),
             json);
    QCOMPARE(object.value("path").toString(), outcome.Input.Path);
    // What a line worker sends its parent comes back as the same value.
    const TLineEvent sent{.Kind = TLineEvent::TKind::Done, .Module = outcome.Target.Module, .Outcome = outcome};
    // The command is handed to Decode beside the encoded event, so both ends of the line have to
    // work with the same one.
    const TLineEvent received = TLineEvent::Decode(sent.Encode(), outcome.Command);
    QCOMPARE(received.Kind, TLineEvent::TKind::Done);
    QCOMPARE(received.Outcome.ToJson(), object);
    // Held is compared separately instead of relying on the report to show it. Tried() comes first
    // so that Last() is not called on an empty list.
    QCOMPARE(received.Outcome.Tried() && received.Outcome.Last().Held, outcome.Tried() && outcome.Last().Held);

    const TRunRecord run{"bench-3", "ann", QDateTime::currentDateTime(), QDateTime::currentDateTime(), {"korvex-cli"}, 0};
    // The plan carries only the command, and the run's signal is 0 in every row, even the
    // interrupted one, so the verdict has to come from the outcome itself.
    const TJUnitCounts counts = checkJUnit(JUnitXml(TRunPlan{.Command = outcome.Command}, run, {outcome}));
    QVERIFY2(counts.Problem.isEmpty(), qPrintable(counts.Problem));
    // There is one case in the file, so whichever tally is above zero is its verdict, and none
    // means passed.
    QCOMPARE(counts.Failures > 0 ? "failure" : counts.Errors > 0 ? "error" : "passed", junit);
}

// A whole run in one file, interrupted: the counts add up, every element the schema requires is
// there in its order, and the record names the signal.
void TargetOutcomeTest::junitKeepsToTheSchema()
{
    QList<TTargetOutcome> outcomes;
    // The name holds the characters XML reserves. Written without escaping, they would make the
    // reader stop with an error, which checkJUnit reports.
    outcomes << outcomeOf(TRunCommand::WriteApplication, 0, "fw<1>&\"2\".xml", {succeeded(10, true, 10)});
    outcomes << outcomeOf(TRunCommand::WriteApplication, 1, "fw.xml",
                          {{.Class = TExitClass::ModuleFailed, .Stage = TTargetStage::Verify, .Problem = "differs"}});
    TTargetOutcome notTried = outcomeOf(TRunCommand::WriteApplication, 2, "fw.xml", {});
    notTried.NotTriedBecause = "interrupted (SIGINT)";
    outcomes << notTried;
    // The host is left empty and one argument holds a space; both are looked for in the document
    // below.
    const TRunRecord run{"", "ann", QDateTime::currentDateTime(), QDateTime::currentDateTime(),
                         {"korvex-cli", "--port", "7", "write-app", "my firmware.xml"}, SIGINT};
    const QByteArray document = JUnitXml(TRunPlan{}, run, outcomes);
    const TJUnitCounts counts = checkJUnit(document);
    // The whole document goes into the message, since a breach is hard to place without it.
    QVERIFY2(counts.Problem.isEmpty(), qPrintable(counts.Problem + "\n" + document));
    QCOMPARE(counts.Suites, 1);
    // Three outcomes give three cases: one failed, one not tried and counted as an error, and the
    // one left over passed.
    QCOMPARE(counts.Cases, 3);
    QCOMPARE(counts.Failures, 1);
    QCOMPARE(counts.Errors, 1);
    QVERIFY(document.contains("hostname=\"localhost\""));   // the schema wants a host, even an unknown one
    // This and the next two look for exact bytes, so the order of the attributes and the spacing
    // count as well as the values.
    QVERIFY(document.contains("<property name=\"interrupted\" value=\"SIGINT\"/>"));
    // Only the argument with a space is quoted, so that the command can be read back as it was
    // typed.
    QVERIFY(document.contains("value=\"korvex-cli --port 7 write-app 'my firmware.xml'\""));
    QVERIFY(document.contains("<error type=\"not tried\" message=\"interrupted (SIGINT)\">"));
}

// Runs on a core application, so no display is needed.
QTEST_GUILESS_MAIN(TargetOutcomeTest)
#include "tst_TargetOutcome.moc"
