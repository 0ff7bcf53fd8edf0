#pragma once
// A program a test ran as a process of its own: how it ended and what it said on each stream.

#include <QByteArray>
#include <QProcess>
#include <QString>

struct TProgramRun {
    int ExitCode = -1;   // -1 when it crashed or did not end in time
    QProcess::ExitStatus Status = QProcess::CrashExit;
    QString Out, Err;
    QByteArray OutBytes;   // standard output as it came, for data
};

// Waits up to `timeoutMs` for `process`, started already, to end, and takes what it said.
inline TProgramRun FinishedRun(QProcess &process, int timeoutMs = 60000)
{
    TProgramRun run;
    if (!process.waitForFinished(timeoutMs))
        return run;
    run.Status = process.exitStatus();
    run.ExitCode = run.Status == QProcess::NormalExit ? process.exitCode() : -1;
    run.OutBytes = process.readAllStandardOutput();
    run.Out = QString::fromLocal8Bit(run.OutBytes);
    run.Err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}
