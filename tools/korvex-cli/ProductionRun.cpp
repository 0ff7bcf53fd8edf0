/*
 * Runs one worker process per port, all at the same time, and gathers one row per target. The
 * targets are checked first; then TLineRunner starts the workers and waits in an event loop while
 * their signals deliver output. Each complete line of output becomes an event that updates the
 * display and, at a module's end, its row. Once the last worker has ended, the rows feed the
 * summary, the report and the exit status.
 */
#include "tools/korvex-cli/ProductionRun.h"

#include "platform/FileIo.h"
#include "tools/korvex-cli/CliTargets.h"
#include "tools/korvex-cli/LineDisplay.h"
#include "tools/korvex-cli/LineEvent.h"
#include "tools/korvex-cli/RunSummary.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>

#include <memory>

namespace {

// One line's worker and the rows of its modules.
struct TLine {
    int Port = 0;
    std::unique_ptr<QProcess> Worker;
    QByteArray Pending;   // the part of an event line still to come
    int Current = -1;     // the module the worker is at
};

class TLineRunner {
public:
    TLineRunner(const TCliOptions &options, const QList<TCliTarget> &targets, TLineDisplay &display)
        : Options(options), Display(display)
    {
        // Each target starts out as failed and not tried, and only news from its worker changes
        // that. A line that ends early therefore needs no clean-up for the modules it never
        // reached, and the rows keep the order of the targets whichever line finishes first.
        for (const TCliTarget &target : targets)
            Rows << TTargetRow{.Port = target.Port, .Module = target.Module, .FileName = target.FileName,
                               .Result = QStringLiteral("failed"), .Step = QStringLiteral("line"),
                               .Cause = QStringLiteral("not tried: the line's worker ended before this module")};
    }

    QList<TTargetRow> Run(const QString &program)
    {
        // Keeps the workers alive until the loop has ended. The signal handlers hold plain
        // pointers to the TLine objects, which stay valid while the vector grows because each
        // object has its own allocation.
        std::vector<std::unique_ptr<TLine>> lines;
        for (int port : Options.Ports)
            lines.push_back(Start(program, port));
        // With no worker running, nothing would be left to quit the loop and the call would never
        // return.
        if (Running > 0)
            Loop.exec();
        return Rows;
    }

private:
    std::unique_ptr<TLine> Start(const QString &program, int port)
    {
        auto line = std::make_unique<TLine>();
        line->Port = port;
        line->Worker = std::make_unique<QProcess>();
        TLine *raw = line.get();
        QObject::connect(raw->Worker.get(), &QProcess::readyReadStandardOutput, [this, raw] { Read(*raw); });
        QObject::connect(raw->Worker.get(), &QProcess::readyReadStandardError, [this, raw] {
            for (const QByteArray &said : raw->Worker->readAllStandardError().split('\n'))
                if (!said.isEmpty())
                    Display.Said(raw->Port, raw->Current, QString::fromLocal8Bit(said));
        });
        QObject::connect(raw->Worker.get(), &QProcess::finished, [this, raw] { Ended(*raw); });
        raw->Worker->start(program, LineWorkerArguments(Options, port));
        // QProcess does not emit finished for a process that failed to start, so such a line must
        // not be counted in Running; its rows get their cause here instead.
        if (raw->Worker->waitForStarted())
            ++Running;
        else
            FailLine(*raw, QStringLiteral("the line's worker could not be started: %1").arg(raw->Worker->errorString()));
        return line;
    }

    void Read(TLine &line)
    {
        line.Pending += line.Worker->readAllStandardOutput();
        // Output arrives in pieces that need not match lines. One piece may hold two events and
        // half of a third: the two are taken now, and the half waits in Pending for the rest.
        for (qsizetype end = line.Pending.indexOf('\n'); end >= 0; end = line.Pending.indexOf('\n')) {
            Take(line, TLineEvent::Decode(line.Pending.left(end)));
            line.Pending.remove(0, end + 1);
        }
    }

    void Take(TLine &line, const TLineEvent &event)
    {
        switch (event.Kind) {
        case TLineEvent::TKind::Start:
            line.Current = event.Module;
            Display.Started(line.Port, event.Module);
            break;
        case TLineEvent::TKind::Progress:
            Display.Progress(line.Port, event.Percent);
            break;
        case TLineEvent::TKind::Said:
            Display.Said(line.Port, event.Module, event.Text);
            break;
        case TLineEvent::TKind::Done:
            // Marks the module as accounted for, so that a worker ending after this does not fail
            // it in Ended.
            line.Current = -1;
            Record(event.Row);
            Display.Finished(event.Row);
            break;
        case TLineEvent::TKind::Unknown:
            break;
        }
    }

    void Record(const TTargetRow &row)
    {
        for (TTargetRow &known : Rows)
            if (known.Port == row.Port && known.Module == row.Module)
                known = row;
    }

    // A worker that ends before its last module (crashed, killed) fails the module it was at
    // and leaves the rest of its line failed as not tried.
    void Ended(TLine &line)
    {
        // Takes in output that is still unread before judging. A done event written just before
        // the exit would otherwise be missed, and its module reported as lost with the worker.
        Read(line);
        if (line.Current >= 0) {
            const QString how = line.Worker->exitStatus() == QProcess::CrashExit
                                    ? QStringLiteral("crashed")
                                    : QStringLiteral("ended with status %1").arg(line.Worker->exitCode());
            for (TTargetRow &row : Rows)
                if (row.Port == line.Port && row.Module == line.Current) {
                    // Result and Step still hold "failed" and "line" from the constructor, because
                    // no done event has replaced this row; only the cause needs to change.
                    row.Cause = QStringLiteral("the line's worker %1 during this module").arg(how);
                    Display.Finished(row);
                }
        }
        // The count can reach zero before Run has entered the loop. There is nothing to quit then,
        // and Run sees the zero and does not enter it.
        if (--Running == 0 && Loop.isRunning())
            Loop.quit();
    }

    // Only for a worker that never started: none of its line's modules has a row of its own yet.
    void FailLine(const TLine &line, const QString &cause)
    {
        for (TTargetRow &row : Rows)
            if (row.Port == line.Port)
                row.Cause = cause;
    }

    const TCliOptions &Options;
    TLineDisplay &Display;
    QList<TTargetRow> Rows;
    int Running = 0;
    QEventLoop Loop;
};

int exitStatus(const QList<TTargetRow> &rows)
{
    for (const TTargetRow &row : rows)
        if (row.Failed())
            return ExitDeviceFailed;
    return ExitSuccess;
}

} // namespace

int RunProductionRun(const TCliOptions &options, const QString &program, TCliConsole console)
{
    const QList<TCliTarget> targets = CliTargets(options);
    // Must come before any worker is started, so that a refused run leaves the ports and files
    // untouched.
    if (const QString problem = CliTargetsProblem(options, targets); !problem.isEmpty()) {
        console.Err << problem << '\n';
        return ExitLocalProblem;
    }
    const QDateTime started = QDateTime::currentDateTimeUtc();
    TLineDisplay display(console.Err, console.ErrIsTerminal, options.Ports, int(options.Modules.size()),
                         CliCommandName(options.Command));
    const QList<TTargetRow> rows = TLineRunner(options, targets, display).Run(program);
    display.End();
    if (rows.size() > 1)
        console.Out << SummaryTable(rows);
    console.Out.flush();
    // Written for failed targets as well. If writing it fails, that status is returned in place of
    // the one the rows would give.
    if (!options.ReportFile.isEmpty()) {
        try {
            ReplaceFileContent(options.ReportFile, ReportJson(options, started, rows));
        } catch (const EInOutError &e) {
            console.Err << "The report could not be written: " << e.message() << '\n';
            return ExitLocalProblem;
        }
    }
    return exitStatus(rows);
}
