// The write journal's files: where they live, a record read back as written, a record that
// cannot be read (damaged, or no file at all) still telling that a write may not have finished
// and cleared whatever it is, and lines of any name.

#include "platform/files/FileIo.h"
#include "storage/WriteJournal.h"
#include "tests/support/DamagedRecords.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

Q_DECLARE_METATYPE(TDamagedRecord)

class WriteJournalFileTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void folderFollowsTheStateHome_data();
    void folderFollowsTheStateHome();
    void recordsAreKeptPerModule();
    void everyKeyAndNameHasItsOwnRecord();
    void damagedRecordsAreNotTrusted_data();
    void damagedRecordsAreNotTrusted();
    void aFolderWithSomethingInItStays();
};

void WriteJournalFileTest::folderFollowsTheStateHome_data()
{
    QTest::addColumn<QString>("stateHome");
    QTest::addColumn<QString>("folder");
    QTest::newRow("set") << "/srv/state" << "/srv/state/korvex";
    QTest::newRow("unset") << "" << QDir::homePath() + "/.local/state/korvex";
    QTest::newRow("relative, so ignored") << "state" << QDir::homePath() + "/.local/state/korvex";
}

void WriteJournalFileTest::folderFollowsTheStateHome()
{
    QFETCH(QString, stateHome);
    QFETCH(QString, folder);
    const QByteArray before = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", stateHome.toLocal8Bit());
    QCOMPARE(TWriteJournal::DefaultFolder(), folder);
    qputenv("XDG_STATE_HOME", before);
}

void WriteJournalFileTest::recordsAreKeptPerModule()
{
    QTemporaryDir dir;
    const TWriteJournal journal(dir.filePath("korvex"));   // made by the first record
    const QString key = "rfc2217://10.0.0.5:4001";
    const TUnfinishedWrite write{.Line = "rfc2217://bench:4001", .LineKey = key, .Module = 3, .Command = "write-app",
                                 .FileName = "/x/big.xml", .Descriptor = {0x0BB8, 0x1234, 0x0200, 0xABCD},
                                 .Started = QDateTime(QDate(2026, 3, 1), QTime(14, 2), Qt::UTC), .Bytes = 3000,
                                 .Acknowledged = 810, .Frame = 17, .Frames = 60};
    journal.Record(write);
    QVERIFY(!journal.Find(key, 2));
    QVERIFY(!journal.FindUnderName(write.Line, 3));   // filed under what the line is, not its name
    const std::optional<TUnfinishedWrite> found = journal.Find(key, 3);
    QVERIFY(found);
    QCOMPARE(found->ToJson(), write.ToJson());
    QCOMPARE(found->Percent(), 27);
    QVERIFY2(found->Summary().startsWith("big.xml, 27 %, 2026-03-01 "), qPrintable(found->Summary()));
    QVERIFY(journal.Clear(key, 3));
    QVERIFY(!journal.Clear(key, 3));
    QVERIFY(!journal.Find(key, 3));
    QCOMPARE(QDir(dir.filePath("korvex")).entryList(QDir::Files), QStringList());   // no temporary file left
}

// Keys that a file name would spell alike once its odd characters are replaced each keep a
// record of their own; a record from before lines had keys is filed and found under its name,
// also a damaged one where it still names its line.
void WriteJournalFileTest::everyKeyAndNameHasItsOwnRecord()
{
    QTemporaryDir dir;
    const TWriteJournal journal(dir.path());
    const auto write = [](const QString &line, const QString &key, const QString &file) {
        return TUnfinishedWrite{.Line = line, .LineKey = key, .Module = 0, .Command = "write-data", .FileName = file,
                                .Started = QDateTime::currentDateTimeUtc(), .Bytes = 10};
    };
    journal.Record(write("COM5", "device:/dev/tty_a", "a.bin"));
    journal.Record(write("COM6", "device:/dev/tty/a", "b.bin"));
    journal.Record(write("COM7", {}, "c.bin"));
    ReplaceFileContent(dir.filePath("COM8-module0.json"), DamagedRecord::With("line", "\"COM8\"").replace("\"module\": 1", "\"module\": 0")
                                                             .replace("\"acknowledged\": 810", "\"acknowledged\": 1e17"));
    ReplaceFileContent(dir.filePath("COM9-module0.json"), "{ cut sh");   // its line cannot be told
    QCOMPARE(journal.Find("device:/dev/tty_a", 0)->FileName, QStringLiteral("a.bin"));
    QCOMPARE(journal.Find("device:/dev/tty/a", 0)->FileName, QStringLiteral("b.bin"));
    QCOMPARE(journal.FindUnderName("COM7", 0)->FileName, QStringLiteral("c.bin"));
    QList<TUnfinishedWrite> named = journal.RecordsUnderNames(0);
    std::sort(named.begin(), named.end(), [](const auto &a, const auto &b) { return a.Line < b.Line; });
    QCOMPARE(named.size(), 2);
    QCOMPARE(named.first().Line, QStringLiteral("COM7"));
    QCOMPARE(named.last().Line, QStringLiteral("COM8"));   // damaged, but it still names its line
    QVERIFY(!named.last().IsReadable());
    QVERIFY(journal.RecordsUnderNames(1).isEmpty());
    QVERIFY(journal.ClearUnderName("COM7", 0));
    QVERIFY(journal.Find("device:/dev/tty_a", 0));
}

void WriteJournalFileTest::damagedRecordsAreNotTrusted_data()
{
    QTest::addColumn<TDamagedRecord>("damage");
    for (const TDamagedRecord &damage : DamagedRecords())
        QTest::newRow(qPrintable(damage.Name)) << damage;
}

// Found as a record that cannot be read, saying why, without following a link or waiting on a
// pipe; written over only where it is a file; cleared whatever it is, and a link's target kept.
void WriteJournalFileTest::damagedRecordsAreNotTrusted()
{
    QFETCH(TDamagedRecord, damage);
    QTemporaryDir dir;
    const TWriteJournal journal(dir.filePath("korvex"));
    const QString key = "device:/dev/serial/by-id/usb-FTDI_A50285BI-if00-port0";
    const TUnfinishedWrite write{.Line = "COM42", .LineKey = key, .Module = 1, .Command = "write-app", .FileName = "app.xml",
                                 .Descriptor = {3000, 0x1234, 0x0200, 0xABCD}, .Started = QDateTime::currentDateTimeUtc(),
                                 .Bytes = 3000, .Acknowledged = 810};
    journal.Record(write);
    const QString path = journal.Find(key, 1)->RecordFile;
    QVERIFY(PlaceDamagedRecord(damage, path, dir.path()));

    const std::optional<TUnfinishedWrite> found = journal.Find(key, 1);
    QVERIFY(found);
    QVERIFY2(found->Unreadable.startsWith(damage.Reason), qPrintable(found->Unreadable));
    QCOMPARE(found->RecordFile, path);
    QVERIFY2(UnfinishedWriteSentence(*found).startsWith("its last write from this computer may not have finished (a "
                                                        "record we cannot read: " + damage.Reason),
             qPrintable(UnfinishedWriteSentence(*found)));
    QCOMPARE(TUnfinishedWrite::FromJson(found->ToJson()).Unreadable, found->Unreadable);   // put back as it was

    if (damage.IsFile()) {
        journal.Record(write);
        QVERIFY(journal.Find(key, 1)->IsReadable());
    } else {
        QVERIFY_THROWS_EXCEPTION(EInOutError, journal.Record(write));
    }
    QVERIFY(journal.Clear(key, 1));
    QVERIFY(!journal.Find(key, 1));
    QVERIFY(!QFileInfo(path).isSymLink() && !QFileInfo::exists(path));
    if (damage.Kind == TDamagedRecord::TKind::LinkToASoundRecord)
        QCOMPARE(ReadWholeFile(dir.filePath("sound.json")), DamagedRecord::Sound);
}

// What a folder holds may be someone's: it is never removed with the folder.
void WriteJournalFileTest::aFolderWithSomethingInItStays()
{
    QTemporaryDir dir;
    const TWriteJournal journal(dir.path());
    const QString key = "device:/dev/ttyS6";
    journal.Record({.Line = "COM7", .LineKey = key, .Module = 0, .Command = "write-data", .FileName = "seg.bin",
                    .Started = QDateTime::currentDateTimeUtc(), .Bytes = 10});
    const QString path = journal.Find(key, 0)->RecordFile;
    QVERIFY(QFile::remove(path) && QDir().mkpath(path + "/notes"));
    QVERIFY_THROWS_EXCEPTION(EInOutError, journal.Clear(key, 0));
    QVERIFY(QFileInfo(path + "/notes").isDir());
    QCOMPARE(journal.Find(key, 0)->Unreadable, QStringLiteral("a folder"));
}

QTEST_GUILESS_MAIN(WriteJournalFileTest)
#include "tst_WriteJournalFile.moc"
