// The record this computer keeps of a write that did not finish, end to end: the real
// korvex-cli writes to the simulated module behind a pseudo-terminal (COM42), is stopped half-way
// by a signal, a silent module or kill -9, and from then on info, --skip-same and a production
// run's report treat the module as incomplete, until a whole write or forget clears the record.

#include "platform/serial/ComPortClaim.h"
#include "platform/files/FileIo.h"
#include "platform/network/NetworkAddress.h"
#include "simulator/PtyModuleServer.h"
#include "simulator/SimulatedModule.h"
#include "storage/WriteJournal.h"
#include "tests/support/DamagedRecords.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/JournalRecords.h"
#include "tests/support/ProgramRun.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <csignal>

namespace {

constexpr int Patience = 30000;   // ms a busy machine may need

// korvex-cli against the simulated module at COM42, with settings and state folders of its own.
struct Bench {
    TSimulatedModule module;
    TPtyModuleServer server{module};
    TComPortClaim claim;
    QTemporaryDir home;

    QString file(const QString &name) const { return home.filePath(name); }
    TWriteJournal journal() const { return TWriteJournal(file("state/korvex")); }
    std::optional<TUnfinishedWrite> record(const QString &line, int module) const
    {
        return RecordOfModule(journal(), line, module);
    }

    bool start()
    {
        qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
        return server.Start() && claim.Claim(42, server.DevicePath());
    }

    void launch(QProcess &process, const QStringList &arguments) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", home.path());
        environment.insert("XDG_STATE_HOME", file("state"));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(home.path());
        process.start(QStringLiteral(KORVEX_CLI_PATH), arguments);
    }

    TProgramRun cli(const QStringList &arguments) const
    {
        QProcess process;
        launch(process, arguments);
        return FinishedRun(process);
    }
};

QStringList onModule1(QStringList arguments)
{
    return QStringList{"--port", "42", "--module", "1"} + arguments;
}

} // namespace

Q_DECLARE_METATYPE(TDamagedRecord)

class WriteJournalTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void unfinishedWriteStandsUntilAWholeWrite_data();
    void unfinishedWriteStandsUntilAWholeWrite();
    void productionReportsSayIncomplete();
    void forgetClearsTheRecord();
    void forgetSaysWhyALineCouldNotBeResolved();
    void writeStoppedBeforeItChangedAnythingLeavesNoRecord();
    void noWriteWithoutARecord();
    void aLineNamedAnotherWayIsOneLine_data();
    void aLineNamedAnotherWayIsOneLine();
    void aRecordUnderAnOldNameIsFoundUnderAnother();
    void damagedRecordIsNotTrusted_data();
    void damagedRecordIsNotTrusted();
    void recordThatCannotBeKeptUpIsTold_data();
    void recordThatCannotBeKeptUpIsTold();
};

void WriteJournalTest::unfinishedWriteStandsUntilAWholeWrite_data()
{
    QTest::addColumn<QString>("stop");
    QTest::addColumn<int>("exitCode");   // of the stopped write; -1: killed
    QTest::newRow("SIGINT") << "SIGINT" << 130;
    QTest::newRow("silent frame") << "silent" << 1;
    QTest::newRow("kill -9") << "SIGKILL" << -1;
}

// The header goes out before the body, so a module cut off half-way reads back a descriptor
// that promises the whole image: without the record, info would call the image what it holds.
void WriteJournalTest::unfinishedWriteStandsUntilAWholeWrite()
{
    QFETCH(QString, stop);
    QFETCH(int, exitCode);
    Bench bench;
    bench.server.LineSpeed = 19200;   // about 30 ms a body frame: time to stop it half-way
    QVERIFY2(bench.start(), qPrintable(bench.server.ErrorString()));
    WriteSampleImageFile(bench.file("app.xml"), 3000, 0x0200);   // 60 body frames
    if (stop == "silent")
        bench.module.SetFaults({.SilentFrom = 20});   // C F W F, then body frame 17
    QProcess process;
    bench.launch(process, onModule1({"write-app", "app.xml"}));
    if (stop != "silent") {
        QTRY_VERIFY_WITH_TIMEOUT(bench.module.FrameCount() >= 20, Patience);
        QCOMPARE(::kill(pid_t(process.processId()), stop == "SIGINT" ? SIGINT : SIGKILL), 0);
    }
    const TProgramRun stopped = FinishedRun(process);
    QCOMPARE(stopped.ExitCode, exitCode);
    const std::optional<TUnfinishedWrite> record = bench.record("COM42", 1);
    QVERIFY(record);
    QCOMPARE(record->FileName, QStringLiteral("app.xml"));
    QCOMPARE(record->Descriptor.size(), 4);
    QVERIFY2(record->Percent().value_or(0) > 0 && record->Percent().value_or(100) < 100, qPrintable(record->Summary()));
    if (stop == "silent")
        QCOMPARE(record->Frame, 17);
    QVERIFY(!bench.record("COM42", 0));

    bench.module.SetFaults({});
    const TProgramRun info = bench.cli(onModule1({"info", "app.xml"}));
    QCOMPARE(info.ExitCode, 3);
    const QRegularExpression told("^COM42 module 1: the bootloader answered \"KVX-SIM\"; the module holds an application "
                                  "of 3,000 bytes, CRC [0-9A-F]{4}, for a data segment of 512 bytes \\(word 2\\), and its "
                                  "descriptor's own CRC holds.\nIts last write from this computer did not finish "
                                  "\\(app.xml, \\d+ %, \\d\\d:\\d\\d\\); write it again.\n$");
    QVERIFY2(told.match(info.Out).hasMatch(), qPrintable(info.Out));
    QVERIFY(!info.Out.contains("is what it holds"));

    bench.server.LineSpeed = 0;
    const TProgramRun again = bench.cli(onModule1({"--skip-same", "write-app", "app.xml"}));
    QCOMPARE(again.ExitCode, 0);
    QCOMPARE(again.Out, QStringLiteral("app.xml: not signed (there is no app.xml.minisig)\n"
                                       "Application app.xml written: every frame acknowledged, the descriptor read back.\n"));
    QCOMPARE(bench.module.Memory(1).Application.size(), 3000);
    QVERIFY(!bench.record("COM42", 1));
    const TProgramRun whole = bench.cli(onModule1({"info", "app.xml"}));
    QCOMPARE(whole.ExitCode, 0);
    QVERIFY2(whole.Out.endsWith("app.xml is what it holds: the same length, CRC-16 and word 2.\n"), qPrintable(whole.Out));
}

// A production run names the module incomplete in its row and in both reports, also for info.
void WriteJournalTest::productionReportsSayIncomplete()
{
    Bench bench;
    QVERIFY2(bench.start(), qPrintable(bench.server.ErrorString()));
    WriteSampleImageFile(bench.file("app.xml"), 300, 0x0200);
    bench.module.SetFaults({.SilentFrom = 6});   // C F W F, body frames 1 and 2, then silence
    QCOMPARE(bench.cli(onModule1({"write-app", "app.xml"})).ExitCode, 1);
    bench.module.SetFaults({});
    QCOMPARE(bench.cli({"--port", "42", "--module", "0", "write-app", "app.xml"}).ExitCode, 0);

    const TProgramRun run = bench.cli({"--port", "42", "--module", "0,1", "--report", "run.json", "--junit",
                                       "run.xml", "info", "app.xml"});
    QCOMPARE(run.ExitCode, 1);
    QVERIFY2(run.Out.contains(QRegularExpression("COM42 +1 +incomplete")), qPrintable(run.Out));
    const QJsonArray targets =
        QJsonDocument::fromJson(ReadWholeFile(bench.file("run.json"))).object().value("targets").toArray();
    QCOMPARE(targets.size(), 2);
    QCOMPARE(targets[0].toObject().value("result").toString(), QStringLiteral("already there"));
    QCOMPARE(targets[1].toObject().value("result").toString(), QStringLiteral("incomplete"));
    QVERIFY(targets[1].toObject().value("incomplete").toBool());
    const QString junit = QString::fromUtf8(ReadWholeFile(bench.file("run.xml")));
    QVERIFY2(junit.contains("attempt 1: incomplete, 0 bytes acknowledged at info: its last write from this computer "
                            "did not finish (app.xml, 33 %, "),
             qPrintable(junit));
}

void WriteJournalTest::forgetClearsTheRecord()
{
    Bench bench;
    const TUnfinishedWrite stale{.Line = "COM42", .Module = 0, .Command = "write-app", .FileName = "big.xml",
                                 .Descriptor = {1000, 0x1234, 0x0200, 0xABCD}, .Started = QDateTime::currentDateTimeUtc(),
                                 .Bytes = 1000, .Acknowledged = 270};
    bench.journal().Record(stale);
    const QString file = bench.journal().FindUnderName("COM42", 0)->RecordFile;
    const TProgramRun forget = bench.cli({"--port", "42", "--module", "0,1", "forget"});
    QCOMPARE(forget.ExitCode, 0);
    QVERIFY2(QRegularExpression("^COM42 module 0: the record of its unfinished write \\(big.xml, 27 %, \\d\\d:\\d\\d\\) "
                                "is cleared from " + QRegularExpression::escape(file) + "; from now on info and "
                                "--skip-same take the module's descriptor at its word.\n"
                                "COM42 module 1: no unfinished write is recorded.\n$")
                 .match(forget.Out)
                 .hasMatch(),
             qPrintable(forget.Out));
    QVERIFY(!bench.record("COM42", 0));
    QCOMPARE(bench.cli({"--port", "42", "forget", "app.xml"}).ExitCode, 2);   // no file to forget
}

// A comN file that holds no address hides what the line stood for: forget says so, clears what
// is filed under the plain name, and never says there is nothing recorded.
void WriteJournalTest::forgetSaysWhyALineCouldNotBeResolved()
{
    Bench bench;
    QVERIFY(QDir().mkpath(bench.file("korvex/ports")));
    ReplaceFileContent(bench.file("korvex/ports/com42"), "junk\x01here\n");
    bench.journal().Record({.Line = "COM42", .Module = 0, .Command = "write-app", .FileName = "big.xml",
                            .Descriptor = {1000, 0x1234, 0x0200, 0xABCD}, .Started = QDateTime::currentDateTimeUtc(),
                            .Bytes = 1000, .Acknowledged = 270});
    const QString file = bench.journal().FindUnderName("COM42", 0)->RecordFile;
    const TProgramRun forget = bench.cli({"--port", "42", "--module", "0,1", "forget"});
    QCOMPARE(forget.ExitCode, 0);
    const QString unresolved = QRegularExpression::escape(
        QStringLiteral("COM42 could not be resolved (the network line file %1 must hold one printable line, an address "
                       "such as rfc2217://bench-host:4001, and nothing else; it holds \"junk\\x01here\\x0a\"), so only "
                       "records under that name were looked for").arg(bench.file("korvex/ports/com42")));
    const QString stays = QRegularExpression::escape(" A record made under the line it stood for stays until forget can resolve it.\n");
    QVERIFY2(QRegularExpression("^COM42 module 0: " + unresolved + ": the record of its unfinished write \\(big.xml, 27 %, "
                                "\\d\\d:\\d\\d\\) is cleared from " + QRegularExpression::escape(file) + "; from now on info "
                                "and --skip-same take the module's descriptor at its word." + stays +
                                "COM42 module 1: " + unresolved + ", and there is none." + stays + "$")
                 .match(forget.Out)
                 .hasMatch(),
             qPrintable(forget.Out));
    QVERIFY(!bench.record("COM42", 0));
}

// A write stopped before its descriptor went out changed nothing, and an earlier record stands.
void WriteJournalTest::writeStoppedBeforeItChangedAnythingLeavesNoRecord()
{
    Bench bench;
    QVERIFY2(bench.start(), qPrintable(bench.server.ErrorString()));
    WriteSampleImageFile(bench.file("app.xml"), 300, 0x0200);
    ReplaceFileContent(bench.file("big.bin"), QByteArray(70000, 'x'));   // more than any data segment
    QCOMPARE(bench.cli(onModule1({"write-data", "big.bin"})).ExitCode, 1);
    QVERIFY(!bench.record("COM42", 1));

    bench.module.SetFaults({.SilentFrom = 5});
    QCOMPARE(bench.cli(onModule1({"write-app", "app.xml"})).ExitCode, 1);
    const std::optional<TUnfinishedWrite> before = bench.record("COM42", 1);
    QVERIFY(before);
    bench.module.SetFaults({});
    QCOMPARE(bench.cli(onModule1({"write-data", "big.bin"})).ExitCode, 1);
    QCOMPARE(bench.record("COM42", 1)->ToJson(), before->ToJson());
}

// A state folder that cannot be made (a file stands at its name) stops the write before its
// first frame: a write nobody could later tell was cut short is never started.
void WriteJournalTest::noWriteWithoutARecord()
{
    Bench bench;
    QVERIFY2(bench.start(), qPrintable(bench.server.ErrorString()));
    WriteSampleImageFile(bench.file("app.xml"), 300, 0x0200);
    ReplaceFileContent(bench.file("state"), "not a folder");
    const TProgramRun run = bench.cli(onModule1({"write-app", "app.xml"}));
    QCOMPARE(run.ExitCode, 2);
    QVERIFY2(run.Err.startsWith("write-app: nothing was sent, because the record of this write could not be kept ("),
             qPrintable(run.Err));
    QVERIFY2(run.Err.endsWith("korvex: the folder could not be created; see that each name on its path is a folder "
                              "this user may write to)\n"),
             qPrintable(run.Err));   // its own remedy, not the one for a full disk
    QVERIFY(bench.module.Memory(1).Application.isEmpty());
    QCOMPARE(char(bench.module.Frames().back().Code), 'Q');   // the session still ends with Disconnect
}

void WriteJournalTest::aLineNamedAnotherWayIsOneLine_data()
{
    QTest::addColumn<QString>("stoppedAs");   // %P: the listener's port; 77: com77, a file holding its address
    QTest::addColumn<QString>("askedAs");
    QTest::newRow("a comN file, then its address") << "77" << "rfc2217://127.0.0.1:%P";
    QTest::newRow("the address, then a comN file") << "rfc2217://127.0.0.1:%P" << "77";
    QTest::newRow("localhost, then 127.0.0.1") << "rfc2217://localhost:%P" << "rfc2217://127.0.0.1:%P";
}

// A write stopped on a network line under one name leaves the module incomplete under any
// other: info says so, --skip-same writes it whole, and then every name finds it whole.
void WriteJournalTest::aLineNamedAnotherWayIsOneLine()
{
    QFETCH(QString, stoppedAs);
    QFETCH(QString, askedAs);
    Bench bench;
    qputenv("XDG_CONFIG_HOME", bench.home.path().toLocal8Bit());
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const QString port = QString::number(probe.serverPort());
    probe.close();
    const QString address = "rfc2217://127.0.0.1:" + port;
    bench.server.Listen = std::get<TNetworkAddress>(ParseNetworkAddress(address));
    QVERIFY2(bench.server.Start(), qPrintable(bench.server.ErrorString()));
    QVERIFY(QDir().mkpath(bench.file("korvex/ports")));
    ReplaceFileContent(bench.file("korvex/ports/com77"), (address + "\n").toUtf8());
    stoppedAs.replace("%P", port);
    askedAs.replace("%P", port);
    WriteSampleImageFile(bench.file("app.xml"), 3000, 0x0200);
    bench.module.SetFaults({.SilentFrom = 20});

    QCOMPARE(bench.cli({"--port", stoppedAs, "write-app", "app.xml"}).ExitCode, 1);
    bench.module.SetFaults({});
    const TProgramRun info = bench.cli({"--port", askedAs, "info", "app.xml"});
    QCOMPARE(info.ExitCode, 3);
    QVERIFY2(info.Out.contains("Its last write from this computer did not finish (app.xml, "), qPrintable(info.Out));
    const TProgramRun again = bench.cli({"--port", askedAs, "--skip-same", "write-app", "app.xml"});
    QCOMPARE(again.ExitCode, 0);
    QCOMPARE(again.Out, QStringLiteral("app.xml: not signed (there is no app.xml.minisig)\n"
                                       "Application app.xml written: every frame acknowledged, the descriptor read back.\n"));
    QCOMPARE(bench.module.Memory(0).Application.size(), 3000);
    const TProgramRun whole = bench.cli({"--port", stoppedAs, "info", "app.xml"});
    QCOMPARE(whole.ExitCode, 0);
    QVERIFY(!bench.record(stoppedAs, 0) && !bench.record(askedAs, 0));
}

// Records filed under the line's name, as before lines had keys, still stand for the line under
// every name it has now: COM77's record is found, and forgotten, through the address its file holds.
void WriteJournalTest::aRecordUnderAnOldNameIsFoundUnderAnother()
{
    Bench bench;
    qputenv("XDG_CONFIG_HOME", bench.home.path().toLocal8Bit());
    QVERIFY(QDir().mkpath(bench.file("korvex/ports")));
    ReplaceFileContent(bench.file("korvex/ports/com77"), "rfc2217://127.0.0.1:4001\n");
    bench.journal().Record({.Line = "COM77", .Module = 0, .Command = "write-app", .FileName = "big.xml",
                            .Descriptor = {1000, 0x1234, 0x0200, 0xABCD}, .Started = QDateTime::currentDateTimeUtc(),
                            .Bytes = 1000, .Acknowledged = 270});
    QVERIFY(bench.record("rfc2217://localhost:4001", 0));
    QVERIFY(!bench.record("tcp://127.0.0.1:4001", 0));
    const TProgramRun forget = bench.cli({"--port", "rfc2217://localhost:4001", "forget"});
    QCOMPARE(forget.ExitCode, 0);
    QVERIFY2(forget.Out.startsWith("rfc2217://localhost:4001 module 0: the record of its unfinished write (big.xml, 27 %"),
             qPrintable(forget.Out));
    QVERIFY(!bench.record("COM77", 0));
}

void WriteJournalTest::damagedRecordIsNotTrusted_data()
{
    QTest::addColumn<TDamagedRecord>("damage");
    for (const TDamagedRecord &damage : DamagedRecords())
        if (QStringList{"acknowledged 1e17", "cut short", "dangling link", "link to a sound record", "folder"}.contains(damage.Name))
            QTest::newRow(qPrintable(damage.Name)) << damage;
}

// Module 1 holds app.xml whole, but the record at its name cannot be read: info says so, and
// --skip-same writes (or, where no record can take the write's place, sends nothing), until
// forget clears it and says what from then on is believed.
void WriteJournalTest::damagedRecordIsNotTrusted()
{
    QFETCH(TDamagedRecord, damage);
    Bench bench;
    QVERIFY2(bench.start(), qPrintable(bench.server.ErrorString()));
    WriteSampleImageFile(bench.file("app.xml"), 300, 0x0200);
    QCOMPARE(bench.cli(onModule1({"write-app", "app.xml"})).ExitCode, 0);
    const auto placeDamage = [&] {
        const QString key = LineIdentityOf("COM42").Key();
        bench.journal().Record({.Line = "COM42", .LineKey = key, .Module = 1, .Command = "write-data",
                                .FileName = "seg.bin", .Started = QDateTime::currentDateTimeUtc()});
        const QString file = bench.journal().Find(key, 1)->RecordFile;
        return PlaceDamagedRecord(damage, file, bench.home.path()) ? file : QString();
    };
    const QString file = placeDamage();
    QVERIFY(!file.isEmpty());
    const QString told = "a record we cannot read: " + damage.Reason;

    const TProgramRun info = bench.cli(onModule1({"info", "app.xml"}));
    QCOMPARE(info.ExitCode, 3);
    QVERIFY2(info.Out.contains("\nIts last write from this computer may not have finished (" + told), qPrintable(info.Out));

    const int frames = bench.module.FrameCount();
    const TProgramRun again = bench.cli(onModule1({"--skip-same", "write-app", "app.xml"}));
    QVERIFY2(!again.Out.contains("already"), qPrintable(again.Out));
    if (damage.IsFile()) {
        QCOMPARE(again.ExitCode, 0);
        QVERIFY(!bench.record("COM42", 1));
        QVERIFY(!placeDamage().isEmpty());
    } else {
        QCOMPARE(again.ExitCode, 2);
        QVERIFY2(again.Err.startsWith("write-app: nothing was sent, because the record of this write could not be kept"),
                 qPrintable(again.Err));
        QVERIFY2(again.Err.endsWith("korvex-cli forget clears it)\n"), qPrintable(again.Err));   // its remedy alone
        for (size_t k = size_t(frames); k < bench.module.Frames().size(); ++k)
            QVERIFY(char(bench.module.Frames()[k].Code) != 'F');   // nothing written
    }

    const TProgramRun forget = bench.cli(onModule1({"forget"}));
    QCOMPARE(forget.ExitCode, 0);
    QVERIFY2(forget.Out.startsWith("COM42 module 1: the record of its unfinished write (" + told), qPrintable(forget.Out));
    QVERIFY2(forget.Out.endsWith(") is cleared from " + file + "; from now on info and --skip-same take the module's "
                                 "descriptor at its word.\n"),
             qPrintable(forget.Out));
    QVERIFY(!QFileInfo(file).isSymLink() && !QFileInfo::exists(file));
    const TProgramRun whole = bench.cli(onModule1({"info", "app.xml"}));
    QCOMPARE(whole.ExitCode, 0);
    QVERIFY2(whole.Out.endsWith("app.xml is what it holds: the same length, CRC-16 and word 2.\n"), qPrintable(whole.Out));
}

void WriteJournalTest::recordThatCannotBeKeptUpIsTold_data()
{
    QTest::addColumn<bool>("stopped");   // the module falls silent after the record is gone
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("told");
    QTest::newRow("not brought up to where it stopped") << true << 1 << "incomplete"
        << "the write journal's record of this write could not be brought up to where it stopped (";
    QTest::newRow("not cleared") << false << 0 << "verified"
        << "the write journal's record of this write could not be cleared (";
}

// Half-way through a write, the journal is taken from under it: the state folder by a file
// (the record cannot be brought up to date), or the record by a folder with something in it
// (it cannot be cleared). The outcome says so, in the summary and the report.
void WriteJournalTest::recordThatCannotBeKeptUpIsTold()
{
    QFETCH(bool, stopped);
    QFETCH(int, exitCode);
    QFETCH(QString, result);
    QFETCH(QString, told);
    Bench bench;
    QVERIFY2(bench.start(), qPrintable(bench.server.ErrorString()));
    WriteSampleImageFile(bench.file("app.xml"), 3000, 0x0200);   // 60 body frames
    if (stopped)
        bench.module.SetFaults({.SilentFrom = 30});
    const QString folder = bench.journal().Folder();
    std::atomic<bool> taken = false;
    // korvex-cli brings the record up to date meanwhile (a new file renamed over it), so what
    // fails once, against that, is done again at the next frame.
    bench.server.OnFrame = [&](const TReceivedFrame &) {
        if (taken || bench.module.FrameCount() < 10)
            return;
        const QString record = QDir(folder).entryInfoList(QDir::Files).value(0).filePath();
        taken = stopped ? QDir(folder).removeRecursively() && QFile(folder).open(QIODevice::WriteOnly)
                        : !record.isEmpty() && QFile::remove(record) && QDir().mkpath(record + "/notes");
    };
    const TProgramRun run = bench.cli(onModule1({"--report", "run.json", "write-app", "app.xml"}));
    QVERIFY(taken);
    QCOMPARE(run.ExitCode, exitCode);
    QVERIFY2(run.Out.contains(told), qPrintable(run.Out));
    const QJsonObject target = QJsonDocument::fromJson(ReadWholeFile(bench.file("run.json")))
                                   .object().value("targets").toArray().at(0).toObject();
    QCOMPARE(target.value("result").toString(), result);
    QVERIFY2(target.value("cause").toString().contains(told), qPrintable(target.value("cause").toString()));
}

QTEST_GUILESS_MAIN(WriteJournalTest)
#include "tst_WriteJournal.moc"
