// The configuration store: what a load does with each kind of Config.xml, what a save writes,
// where the file lies, and that a failed save keeps the previous file.

#include "storage/ConfigurationU.h"
#include "tests/support/CurrentDirectory.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/HostileInput.h"
#include "tests/support/SettingsFile.h"
#include "tests/support/TestFiles.h"

#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

// Runs TConfiguration against fixture files and temporary folders and checks three things: the
// result of the call, the port held in memory and the exact bytes on disk. Load and Save report
// failure by returning false, and ErrorString then gives the reason for a failed save. SetPort
// changes memory alone; the file changes at Save. Tests that need a known starting port set it
// before Load, since a failed load leaves the port as it was.
class TestConfiguration : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every load starts from port 5, to show what a load leaves unchanged.
    void load_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<int>("port");
        QTest::newRow("port 3") << "port-3.xml" << true << 3;
        QTest::newRow("no file") << "missing.xml" << false << 5;
        QTest::newRow("root named otherwise") << "root-other.xml" << false << 5;
        QTest::newRow("Application missing") << "application-missing.xml" << false << 5;
        QTest::newRow("another program's file") << "application-other.xml" << false << 5;
        QTest::newRow("Version missing") << "version-missing.xml" << false << 5;
        QTest::newRow("Version not a number") << "version-text.xml" << false << 5;
        QTest::newRow("not well-formed") << "not-well-formed.xml" << false << 5;
        // A missing Port is no error and leaves the 5, while an empty one in the next row fails
        // the load.
        QTest::newRow("no Port") << "port-missing.xml" << true << 5;
        QTest::newRow("Port empty") << "port-empty.xml" << false << 5;
        QTest::newRow("Port a name") << "port-name.xml" << false << 5;
        QTest::newRow("Port a fraction") << "port-fraction.xml" << false << 5;
        // Load does not check the range: -1 and 1000 are whole numbers and are taken as they
        // stand.
        QTest::newRow("Port negative") << "port-negative.xml" << true << -1;
        QTest::newRow("Port above 254") << "port-above-254.xml" << true << 1000;
    }

    void load()
    {
        QFETCH(QString, file);
        TConfiguration configuration(fixture("config/" + file));
        configuration.SetPort(5);
        // QTEST compares with the column of that name in the current row, so the names here must
        // match those in load_data.
        QTEST(configuration.Load(), "loaded");
        QTEST(configuration.GetPort(), "port");
    }

    // Config.xml takes the same bounded road as an image: whatever stands there, the load ends
    // at once and the port stays.
    void hostileConfigLeavesThePort()
    {
        QTemporaryDir folder;
        const QString pipe = folder.filePath("pipe.xml");
#ifdef Q_OS_UNIX
        QVERIFY(mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
#endif
        const QString crowded = folder.filePath("crowded.xml");
        // One attribute more than the reader's limit, placed in an otherwise valid file, so the
        // limit is what the load trips over.
        QVERIFY(writeFile(crowded, configFile(3).replace("<Port>", HostileInput::element(TXmlDocument::MaxAttributes + 1) + "<Port>")));
        const QString huge = folder.filePath("huge.xml");
        // Spaces after the root element are legal XML. The file is over the limit by the length of
        // configFile(3), so only its size can fail it.
        QVERIFY(writeFile(huge, configFile(3) + QByteArray(TXmlDocument::MaxInputSize, ' ')));
        for (const QString &fileName : {pipe, crowded, huge, QStringLiteral("/dev/zero")}) {
            // Where there are no pipes or no /dev/zero, that name is passed over.
            if (!QFileInfo::exists(fileName))
                continue;
            TConfiguration configuration(fileName);
            configuration.SetPort(5);
            QVERIFY(!configuration.Load());
            QCOMPARE(configuration.GetPort(), 5);
        }
    }

    // A planted link must not turn Save into the replacement of another file (run as root, a
    // link to /etc/passwd), and a pipe in its place must not hang the window.
    void saveRefusesWhatIsNotAPlainFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("link to a file") << "link" << "Config.xml is a symbolic link";
        QTest::newRow("dangling link") << "dangling" << "Config.xml is a symbolic link";
        QTest::newRow("pipe") << "pipe" << "Config.xml is not a regular file";
    }

    void saveRefusesWhatIsNotAPlainFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir folder;
        const QString target = folder.filePath("precious");
        QVERIFY(writeFile(target, "precious"));
        const QString fileName = folder.filePath("Config.xml");
        // The link is made at Config.xml and points to the first argument, so a Save that followed
        // it would write into the precious file.
        if (kind == "link")
            QVERIFY(QFile::link(target, fileName));
        else if (kind == "dangling")
            QVERIFY(QFile::link(folder.filePath("elsewhere"), fileName));
        else
            QVERIFY(mkfifo(QFile::encodeName(fileName).constData(), 0600) == 0);
        TConfiguration configuration(fileName);
        configuration.SetPort(3);
        QVERIFY(!configuration.Save());
        QVERIFY2(configuration.ErrorString().contains(reason), qPrintable(configuration.ErrorString()));
        // Checked for all three kinds, although only the first one points at this file.
        QCOMPARE(readFile(target), QByteArray("precious"));
        // A Save that followed the dangling link would have created this file.
        QVERIFY(!QFileInfo::exists(folder.filePath("elsewhere")));
    }

    void savedPortIsThereAtTheNextStart()
    {
        QTemporaryDir folder;
        const QString fileName = folder.filePath("Config.xml");
        {
            // Used through the interface, and destroyed at the end of the block, so the next store
            // can learn the port only from the file.
            std::shared_ptr<IConfigurationInterface> configuration = std::make_shared<TConfiguration>(fileName);
            QCOMPARE(configuration->GetPort(), 0);
            configuration->SetPort(3);
            QVERIFY(configuration->Save());
        }
        QCOMPARE(readFile(fileName), configFile(3));
        TConfiguration nextStart(fileName);
        QVERIFY(nextStart.Load());
        QCOMPARE(nextStart.GetPort(), 3);
        // Config.xml must be alone in the folder: a save leaves no temporary file behind.
        QCOMPARE(filesIn(folder.path()), QStringList("Config.xml"));
    }

    void portPickedWithoutSaveIsNotWritten()
    {
        QTemporaryDir folder;
        const QString fileName = folder.filePath("Config.xml");
        QVERIFY(writeFile(fileName, configFile(3)));
        TConfiguration configuration(fileName);
        QVERIFY(configuration.Load());
        configuration.SetPort(8);
        QCOMPARE(configuration.GetPort(), 8);
        QCOMPARE(readFile(fileName), configFile(3));
    }

    void fileVersionIsWrittenBack()
    {
        QTemporaryDir folder;
        const QString fileName = folder.filePath("Config.xml");
        QVERIFY(QFile::copy(fixture("config/version-2.xml"), fileName));
        TConfiguration configuration(fileName);
        QVERIFY(configuration.Load());
        QCOMPARE(configuration.GetPort(), 6);
        QVERIFY(configuration.Save());
        // The 2 is the file's version: it was read by Load, kept in the store and written back
        // beside the port.
        QCOMPARE(readFile(fileName), configFile(6, 2));
    }

    void anotherProgramsFileIsReplacedOnSave()
    {
        QTemporaryDir folder;
        const QString fileName = folder.filePath("Config.xml");
        QVERIFY(QFile::copy(fixture("config/application-other.xml"), fileName));
        TConfiguration configuration(fileName);
        // The refused file gives nothing to the store, so the Save below writes port 0 over it.
        QVERIFY(!configuration.Load());
        QCOMPARE(configuration.GetPort(), 0);
        QVERIFY(configuration.Save());
        QCOMPARE(readFile(fileName), configFile(0));
    }

    void fileLiesInTheCurrentDirectoryAtCreation()
    {
        QTemporaryDir atCreation;
        QTemporaryDir later;
        std::unique_ptr<TConfiguration> current;
        std::unique_ptr<TConfiguration> earlierEdition;
        {
            // Both stores are built while this is the current directory. Their relative names must
            // be resolved now, not at Save.
            TCurrentDirectory inFolder(atCreation.path());
            current = std::make_unique<TConfiguration>();
            earlierEdition = std::make_unique<TConfiguration>(QStringLiteral("Config.qzmxml"));
        }
        QCOMPARE(current->FilePath(), QDir::toNativeSeparators(QDir(atCreation.path()).filePath("Config.xml")));
        // The saves run from another folder, which must stay empty.
        TCurrentDirectory inFolder(later.path());
        current->SetPort(2);
        QVERIFY(current->Save());
        QVERIFY(earlierEdition->Save());
        QCOMPARE(filesIn(atCreation.path()), QStringList({"Config.qzmxml", "Config.xml"}));
        QVERIFY(filesIn(later.path()).isEmpty());
        QCOMPARE(readFile(atCreation.filePath("Config.xml")), configFile(2));
    }

    void failedSaveKeepsThePreviousFile()
    {
#ifdef Q_OS_UNIX
        QTemporaryDir folder;
        const QString fileName = folder.filePath("Config.xml");
        QVERIFY(writeFile(fileName, configFile(3)));
        TConfiguration configuration(fileName);
        // Nine digits in place of one make the new file 8 bytes longer than the old.
        configuration.SetPort(123456789);
        // Starts as true so that only a Save that really fails can pass the check below.
        bool saved = true;
        {
            // The limit holds for the whole process, so it lives just for the Save and is lifted
            // before the test reads files or reports.
            TFileSizeLimit limit(configFile(3).size());   // the new file is longer: the disk is full
            // Without a working limit the save would succeed and the test would show nothing about
            // failure.
            QVERIFY(limit.Active);
            saved = configuration.Save();
        }
        QVERIFY(!saved);
        QCOMPARE(readFile(fileName), configFile(3));
        QCOMPARE(filesIn(folder.path()), QStringList("Config.xml"));
        QVERIFY2(configuration.ErrorString().contains("File too large"), qPrintable(configuration.ErrorString()));

        // The same store recovers once there is room, and a good save clears the old error text.
        QVERIFY(configuration.Save());
        QVERIFY(configuration.ErrorString().isEmpty());
#else
        QSKIP("needs a per-process file size limit");
#endif
    }
};

// The guiless main builds a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestConfiguration)
#include "tst_Configuration.moc"
