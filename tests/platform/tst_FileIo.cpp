// The one rule for every file this system writes: what a destination may be, what becomes of
// a file it replaces, and that no write waits on a pipe.

#include "platform/FileIo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

mode_t modeOf(const QString &fileName)
{
    struct stat status {};
    ::stat(QFile::encodeName(fileName).constData(), &status);
    return status.st_mode & 07777;
}

} // namespace

class FileIoTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Destinations are made in a fresh folder: "file" holds "keep me"; "link" leads to it,
    // "dangling" to nothing, "null" to /dev/null; "pipe" is a FIFO, "folder" a folder.
    void destinationRule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("mayReplace");
        QTest::addColumn<bool>("streams");
        QTest::addColumn<QString>("problem");   // empty: the write may go ahead
        QTest::newRow("new file") << "new.bin" << false << false << "";
        QTest::newRow("existing, not to be replaced") << "file" << false << false << "file exists.";
        QTest::newRow("existing, replaceable") << "file" << true << false << "";
        QTest::newRow("read-only") << "read-only" << true << true << "read-only is read-only; it is left as it is";
        QTest::newRow("link to a file") << "link" << true << true << "link is a symbolic link (to %dir/file)";
        QTest::newRow("dangling link") << "dangling" << true << true << "dangling is a symbolic link (to /nonexistent/x)";
        QTest::newRow("link to a stream, streams refused") << "null" << true << false << "null is not a regular file";
        QTest::newRow("link to a stream, streams accepted") << "null" << true << true << "";
        QTest::newRow("pipe, streams refused") << "pipe" << true << false << "pipe is not a regular file";
        QTest::newRow("pipe, streams accepted") << "pipe" << false << true << "";
        QTest::newRow("standard output, streams refused") << "-" << true << false << "";
        QTest::newRow("folder") << "folder" << true << true << "folder is a folder";
        QTest::newRow("missing folder") << "none/x.bin" << true << true << "none/x.bin cannot be written";
    }

    void destinationRule()
    {
        QFETCH(QString, name);
        QFETCH(bool, mayReplace);
        QFETCH(bool, streams);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        QVERIFY(QDir::setCurrent(dir.path()));
        ReplaceFileContent("file", "keep me");
        ReplaceFileContent("read-only", "keep me");
        QVERIFY(QFile::setPermissions("read-only", QFile::ReadOwner));
        QVERIFY(QFile::link(dir.filePath("file"), "link"));
        QVERIFY(QFile::link("/nonexistent/x", "dangling"));
        QVERIFY(QFile::link("/dev/null", "null"));
        QVERIFY(::mkfifo("pipe", 0600) == 0);
        QVERIFY(QDir().mkdir("folder"));

        const QString found = WriteDestinationProblem(name, mayReplace, {streams, {}});
        QVERIFY2(problem.isEmpty() ? found.isEmpty() : found.startsWith(problem.replace("%dir", dir.path())),
                 qPrintable(found));
        // The writer holds to the same rule on its own, and a refused file keeps its content.
        if (!found.isEmpty() && name != "file" && name != "pipe" && name != "null") {
            QVERIFY_THROWS_EXCEPTION(EInOutError, ReplaceFileContent(name, "new"));
            QCOMPARE(ReadWholeFile("file"), QByteArray("keep me"));
            QVERIFY(!QFileInfo::exists("/nonexistent/x"));
        }
        QVERIFY(QDir::setCurrent(QDir::tempPath()));
    }

    void existingAdviceIsTheCallers()
    {
        QTemporaryDir dir;
        ReplaceFileContent(dir.filePath("f"), "x");
        QCOMPARE(WriteDestinationProblem(dir.filePath("f"), false, {true, "use --force to replace it"}),
                 dir.filePath("f") + " exists; use --force to replace it.");
    }

    // Whoever could read the old file can read the new one; the user keeps access to their data.
    void replacingKeepsGroupAndMode()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("seg.bin");
        ReplaceFileContent(file, "old");
        QVERIFY(::chmod(QFile::encodeName(file).constData(), 0604) == 0);
        ReplaceFileContent(file, "new");
        QCOMPARE(ReadWholeFile(file), QByteArray("new"));
        QCOMPARE(modeOf(file), mode_t(0604));
    }

    // Run as root, a write must not take a user's file from them.
    void anotherUsersFileIsLeftAlone()
    {
        if (::geteuid() != 0)
            QSKIP("Only root can give a file to another user");
        QTemporaryDir dir;
        const QString file = dir.filePath("theirs.bin");
        ReplaceFileContent(file, "theirs");
        QVERIFY(::chown(QFile::encodeName(file).constData(), 65534, 65534) == 0);
        QVERIFY(WriteDestinationProblem(file, true).contains("belongs to another user"));
        QVERIFY_THROWS_EXCEPTION(EInOutError, ReplaceFileContent(file, "root's"));
        QCOMPARE(ReadWholeFile(file), QByteArray("theirs"));
    }

    void pipeWithoutReaderFailsAtOnce()
    {
        QTemporaryDir dir;
        const QString pipe = dir.filePath("pipe");
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        try {
            ReplaceFileContent(pipe, "data");
            QFAIL("written to a pipe nobody reads");
        } catch (const EInOutError &e) {
            QCOMPARE(e.SystemMessage, QStringLiteral("nothing is reading from this pipe"));
        }
    }
};

QTEST_GUILESS_MAIN(FileIoTest)
#include "tst_FileIo.moc"
