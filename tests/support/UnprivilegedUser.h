#pragma once
// File modes and a terminal's exclusive mode bind every user but root, and CI runs as root: a
// check of what another user meets runs in a child process that drops to the user nobody when
// this test runs as root (and stays this user otherwise, who is bound already). POSIX only.

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <grp.h>
#include <unistd.h>

constexpr uid_t NobodyId = 65534;

inline bool RunningAsRoot() { return ::geteuid() == 0; }

// Makes this process the user nobody with only its own group (nogroup), as an ordinary user
// runs; false when that could not be done (only root can).
inline bool BecomeNobody()
{
    return ::setgroups(0, nullptr) == 0 && ::setgid(NobodyId) == 0 && ::setuid(NobodyId) == 0;
}

// `process`, when started, runs as nobody if this test runs as root.
inline void RunUnprivileged(QProcess &process)
{
    if (!RunningAsRoot())
        return;
    process.setChildProcessModifier([] {
        if (!BecomeNobody())
            ::_exit(99);
    });
}

// Whether another user (nobody, or this one when not root) may open `device` for reading and
// writing now; `why` gets what the shell said when not.
inline bool OtherUserOpens(const QString &device, QString *why = nullptr)
{
    QProcess shell;
    RunUnprivileged(shell);
    shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exec 3<>\"$0\""), device});
    shell.waitForFinished();
    if (why)
        *why = QString::fromLocal8Bit(shell.readAllStandardError());
    return shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0;
}

struct TNobodyRun {
    bool Ran = false;      // false: not root, the test goes on in this process
    bool Passed = false;
    QByteArray Output;     // the child test's report
};

// Runs the test function now running once more, in a child process as nobody, when this test
// runs as root; the caller then gives the child's verdict and returns.
inline TNobodyRun RunAgainAsNobody()
{
    if (!RunningAsRoot())
        return {};
    QProcess again;
    RunUnprivileged(again);
    again.setProcessChannelMode(QProcess::MergedChannels);
    again.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(QTest::currentTestFunction())});
    const bool finished = again.waitForFinished(120000);
    return {true, finished && again.exitStatus() == QProcess::NormalExit && again.exitCode() == 0, again.readAll()};
}
