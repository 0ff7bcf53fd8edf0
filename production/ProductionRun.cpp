#include "production/ProductionRun.h"

#include "platform/FileIdentity.h"
#include "platform/FileIo.h"
#include "platform/TerminationSignals.h"
#include "production/CliTargets.h"
#include "production/JUnitReport.h"
#include "production/LineDisplay.h"
#include "production/LineEvent.h"
#include "production/RetryReport.h"
#include "production/RunSummary.h"
#include "production/TargetRun.h"
#include "storage/WriteJournal.h"

#include <QEventLoop>
#include <QHash>
#include <QProcess>
#include <QTimer>

#include <memory>

namespace {

constexpr int SignalPollMs = 50;
constexpr int KeptErrorLines = 5;

// One line's worker and what it has said.
struct TLine {
    TLineModules Targets;
    std::unique_ptr<QProcess> Worker{};
    QByteArray Pending{};        // the part of an event line still to come
    QByteArray ErrorPending{};   // ... and of a line of its standard error
    QStringList ErrorTail{};     // the last lines of its standard error
    int Current = -1;          // the module the worker is at
};

class TLineRunner {
public:
    TLineRunner(const TCliOptions &options, const QList<TCliTarget> &targets, TLineDisplay &display)
        : Options(options), Display(display)
    {
        // Each file once, however many modules take it: one image for a whole line is common.
        QHash<QString, TTargetInput> inputs;
        for (const TCliTarget &target : targets) {
            auto input = inputs.constFind(target.FileName);
            if (input == inputs.constEnd())
                input = inputs.insert(target.FileName, DescribeTargetInput(options, target.FileName));
            Index.insert({target.Port, target.Module}, int(Outcomes.size()));
            Outcomes << TTargetOutcome{.Command = options.Command, .Target = target, .Input = *input};
        }
        for (const TLineModules &line : options.TargetLines())
            Lines.push_back(std::make_unique<TLine>(TLine{.Targets = line}));
        Jobs = options.Jobs > 0 ? options.Jobs : qMin(int(Lines.size()), TCliOptions::MaxDefaultJobs);
    }

    QList<TTargetOutcome> Run(const QString &program)
    {
        Program = program;
        QTimer signalPoll;
        QObject::connect(&signalPoll, &QTimer::timeout, [this] { TakeSignals(); });
        signalPoll.start(SignalPollMs);
        StartMore();
        if (Running > 0)
            Loop.exec();
        for (TTargetOutcome &outcome : Outcomes)
            if (!outcome.Tried() && outcome.NotTriedBecause.isEmpty())
                outcome.NotTriedBecause = Interrupted();
        return Outcomes;
    }

    int Signal = 0;   // the stop signal the run took

private:
    QString Interrupted() const { return QStringLiteral("interrupted (%1)").arg(SignalName(Signal)); }

    TTargetOutcome &OutcomeOf(int port, int module) { return Outcomes[Index.value({port, module})]; }

    void StartMore()
    {
        while (Signal == 0 && Running < Jobs && Next < Lines.size())
            Start(*Lines[Next++]);
        if (Running == 0 && Loop.isRunning())
            Loop.quit();
    }

    void Start(TLine &line)
    {
        line.Worker = std::make_unique<QProcess>();
        QProcess *worker = line.Worker.get();
        KeepFromTerminalSignals(*worker);
        QObject::connect(worker, &QProcess::readyReadStandardOutput, [this, &line] { Read(line); });
        QObject::connect(worker, &QProcess::readyReadStandardError, [this, &line] { ReadErrors(line); });
        QObject::connect(worker, &QProcess::finished, [this, &line] { Ended(line); });
        Display.Started(line.Targets.Port, -1, 1);
        worker->start(Program, LineWorkerArguments(Options, line.Targets));
        if (worker->waitForStarted()) {
            ++Running;
            return;
        }
        for (int module : line.Targets.Modules)
            OutcomeOf(line.Targets.Port, module).NotTriedBecause =
                QStringLiteral("the line's worker could not be started: %1").arg(worker->errorString());
    }

    void Read(TLine &line)
    {
        line.Pending += line.Worker->readAllStandardOutput();
        for (qsizetype end = line.Pending.indexOf('\n'); end >= 0; end = line.Pending.indexOf('\n')) {
            Take(line, TLineEvent::Decode(line.Pending.left(end), Options.Command));
            line.Pending.remove(0, end + 1);
        }
    }

    // A worker writes to its standard error only what no event carries (a crash's last words,
    // the system's complaints): kept for the row should it end without a word, and shown in a log.
    void ReadErrors(TLine &line)
    {
        line.ErrorPending += line.Worker->readAllStandardError();
        for (qsizetype end = line.ErrorPending.indexOf('\n'); end >= 0; end = line.ErrorPending.indexOf('\n')) {
            const QString said = QString::fromLocal8Bit(line.ErrorPending.left(end)).trimmed();
            line.ErrorPending.remove(0, end + 1);
            if (said.isEmpty())
                continue;
            line.ErrorTail << said;
            if (line.ErrorTail.size() > KeptErrorLines)
                line.ErrorTail.removeFirst();
            Display.Said(line.Targets.Port, line.Current, said);
        }
    }

    void Take(TLine &line, const TLineEvent &event)
    {
        const int port = line.Targets.Port;
        if (!Index.contains({port, event.Module}))
            return;   // a worker speaks of its own line's modules only; anything else is no event of ours
        switch (event.Kind) {
        case TLineEvent::TKind::Start:
            line.Current = event.Module;
            Display.Started(port, event.Module, event.Attempt);
            break;
        case TLineEvent::TKind::Progress:
            Display.Progress(port, event.Percent);
            break;
        case TLineEvent::TKind::Traced:
            Display.Said(port, event.Module, event.Text);
            break;
        case TLineEvent::TKind::Attempted:
            OutcomeOf(port, event.Module).Attempts = event.Outcome.Attempts;
            break;
        case TLineEvent::TKind::Done:
            line.Current = -1;
            OutcomeOf(port, event.Module) = event.Outcome;
            Display.Finished(event.Outcome);
            break;
        case TLineEvent::TKind::Unknown:
            break;
        }
    }

    // "the line's worker exited with status 3 before this module (it said: ...)": how the worker
    // ended, `when`, and its last words.
    QString HowEnded(const TLine &line, const QString &when) const
    {
        const QProcess &worker = *line.Worker;
        const QString how = worker.exitStatus() == QProcess::CrashExit
                                ? QStringLiteral("was killed by %1").arg(SignalName(worker.exitCode()))
                                : QStringLiteral("exited with status %1").arg(worker.exitCode());
        const QString said = line.ErrorTail.isEmpty()
                                 ? QString()
                                 : QStringLiteral(" (it said: %1)").arg(line.ErrorTail.join(QStringLiteral(" | ")));
        return QStringLiteral("the line's worker %1 %2%3").arg(how, when, said);
    }

    // A worker that ended without reporting a module it was at, or the modules after it, leaves
    // each of them a row that says how it ended.
    void Ended(TLine &line)
    {
        Read(line);
        ReadErrors(line);
        const int port = line.Targets.Port;
        if (line.Current >= 0) {
            TAttemptOutcome attempt;
            attempt.Stage = TTargetStage::Line;
            // The worker's write, if it had started one, left its record in the journal.
            attempt.Incomplete = TWriteJournal().Find(LineName({port, line.Current, {}}), line.Current).has_value();
            if (EndedAtOnce) {
                attempt.Class = TExitClass::Interrupted;
                attempt.Signal = Signal;
                attempt.Problem = QStringLiteral("the line's worker was ended at once by a second %1 during this module")
                                      .arg(SignalName(Signal));
            } else {
                attempt.Class = TExitClass::LocalProblem;
                attempt.Problem = HowEnded(line, QStringLiteral("during this module"));
            }
            TTargetOutcome &outcome = OutcomeOf(port, line.Current);
            outcome.Attempts << attempt;
            Display.Finished(outcome);
            line.Current = -1;
        }
        const QString notTried = Signal != 0 ? Interrupted() : HowEnded(line, QStringLiteral("before this module"));
        for (int module : line.Targets.Modules) {
            TTargetOutcome &outcome = OutcomeOf(port, module);
            if (!outcome.Tried() && outcome.NotTriedBecause.isEmpty())
                outcome.NotTriedBecause = notTried;
        }
        --Running;
        StartMore();
    }

    // The first signal lets each worker finish the exchange under way and starts no further
    // line; the second ends the workers at once.
    void TakeSignals()
    {
        const int caught = TerminationSignalsCaught();
        if (caught == SignalsTaken)
            return;
        SignalsTaken = caught;
        Signal = FirstTerminationSignal();
        EndedAtOnce = caught > 1;
        Display.Stopping(Signal, EndedAtOnce);
        for (const auto &line : Lines)
            if (line->Worker && line->Worker->state() != QProcess::NotRunning) {
                if (EndedAtOnce)
                    line->Worker->kill();
                else
                    PassSignalOn(*line->Worker, Signal);
            }
    }

    const TCliOptions &Options;
    TLineDisplay &Display;
    QString Program;
    QList<TTargetOutcome> Outcomes;
    QHash<std::pair<int, int>, int> Index;   // (port, module) -> its outcome
    std::vector<std::unique_ptr<TLine>> Lines;
    size_t Next = 0;   // the first line not started
    int Jobs = 1;
    int Running = 0;
    int SignalsTaken = 0;
    bool EndedAtOnce = false;
    QEventLoop Loop;
};

int exitStatus(const QList<TTargetOutcome> &outcomes)
{
    for (const TTargetOutcome &outcome : outcomes)
        if (!outcome.Succeeded())
            return ExitDeviceFailed;
    return ExitSuccess;
}

// Writes each report asked for; false, having said why, when one could not be written.
bool writeReports(const TCliOptions &options, const TRunRecord &run, const QList<TTargetOutcome> &outcomes,
                  QTextStream &err)
{
    bool written = true;
    const QList<std::tuple<QString, QString, QByteArray>> reports{
        {QStringLiteral("report"), options.ReportFile,
         options.ReportFile.isEmpty() ? QByteArray() : ReportJson(options, run, outcomes)},
        {QStringLiteral("JUnit file"), options.JUnitFile,
         options.JUnitFile.isEmpty() ? QByteArray() : JUnitXml(options, run, outcomes)}};
    for (const auto &[what, name, content] : reports) {
        if (name.isEmpty())
            continue;
        try {
            ReplaceFileContent(name, content);
        } catch (const EInOutError &e) {
            err << QStringLiteral("The %1 could not be written: %2").arg(what, e.message()) << '\n';
            written = false;
        }
    }
    return written;
}

} // namespace

int RunProductionRun(const TCliOptions &given, const QString &program, TCliConsole console)
{
    TCliOptions options = given;
    if (!options.RetryReport.isEmpty()) {
        const TRetryTargets retry = FailedTargetsOf(options);
        if (!retry.Problem.isEmpty()) {
            console.Err << retry.Problem << '\n';
            return ExitLocalProblem;
        }
        if (retry.Lines.isEmpty()) {
            console.Err << QStringLiteral("Every target of %1 succeeded; there is nothing to run again.").arg(options.RetryReport)
                        << '\n';
            return ExitSuccess;
        }
        options.Lines = retry.Lines;
    }
    const QList<TCliTarget> targets = CliTargets(options);
    if (const QString problem = CliTargetsProblem(options, targets); !problem.isEmpty()) {
        console.Err << problem << '\n';
        return ExitLocalProblem;
    }
    // Standard output may be carrying a report; the table must not end up in it.
    const bool outCarriesData = (!options.ReportFile.isEmpty() && IsStandardOutput(options.ReportFile))
                                || (!options.JUnitFile.isEmpty() && IsStandardOutput(options.JUnitFile));
    QTextStream &out = outCarriesData ? console.Err : console.Out;

    TRunRecord run = TRunRecord::Begin(options.Arguments);
    TLineDisplay display(console.Err, console.ErrIsTerminal, options.TargetLines(), options.Command);
    TLineRunner runner(options, targets, display);
    const QList<TTargetOutcome> outcomes = runner.Run(program);
    display.End();
    run.Signal = runner.Signal;
    run.End();
    out << SummaryTable(outcomes);
    out.flush();
    const bool reported = writeReports(options, run, outcomes, console.Err);
    if (run.Signal != 0)
        return ExitStatusAfterSignal(run.Signal);
    return reported ? exitStatus(outcomes) : ExitLocalProblem;
}
