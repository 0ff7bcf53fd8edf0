// The one rule for every file this system writes: what a destination may be, what becomes of
// a file it replaces, and that no write waits on a pipe.

#include "platform/files/FileIo.h"
#include "tests/support/UnprivilegedUser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace {

constexpr gid_t ForeignGroup = 4242;   // a group nobody is not in

mode_t modeOf(const QString &fileName)
{
    struct stat status {};
    ::stat(QFile::encodeName(fileName).constData(), &status);
    return status.st_mode & 07777;
}

gid_t groupOf(const QString &fileName)
{
    struct stat status {};
    ::stat(QFile::encodeName(fileName).constData(), &status);
    return status.st_gid;
}

// Runs `work` in a child process as the user nobody with only its own group, as an ordinary
// user runs, and gives back what the child said. Switching users needs root.
QString saidAsNobody(const std::function<QString()> &work)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return QStringLiteral("no pipe");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const QByteArray said = BecomeNobody() ? work().toUtf8() : QByteArray("could not become nobody");
        [[maybe_unused]] const ssize_t ignored = ::write(channel[1], said.constData(), size_t(said.size()));
        ::_exit(0);
    }
    ::close(channel[1]);
    QByteArray said;
    char buffer[512];
    for (ssize_t count; (count = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, count);
    ::close(channel[0]);
    ::waitpid(child, nullptr, 0);
    return QString::fromUtf8(said);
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

    // A replacement keeps the old file's group, or is refused before a byte is written when
    // this user cannot give a file that group: the old file and its group stay as they were.
    void replacementKeepsTheGroupOrIsRefused_data()
    {
        QTest::addColumn<gid_t>("group");
        QTest::addColumn<QString>("problem");   // after the file name; empty: replaced, keeping the group
        QTest::newRow("nobody's own group") << gid_t(NobodyId) << "";
        QTest::newRow("a group nobody is not in") << ForeignGroup << "belongs to the group 4242, which this user is not "
                                                                   "in; a new file could not keep that group";
    }

    void replacementKeepsTheGroupOrIsRefused()
    {
        QFETCH(gid_t, group);
        QFETCH(QString, problem);
        if (::geteuid() != 0)
            QSKIP("Becoming another user (nobody) needs root; run as root to test the group rule");
        QTemporaryDir dir;
        const QString file = dir.filePath("seg.bin");
        ReplaceFileContent(file, "old");
        QVERIFY(::chown(QFile::encodeName(dir.path()).constData(), NobodyId, NobodyId) == 0);
        QVERIFY(::chown(QFile::encodeName(file).constData(), NobodyId, group) == 0);
        QVERIFY(::chmod(QFile::encodeName(file).constData(), 0640) == 0);

        const QString said = saidAsNobody([&file] {
            const QString found = WriteDestinationProblem(file, true);
            try {
                ReplaceFileContent(file, "new");
                return found + QStringLiteral("|written");
            } catch (const EInOutError &e) {
                return found + QStringLiteral("|") + e.SystemMessage;
            }
        });
        // Both the look ahead and the writer itself say so.
        if (problem.isEmpty())
            QCOMPARE(said, QStringLiteral("|written"));
        else
            QVERIFY2(said.startsWith(file + ' ' + problem) && said.contains('|' + problem), qPrintable(said));
        QCOMPARE(ReadWholeFile(file), problem.isEmpty() ? QByteArray("new") : QByteArray("old"));
        QCOMPARE(groupOf(file), group);
        QCOMPARE(modeOf(file), mode_t(0640));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"seg.bin"});
    }

    // Root may give any group: its replacement keeps it too.
    void rootsReplacementKeepsTheGroup()
    {
        if (::geteuid() != 0)
            QSKIP("Only root can give a file a group it is not in");
        QTemporaryDir dir;
        const QString file = dir.filePath("seg.bin");
        ReplaceFileContent(file, "old");
        QVERIFY(::chown(QFile::encodeName(file).constData(), 0, ForeignGroup) == 0);
        QVERIFY(WriteDestinationProblem(file, true).isEmpty());
        ReplaceFileContent(file, "new");
        QCOMPARE(groupOf(file), ForeignGroup);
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
