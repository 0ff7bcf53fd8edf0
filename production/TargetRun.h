#pragma once
// Runs one target from start to end: checks its file, opens the port, connects the edition's
// way, runs the command, reads the write back, disconnects and closes; again from its start
// after a failure at the module while attempts are left. Says nothing itself: what happens is
// told to a watcher while it lasts and returned as a value at the end.

#include "production/RunPlan.h"
#include "production/RunTargets.h"
#include "production/TargetOutcome.h"

#include "devicelink/ApplicationImage.h"
#include "releases/SigningRules.h"
#include "storage/WriteJournal.h"

#include <QHash>

#include <optional>

class TComPortProgrammator;
class TLoader;

// A target's file, read once before its first attempt, so that what the records hash is what
// is written.
struct TPreparedInput {
    TTargetInput Facts;
    std::optional<TApplicationImage> Image;   // write-app: the image, checked
    std::optional<QByteArray> Data;           // write-data: the file's bytes, as they were read
    QString Problem;                          // why the file cannot be used; empty when it can
};

class ITargetWatcher {
public:
    virtual ~ITargetWatcher() = default;
    virtual void AttemptStarting(int attempt) = 0;         // counted from 1
    virtual void Progress(int percent) = 0;                // of the command, 0 to 100
    virtual void Traced(const QString &line) = 0;          // a frame in hex, with --trace
    // `tryingAgain`: another attempt follows from the target's start.
    virtual void AttemptEnded(const TTargetOutcome &outcome, bool tryingAgain) = 0;
};

class TTargetRun {
public:
    // The programmer must be the edition's (the one its link creates), with its port closed.
    // `outIsTerminal`: standard output is a terminal, which takes no data segment.
    TTargetRun(const TRunPlan &plan, const TEditionLink &link, TComPortProgrammator &programmator,
               ITargetWatcher &watcher, bool outIsTerminal = false);

    // With the target's file as the run read it (TRunInputs).
    TTargetOutcome Run(const TRunTarget &target, TPreparedInput input);

private:
    TAttemptOutcome Attempt(const TRunTarget &target, TPreparedInput &input);
    TAttemptOutcome AttemptOnTheLine(const TRunTarget &target, TPreparedInput &input);
    // On a connected module; a read-data leaves the hash of what it read in `input`.
    TAttemptOutcome RunCommand(const TRunTarget &target, TPreparedInput &input, TLoader &loader);
    // Reads the connected module's descriptor: what it holds and whether that is the input's image.
    // A module whose last write from this computer did not finish holds nothing for certain.
    TAttemptOutcome AskWhatItHolds(const TRunTarget &target, const TPreparedInput &input, TLoader &loader);
    // The line the target's port opened as; the journal's records are of it.
    TLineIdentity OpenLine(const TRunTarget &target) const;
    // What the command came to, from the device layer's record of it.
    TAttemptOutcome CommandOutcome(bool done, const TDeviceFailure &failure, TPreparedInput &input) const;

    const TRunPlan &Plan;
    const TEditionLink &Link;
    TComPortProgrammator &Programmator;
    ITargetWatcher &Watcher;
    const bool OutIsTerminal;
    const TWriteJournal Journal;
};

// Asks the target that runs now, if any, to stop before its next frame. Only sets a lock-free
// flag, so that a signal handler may call it.
void StopTheRunningTarget();

// Reads the target's file, for a command that reads one: its absolute path, the SHA-256 of its
// content and, for write-app, its signature by `rules` and the image, checked. A file the rules
// refuse has that refusal for its problem.
TPreparedInput PrepareTargetInput(const TRunPlan &plan, const TSigningRules &rules, const QString &fileName);

// The files of one run, each read and hashed once however many targets and checks ask for it,
// so that the checks, the records and the frames all speak of one content.
class TRunInputs {
public:
    // The signing rules are read for the commands that look at signatures (write-app, and info
    // for its releases folder); the others have none.
    explicit TRunInputs(const TRunPlan &plan)
        : Plan(plan),
          Rules(plan.Command == TRunCommand::WriteApplication || plan.Command == TRunCommand::Info
                    ? SigningRulesOfThisComputer(plan.RequireSigned)
                    : TSigningRules{}) {}
    const TPreparedInput &Of(const QString &fileName);   // read when first asked for
    // `fileName` as it was read already, elsewhere: it is not read again.
    void Take(const QString &fileName, const TPreparedInput &input) { Inputs.insert(fileName, input); }
    const TSigningRules &SigningRules() const { return Rules; }

private:
    const TRunPlan Plan;
    const TSigningRules Rules;
    QHash<QString, TPreparedInput> Inputs;
};

// What stops a target of a production run before its port is opened (a file that cannot be
// read or written, an image that fails its checks); empty when it may go ahead.
QString TargetFileProblem(const TRunPlan &plan, const QString &fileName, TRunInputs &inputs);
