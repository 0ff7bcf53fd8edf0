// The write journal's files: where they live, a record read back as written, a record that
// cannot be read still telling that a write did not finish, and lines of any name.

#include "platform/files/FileIo.h"
#include "storage/WriteJournal.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

class WriteJournalFileTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void folderFollowsTheStateHome_data();
    void folderFollowsTheStateHome();
    void recordsAreKeptPerModule();
    void everyKeyAndNameHasItsOwnRecord();
    void anUnreadableRecordStillStands();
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
// record of their own; a record from before lines had keys is filed and found under its name.
void WriteJournalFileTest::everyKeyAndNameHasItsOwnRecord()
{
    QTemporaryDir dir;
    const TWriteJournal journal(dir.path());
    journal.Record({.Line = "COM5", .LineKey = "device:/dev/tty_a", .Module = 0, .FileName = "a.xml"});
    journal.Record({.Line = "COM6", .LineKey = "device:/dev/tty/a", .Module = 0, .FileName = "b.xml"});
    journal.Record({.Line = "COM7", .Module = 0, .FileName = "c.xml"});
    QCOMPARE(journal.Find("device:/dev/tty_a", 0)->FileName, QStringLiteral("a.xml"));
    QCOMPARE(journal.Find("device:/dev/tty/a", 0)->FileName, QStringLiteral("b.xml"));
    QCOMPARE(journal.FindUnderName("COM7", 0)->FileName, QStringLiteral("c.xml"));
    const QList<TUnfinishedWrite> named = journal.RecordsUnderNames(0);
    QCOMPARE(named.size(), 1);
    QCOMPARE(named.first().Line, QStringLiteral("COM7"));
    QVERIFY(journal.RecordsUnderNames(1).isEmpty());
    QVERIFY(journal.ClearUnderName("COM7", 0));
    QVERIFY(journal.Find("device:/dev/tty_a", 0));
}

void WriteJournalFileTest::anUnreadableRecordStillStands()
{
    QTemporaryDir dir;
    const TWriteJournal journal(dir.path());
    journal.Record({.Line = "COM7", .LineKey = "device:/dev/ttyS6", .Module = 0, .Command = "write-data", .FileName = "seg.bin"});
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    ReplaceFileContent(dir.filePath(files.first()), "{ cut sh");
    const std::optional<TUnfinishedWrite> found = journal.Find("device:/dev/ttyS6", 0);
    QVERIFY(found);
    QCOMPARE(UnfinishedWriteSentence(*found), QStringLiteral("its last write from this computer did not finish (its "
                                                             "record in the journal could not be read); write it again"));
}

QTEST_GUILESS_MAIN(WriteJournalFileTest)
#include "tst_WriteJournalFile.moc"
