#include "production/ProductionRun.h"

#include "devicelink/JournaledWrite.h"
#include "platform/files/FileIdentity.h"
#include "platform/files/FileIo.h"
#include "platform/signals/SignalNames.h"
#include "platform/signals/TerminationSignals.h"
#include "production/HeldReleases.h"
#include "production/JUnitReport.h"
#include "production/KeysListing.h"
#include "production/LineEvent.h"
#include "production/LineWorker.h"
#include "production/RetryReport.h"
#include "production/RunExit.h"
#include "production/RunSummary.h"
#include "production/RunTargets.h"
#include "production/RunWatcher.h"
#include "production/TargetRun.h"
#include "storage/WriteJournal.h"

#include <QEventLoop>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QTimer>

#include <memory>

namespace {

constexpr int SignalPollMs = 50;
constexpr int UnansweredSignalMs = 1000;   // a worker told to end at once that is still there is killed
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
    TLineRunner(const TRunPlan &plan, const QList<TRunTarget> &targets, TRunInputs &inputs, IRunWatcher &watcher)
        : Plan(plan), Inputs(inputs), Watcher(watcher)
    {
        for (const TRunTarget &target : targets) {
            Index.insert({target.Port, target.Module}, int(Outcomes.size()));
            Outcomes << TTargetOutcome{.Command = plan.Command, .Target = target, .Input = inputs.Of(target.FileName).Facts};
        }
        for (const TLineModules &line : plan.Lines)
            Lines.push_back(std::make_unique<TLine>(TLine{.Targets = line}));
        Jobs = plan.Jobs > 0 ? plan.Jobs : qMin(int(Lines.size()), TRunPlan::MaxDefaultJobs);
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

    TTargetOutcome &OutcomeOf(const TNamedLine &port, int module) { return Outcomes[Index.value({port, module})]; }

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
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(LineWorkerMark), QStringLiteral("1"));
        worker->setProcessEnvironment(environment);
        QObject::connect(worker, &QProcess::readyReadStandardOutput, [this, &line] { Read(line); });
        QObject::connect(worker, &QProcess::readyReadStandardError, [this, &line] { ReadErrors(line); });
        QObject::connect(worker, &QProcess::finished, [this, &line] { Ended(line); });
        Watcher.Started(line.Targets.Port, -1, 1);
        worker->start(Program, {QLatin1String(LineWorkerOption)});
        if (worker->waitForStarted()) {
            GiveInputs(line);
            ++Running;
            return;
        }
        for (int module : line.Targets.Modules)
            OutcomeOf(line.Targets.Port, module).NotTriedBecause =
                QStringLiteral("the line's worker could not be started: %1").arg(worker->errorString());
    }

    // The line's part of the plan, then its files as this run read them: the worker writes what
    // the checks and the records saw, without reading them again.
    void GiveInputs(TLine &line)
    {
        line.Worker->write(EncodeLinePlan(Plan, line.Targets));
        QSet<QString> given;
        for (int module : line.Targets.Modules) {
            const QString &fileName = OutcomeOf(line.Targets.Port, module).Target.FileName;
            if (!given.contains(fileName))
                line.Worker->write(EncodeLineInput(fileName, Inputs.Of(fileName)));
            given << fileName;
        }
        line.Worker->closeWriteChannel();
    }

    void Read(TLine &line)
    {
        line.Pending += line.Worker->readAllStandardOutput();
        for (qsizetype end = line.Pending.indexOf('\n'); end >= 0; end = line.Pending.indexOf('\n')) {
            Take(line, TLineEvent::Decode(line.Pending.left(end), Plan.Command));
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
            Watcher.Said(line.Targets.Port, line.Current, said);
        }
    }

    void Take(TLine &line, const TLineEvent &event)
    {
        const TNamedLine port = line.Targets.Port;
        if (!Index.contains({port, event.Module}))
            return;   // a worker speaks of its own line's modules only; anything else is no event of ours
        switch (event.Kind) {
        case TLineEvent::TKind::Start:
            line.Current = event.Module;
            Watcher.Started(port, event.Module, event.Attempt);
            break;
        case TLineEvent::TKind::Progress:
            Watcher.Progress(port, event.Percent);
            break;
        case TLineEvent::TKind::Traced:
            Watcher.Said(port, event.Module, event.Text);
            break;
        case TLineEvent::TKind::Attempted:
            OutcomeOf(port, event.Module).Attempts = event.Outcome.Attempts;
            Watcher.AttemptFailed(event.Outcome);
            break;
        case TLineEvent::TKind::Done: {
            line.Current = -1;
            TTargetOutcome &outcome = OutcomeOf(port, event.Module);
            const TRunTarget target = outcome.Target;   // with its line, as this run resolved it
            outcome = event.Outcome;
            outcome.Target = target;
            Watcher.Finished(outcome);
            break;
        }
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
        const TNamedLine port = line.Targets.Port;
        if (line.Current >= 0) {
            TAttemptOutcome attempt;
            attempt.Stage = TTargetStage::Line;
            // The worker's write, if it had started one, left its record in the journal.
            attempt.Incomplete =
                FindUnfinishedWrite(TWriteJournal(), LineOf(OutcomeOf(port, line.Current).Target), port.Text(),
                                    line.Current).has_value();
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
            Watcher.Finished(outcome);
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

    // The first signal lets each worker stop at its exchange under way and starts no further
    // line; the second is passed on too, which a worker answers by handing back its port and
    // ending at once. One that has not ended a second later is killed. A poll passes one signal
    // on at most, so that a worker never gets two at once, which it would take for one.
    void TakeSignals()
    {
        if (qMin(TerminationSignalsCaught(), 2) == SignalsTaken)
            return;
        ++SignalsTaken;
        Signal = FirstTerminationSignal();
        EndedAtOnce = SignalsTaken > 1;
        Watcher.Stopping(Signal, EndedAtOnce);
        ForEachRunningWorker([this](QProcess &worker) { PassSignalOn(worker, Signal); });
        if (EndedAtOnce)
            QTimer::singleShot(UnansweredSignalMs, &Loop, [this] {
                ForEachRunningWorker([](QProcess &worker) { worker.kill(); });
            });
    }

    template <typename TAction>
    void ForEachRunningWorker(TAction action)
    {
        for (const auto &line : Lines)
            if (line->Worker && line->Worker->state() != QProcess::NotRunning)
                action(*line->Worker);
    }

    const TRunPlan &Plan;
    TRunInputs &Inputs;
    IRunWatcher &Watcher;
    QString Program;
    QList<TTargetOutcome> Outcomes;
    QHash<std::pair<TNamedLine, int>, int> Index;   // (port, module) -> its outcome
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

// The report and the JUnit file, held from before the first port opens to the end: a pipe
// without a reader is found out before any module is written.
struct TReportDestinations {
    TReservedStream Report, JUnit;

    QString Reserve(const TRunPlan &plan)
    {
        for (const auto &[option, name, stream] : {std::tuple{"--report", plan.ReportFile, &Report},
                                                   std::tuple{"--junit", plan.JUnitFile, &JUnit}})
            if (!name.isEmpty())
                if (const QString refused = stream->Reserve(name); !refused.isEmpty())
                    return QStringLiteral("%1: %2").arg(QLatin1String(option), refused);
        return {};
    }
};

// Writes each report asked for; false, having said why, when one could not be written.
bool writeReports(const TRunPlan &plan, const TRunRecord &run, const QList<TTargetOutcome> &outcomes,
                  QTextStream &err)
{
    bool written = true;
    const QList<std::tuple<QString, QString, QByteArray>> reports{
        {QStringLiteral("report"), plan.ReportFile,
         plan.ReportFile.isEmpty() ? QByteArray() : ReportJson(plan, run, outcomes)},
        {QStringLiteral("JUnit file"), plan.JUnitFile,
         plan.JUnitFile.isEmpty() ? QByteArray() : JUnitXml(plan, run, outcomes)}};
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

// The run as it will go: with a report to retry, its failed targets. Empty, having said why,
// when it must not start; with no lines left when the report's targets all succeeded.
std::optional<TRunPlan> retryRun(const TRunPlan &given, TRunInputs &inputs, QTextStream &err)
{
    const TRetryTargets retry = FailedTargetsOf(given, inputs);
    if (!retry.Problem.isEmpty()) {
        err << retry.Problem << '\n';
        return std::nullopt;
    }
    TRunPlan plan = given;
    plan.Lines = retry.Lines;
    return plan;
}

int exitStatusAfter(const TRunRecord &run, const QList<TTargetOutcome> &outcomes, bool reported)
{
    if (run.Signal != 0)
        return ExitStatusAfterSignal(run.Signal);
    return reported ? exitStatus(outcomes) : ExitLocalProblem;
}

} // namespace

int RunProductionRun(const TRunPlan &given, const QString &program, IRunWatcher &watcher, QTextStream &out,
                     QTextStream &err)
{
    if (qEnvironmentVariableIsSet(LineWorkerMark)) {
        err << QStringLiteral("korvex-cli: a line worker runs its own line only, and starts no run of its own.") << '\n';
        return ExitLocalProblem;
    }
    TRunInputs inputs(given);
    const std::optional<TRunPlan> settled = given.Retry ? retryRun(given, inputs, err) : given;
    if (!settled)
        return ExitLocalProblem;
    const TRunPlan &plan = *settled;
    TellSigningRuleProblems(inputs.SigningRules(), err);
    if (plan.Retry && plan.Lines.isEmpty()) {
        err << QStringLiteral("Every target of %1 succeeded; there is nothing to run again.").arg(plan.Retry->File) << '\n';
        return ExitSuccess;
    }
    const QList<TRunTarget> targets = RunTargets(plan);
    TReportDestinations destinations;
    QString problem = RunTargetsProblem(plan, targets, inputs);
    if (problem.isEmpty())
        problem = destinations.Reserve(plan);
    if (!problem.isEmpty()) {
        err << problem << '\n';
        return ExitLocalProblem;
    }
    // Standard output may be carrying a report; the table must not end up in it.
    const bool outCarriesData = (!plan.ReportFile.isEmpty() && IsStandardOutput(plan.ReportFile))
                                || (!plan.JUnitFile.isEmpty() && IsStandardOutput(plan.JUnitFile));
    QTextStream &summary = outCarriesData ? err : out;

    TRunRecord run = TRunRecord::Begin(plan.Arguments);
    watcher.RunStarting(plan.Lines, plan.Command);
    TLineRunner runner(plan, targets, inputs, watcher);
    QList<TTargetOutcome> outcomes = runner.Run(program);
    watcher.RunEnded();
    if (const auto releases = ReadRunReleases(plan, inputs.SigningRules().Keys, err))
        for (TTargetOutcome &outcome : outcomes)
            NameHeldRelease(outcome, *releases);
    run.Signal = runner.Signal;
    run.End();
    summary << SummaryTable(outcomes);
    summary.flush();
    return exitStatusAfter(run, outcomes, writeReports(plan, run, outcomes, err));
}
