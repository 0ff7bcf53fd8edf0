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

Q_DECLARE_METATYPE(TDamagedRecord)

class WriteJournalFileTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void folderFollowsTheStateHome_data();
    void folderFollowsTheStateHome();
    void recordsAreKeptPerModule();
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
    const TUnfinishedWrite write{.Line = "10.0.0.5:4001", .Module = 3, .Command = "write-app", .FileName = "/x/big.xml",
                                 .Descriptor = {0x0BB8, 0x1234, 0x0200, 0xABCD},
                                 .Started = QDateTime(QDate(2026, 3, 1), QTime(14, 2), Qt::UTC), .Bytes = 3000,
                                 .Acknowledged = 810, .Frame = 17, .Frames = 60};
    journal.Record(write);
    QVERIFY(!journal.Find("10.0.0.5:4001", 2));
    const std::optional<TUnfinishedWrite> found = journal.Find("10.0.0.5:4001", 3);
    QVERIFY(found);
    QCOMPARE(found->ToJson(), write.ToJson());
    QCOMPARE(found->Percent(), 27);
    QVERIFY2(found->Summary().startsWith("big.xml, 27 %, 2026-03-01 "), qPrintable(found->Summary()));
    QVERIFY(journal.Clear("10.0.0.5:4001", 3));
    QVERIFY(!journal.Clear("10.0.0.5:4001", 3));
    QVERIFY(!journal.Find("10.0.0.5:4001", 3));
    QCOMPARE(QDir(dir.filePath("korvex")).entryList(QDir::Files), QStringList());   // no temporary file left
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
    const TUnfinishedWrite write{.Line = "COM42", .Module = 1, .Command = "write-app", .FileName = "app.xml",
                                 .Descriptor = {3000, 0x1234, 0x0200, 0xABCD}, .Started = QDateTime::currentDateTimeUtc(),
                                 .Bytes = 3000, .Acknowledged = 810};
    journal.Record(write);
    const QString path = journal.Find("COM42", 1)->RecordFile;
    QVERIFY(PlaceDamagedRecord(damage, path, dir.path()));

    const std::optional<TUnfinishedWrite> found = journal.Find("COM42", 1);
    QVERIFY(found);
    QVERIFY2(found->Unreadable.startsWith(damage.Reason), qPrintable(found->Unreadable));
    QCOMPARE(found->RecordFile, path);
    QVERIFY2(UnfinishedWriteSentence(*found).startsWith("its last write from this computer may not have finished (a "
                                                        "record we cannot read: " + damage.Reason),
             qPrintable(UnfinishedWriteSentence(*found)));
    QCOMPARE(TUnfinishedWrite::FromJson(found->ToJson()).Unreadable, found->Unreadable);   // put back as it was

    if (damage.IsFile()) {
        journal.Record(write);
        QVERIFY(journal.Find("COM42", 1)->IsReadable());
    } else {
        QVERIFY_THROWS_EXCEPTION(EInOutError, journal.Record(write));
    }
    QVERIFY(journal.Clear("COM42", 1));
    QVERIFY(!journal.Find("COM42", 1));
    QVERIFY(!QFileInfo(path).isSymLink() && !QFileInfo::exists(path));
    if (damage.Kind == TDamagedRecord::TKind::LinkToASoundRecord)
        QCOMPARE(ReadWholeFile(dir.filePath("sound.json")), DamagedRecord::Sound);
}

// What a folder holds may be someone's: it is never removed with the folder.
void WriteJournalFileTest::aFolderWithSomethingInItStays()
{
    QTemporaryDir dir;
    const TWriteJournal journal(dir.path());
    journal.Record({.Line = "COM7", .Module = 0, .Command = "write-data", .FileName = "seg.bin",
                    .Started = QDateTime::currentDateTimeUtc(), .Bytes = 10});
    const QString path = journal.Find("COM7", 0)->RecordFile;
    QVERIFY(QFile::remove(path) && QDir().mkpath(path + "/notes"));
    QVERIFY_THROWS_EXCEPTION(EInOutError, journal.Clear("COM7", 0));
    QVERIFY(QFileInfo(path + "/notes").isDir());
    QCOMPARE(journal.Find("COM7", 0)->Unreadable, QStringLiteral("a folder"));
}

QTEST_GUILESS_MAIN(WriteJournalFileTest)
#include "tst_WriteJournalFile.moc"
