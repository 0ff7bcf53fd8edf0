#pragma once
// What one target of a run came to, as a value. The one-target run's sentences, the summary's
// row, the JSON report's object and the JUnit test case are all made from it, and a line worker
// sends it to its parent as its values (see LineEvent.h), so none of them ever has to read
// another's text.

#include "devicelink/DeviceFailure.h"
#include "devicelink/SegmentDescriptor.h"
#include "production/RunPlan.h"
#include "production/RunTargets.h"
#include "releases/ReleaseFolder.h"
#include "releases/ReleaseSignature.h"
#include "storage/WriteJournal.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// How a target's attempt ended, which is also what a one-target run exits with.
enum class TExitClass {
    Success,        // exit status 0
    ModuleFailed,   // 1: the module did not answer, refused, or did not read back what was written
    LocalProblem,   // 2: a file, an image, a port that would not open: nothing the module did
    Interrupted,    // 128 + the signal: stopped by a signal after the exchange under way
    Differs,        // 3: info with an image: the module answered, and holds another application
};

// Where an attempt stopped, as the user names the step ("write-app: ...").
enum class TTargetStage { File, Open, Connect, Command, Verify, Line };

// The target's file as the run read it (write-app, write-data) or wrote it (read-data).
// A target's "port" in a report: the COM number, or a network line's address as text, so that
// the report names the line as the user did; ReportedPort reads either back, nothing for anything
// else, a number outside 1 to 255 among it.
QJsonValue PortToJson(const TNamedLine &port);
std::optional<TNamedLine> ReportedPort(const QJsonValue &value);

struct TTargetInput {
    QString Path;     // absolute
    QString Sha256;   // of the content, in hex; empty when there is none (yet)
    QString Format{};  // write-app, info: "application image", or the firmware's format ("Intel HEX")
    std::optional<TSegmentDescriptor> Image;   // write-app: what the image leaves in the module
    std::optional<TReleaseSignature> Signature{};   // write-app: who signed the file, checked over its bytes
};

// A signature as the reports and a line worker's events carry it; the key's file is this
// computer's, and stays out.
QJsonObject SignatureToJson(const TReleaseSignature &signature);
std::optional<TReleaseSignature> SignatureFromJson(const QJsonValue &value);

struct TAttemptOutcome {
    TExitClass Class = TExitClass::Success;
    TTargetStage Stage = TTargetStage::Command;   // where it ended; meaningless on success
    TDeviceFailure Failure{};   // the device layer's record, as it is; no cause for a problem no step of it names
    QString Problem{};          // that problem, in one sentence: a local file, the line's worker
    // A write's record in the journal that could not be cleared or brought up to date, and what
    // the journal says now (see TJournaledWrite::Finish); told beside the outcome, even a success.
    QString JournalProblem{};
    qint64 BytesAcknowledged = 0;   // accepted by the module (written), or read from it
    bool ReadBack = false;          // what was written was read back and matched
    bool Incomplete = false;        // the module's application or data segment is now half-written
    bool AlreadyThere = false;      // the module holds the image already: nothing was written
    // info, --skip-same: the module's last write from this computer, which did not finish
    std::optional<TUnfinishedWrite> Unfinished{};
    std::optional<TSegmentDescriptor> Held{};   // what the module holds, where it was asked (info, --skip-same)
    QByteArray Answer{};            // info: the bootloader's reply to the Connect frame
    int Signal = 0;                 // Interrupted: the signal that stopped it
    qint64 Milliseconds = 0;

    // The failure or the problem, and the journal's problem after it.
    QString Cause() const;
};

struct TTargetOutcome {
    TRunCommand Command = TRunCommand::WriteApplication;
    TRunTarget Target{};
    TTargetInput Input{};
    QList<TAttemptOutcome> Attempts{};   // first to last; empty: the target was not tried
    QString NotTriedBecause{};         // "interrupted", "the line's worker ended ...", when not tried
    // info: which release of the releases folder the module holds, where there is a folder and
    // no standing journal record; named by the run from what the module's descriptor says
    std::optional<TReleaseMatch> HeldRelease{};

    bool Tried() const { return !Attempts.isEmpty(); }
    const TAttemptOutcome &Last() const { return Attempts.last(); }   // Tried() only
    bool Succeeded() const { return Tried() && Last().Class == TExitClass::Success; }

    // "verified", "written", "read", "already there", "answered", "differs", "failed", "incomplete",
    // "interrupted", "not tried"
    QString Result() const;
    QString StepName() const;  // the step that failed as the user names it; empty on success or not tried
    QString Cause() const;     // what went wrong there (on success, the journal's problem), or why the target was not tried
    qint64 Milliseconds() const;   // of every attempt

    // The report's object for the target, for people and their tools: never read back.
    QJsonObject ToJson() const;
};

// "open", "connect", "write-app", "verify", ...
QString StageName(TTargetStage stage, TRunCommand command);
QString AttemptResult(const TAttemptOutcome &attempt, TRunCommand command);

// The exit status of a one-target run that ended so.
int ExitStatusOf(const TAttemptOutcome &attempt);
