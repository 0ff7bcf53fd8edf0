#include "production/LineWorker.h"

#include "devicelink/ComPortProgrammator.h"
#include "platform/signals/TerminationSignals.h"
#include "production/LineEvent.h"
#include "production/RunExit.h"
#include "production/RunTargets.h"
#include "production/TargetRun.h"

#include <QElapsedTimer>
#include <QFile>

namespace {

constexpr qint64 ProgressIntervalMs = 100;

// Passes what a target does on to the parent as events. Progress goes out at most every
// ProgressIntervalMs (and at 100 %): a frame takes some 30 ms on the wire, and an event per
// frame would cost the host more than the frames do.
class TEventWatcher : public ITargetWatcher {
public:
    TEventWatcher(QTextStream &events, int module) : Events(events), Module(module) { SinceProgress.start(); }

    void AttemptStarting(int attempt) override
    {
        Send({.Kind = TLineEvent::TKind::Start, .Module = Module, .Attempt = attempt});
    }
    void Progress(int percent) override
    {
        if (percent < 100 && !SinceProgress.hasExpired(ProgressIntervalMs))
            return;
        SinceProgress.restart();
        Send({.Kind = TLineEvent::TKind::Progress, .Module = Module, .Percent = percent});
    }
    void Traced(const QString &line) override { Send({.Kind = TLineEvent::TKind::Traced, .Module = Module, .Text = line}); }
    // The parent keeps the attempts so far, in case this worker does not live to report the next.
    void AttemptEnded(const TTargetOutcome &outcome, bool tryingAgain) override
    {
        if (tryingAgain)
            Send({.Kind = TLineEvent::TKind::Attempted, .Module = Module, .Outcome = outcome});
    }

    void Send(const TLineEvent &event)
    {
        Events << event.Encode();
        Events.flush();
        if (Events.status() != QTextStream::Ok)
            StopTheRunningTarget();   // the parent is gone: nobody would learn how this module ends
    }

private:
    QTextStream &Events;
    const int Module;
    QElapsedTimer SinceProgress;
};

// The files of the line as the parent read them, until it closes the worker's standard input.
void takeInputsFromParent(QFile &given, TRunInputs &inputs)
{
    while (!given.atEnd())
        if (const auto input = DecodeLineInput(given.readLine()))
            inputs.Take(input->first, input->second);
}

// The line's plan, the first thing the parent gives; empty when it is not there or not sound.
std::optional<TRunPlan> planFromParent(QFile &given)
{
    if (!qEnvironmentVariableIsSet(LineWorkerMark) || !given.open(stdin, QIODevice::ReadOnly))
        return std::nullopt;
    return DecodeLinePlan(given.readLine());
}

} // namespace

int RunLineWorker(QTextStream &events, QTextStream &err)
{
    QFile given;
    const std::optional<TRunPlan> plan = planFromParent(given);
    if (!plan) {
        err << QStringLiteral("korvex-cli: %1 runs a line for the production run that starts it, which hands it the "
                              "line's plan; it was given none it could use.")
                   .arg(QLatin1String(LineWorkerOption))
            << '\n';
        return ExitLocalProblem;
    }
    SetFailureAudience(TFailureAudience::CommandLine);
    const TEditionLink link = RunEditionLink(plan->Edition);
    TRunInputs inputs(*plan);   // one image for the whole line is common
    takeInputsFromParent(given, inputs);
    for (const TRunTarget &target : RunTargets(*plan)) {
        if (const int signal = FirstTerminationSignal(); signal != 0)
            return ExitStatusAfterSignal(signal);   // the parent names the modules not tried
        if (events.status() != QTextStream::Ok)
            return ExitLocalProblem;   // the parent is gone: nobody would learn of another module
        const std::unique_ptr<TComPortProgrammator> programmator = link.CreateProgrammator();
        TEventWatcher watcher(events, target.Module);
        const TTargetOutcome outcome = TTargetRun(*plan, link, *programmator, watcher).Run(target, inputs.Of(target.FileName));
        watcher.Send({.Kind = TLineEvent::TKind::Done, .Module = target.Module, .Outcome = outcome});
    }
    const int signal = FirstTerminationSignal();
    return signal != 0 ? ExitStatusAfterSignal(signal) : ExitSuccess;
}
