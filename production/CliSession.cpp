/*
 * Takes one target from parsed options to an exit status. The output paths are checked first, then
 * the signing rules and the input file are read, and only then does the target run, under a
 * watcher that prints progress, frames and retries as they happen. The final outcome is turned
 * into sentences here, after the run. A bad output path or a target that was never tried returns
 * early.
 */
#include "production/CliSession.h"

#include "devicelink/DeviceFailure.h"
#include "platform/files/FileIdentity.h"
#include "platform/signals/TerminationSignals.h"
#include "production/CliTargets.h"
#include "production/HeldReleases.h"
#include "production/KeysListing.h"
#include "production/OutcomeSentences.h"
#include "production/ProgressReport.h"
#include "production/TargetRun.h"

namespace {

// The console as the target goes: its progress, its frames, and each failed attempt that is
// tried again.
class TConsoleWatcher : public ITargetWatcher {
public:
    TConsoleWatcher(QTextStream &err, bool terminal, int attempts) : Err(err), Bar(err, terminal), Attempts(attempts) {}

    void AttemptStarting(int) override {}
    void Progress(int percent) override { Bar.Show(percent); }
    void Traced(const QString &line) override
    {
        // Flushed line by line, so that a frame shows when it is traced and not when the stream's
        // buffer fills.
        Err << line << '\n';
        Err.flush();
    }
    void AttemptEnded(const TTargetOutcome &outcome, bool tryingAgain) override
    {
        // Ends the bar before any sentence, as both write to the same stream. The last attempt
        // needs this too, though its sentences are left to RunCliSession, which would otherwise
        // tell them twice.
        Bar.Finish();
        if (!tryingAgain)
            return;
        // The attempt that just failed is already counted in the outcome: with one on record and
        // Attempts at 3, this says "attempt 2 of 3".
        Err << AttemptSentences(outcome, outcome.Last()).Failed
            << QStringLiteral("Trying again from the start (attempt %1 of %2).")
                   .arg(QString::number(outcome.Attempts.size() + 1), QString::number(Attempts))
            << '\n';
        Err.flush();
    }

private:
    QTextStream &Err;
    TProgressReport Bar;
    const int Attempts;
};

} // namespace

int RunCliSession(const TCliOptions &options, const TEditionLink &link, TComPortProgrammator &programmator,
                  TCliConsole console)
{
    SetFailureAudience(TFailureAudience::CommandLine);   // this run opens and connects by itself
    const TCliTarget target = CliTargets(options).first();
    // Standard output may be carrying the data segment; sentences must not end up in it.
    const bool outCarriesData = options.Command == TCliCommand::ReadData && IsStandardOutput(target.FileName);
    QTextStream &out = outCarriesData ? console.Err : console.Out;

    if (const QString problem = RunOutputsProblem(options, {target}); !problem.isEmpty()) {
        console.Err << problem << '\n';
        return ExitLocalProblem;
    }
    TRunInputs inputs(options);
    TellSigningRuleProblems(inputs.SigningRules(), console.Err);
    const TPreparedInput &input = inputs.Of(target.FileName);
    // An input with a problem gets no signature sentence, but does not end the run here: it is
    // handed to the target run as it is.
    if (input.Facts.Signature && input.Problem.isEmpty()) {
        out << input.Facts.Signature->Sentence(target.FileName) << '\n';   // who made it, before a frame goes out
        out.flush();
    }
    TConsoleWatcher watcher(console.Err, console.ErrIsTerminal, options.Attempts);
    TTargetOutcome outcome = TTargetRun(options, link, programmator, watcher, console.OutIsTerminal).Run(target, input);
    // Without an attempt there is no Last() to describe, so the cause is told instead, and the
    // status is worked out from the first termination signal.
    if (!outcome.Tried()) {
        console.Err << outcome.Cause() << '\n';
        return ExitStatusAfterSignal(FirstTerminationSignal());
    }
    // Must come before AttemptSentences, which is given the outcome with the release already named
    // in it.
    if (const auto releases = ReadRunReleases(options, inputs.SigningRules().Keys, console.Err))
        NameHeldRelease(outcome, *releases);
    const TAttemptSentences told = AttemptSentences(outcome, outcome.Last());
    if (options.Command == TCliCommand::Info && !told.Done.isEmpty())
        out << TargetText(target) << ": ";   // which port and module the module's account is of
    out << told.Done;
    console.Err << told.Failed;
    out.flush();
    console.Err.flush();
    return ExitStatusOf(outcome.Last());
}
