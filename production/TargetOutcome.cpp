/*
 * Turns what became of a target into the words, exit statuses and JSON that are shown and
 * reported. Small name switches feed the JSON builders, and a target's object is put together from
 * its attempts' objects, which carry the failure and descriptor objects in turn. The target's own
 * result, step, cause and byte count come from its last attempt, while its time is the sum over
 * its attempts. Ports and signatures also have a function that reads them back, so each of those
 * pairs has to change together. Nothing here keeps state between calls.
 */
#include "production/TargetOutcome.h"

#include "platform/network/NetworkAddress.h"
#include "platform/files/NumberText.h"
#include "platform/signals/SignalNames.h"

#include <QJsonArray>

namespace {

// The device layer's names for its steps and causes, as the report carries
// them; a switch, so that a new step or cause cannot be left without a name.
const char *stepKey(TFailureStep step)
{
    switch (step) {
    case TFailureStep::None: return "None";
    case TFailureStep::NotStarted: return "NotStarted";
    case TFailureStep::OpenPort: return "OpenPort";
    case TFailureStep::ClosePort: return "ClosePort";
    case TFailureStep::ConnectFrame: return "ConnectFrame";
    case TFailureStep::SelectFrame: return "SelectFrame";
    case TFailureStep::ImageFile: return "ImageFile";
    case TFailureStep::ImageDescriptor: return "ImageDescriptor";
    case TFailureStep::FlashInit: return "FlashInit";
    case TFailureStep::BodyFrame: return "BodyFrame";
    case TFailureStep::SegmentDescriptorRead: return "SegmentDescriptorRead";
    case TFailureStep::DataSegmentRead: return "DataSegmentRead";
    case TFailureStep::DataFile: return "DataFile";
    case TFailureStep::DataFrame: return "DataFrame";
    case TFailureStep::Verify: return "Verify";
    }
    // Reached only by a value outside the enumeration. QLatin1String takes a null pointer as an
    // empty text, so the report would then hold an empty name.
    return nullptr;
}

const char *causeKey(TFailureCause cause)
{
    switch (cause) {
    case TFailureCause::None: return "None";
    case TFailureCause::NotConnected: return "NotConnected";
    case TFailureCause::PortNotOpen: return "PortNotOpen";
    case TFailureCause::PortAlreadyOpen: return "PortAlreadyOpen";
    case TFailureCause::PortGone: return "PortGone";
    case TFailureCause::PortMissing: return "PortMissing";
    case TFailureCause::PortBusy: return "PortBusy";
    case TFailureCause::PortNoPermission: return "PortNoPermission";
    case TFailureCause::PortOther: return "PortOther";
    case TFailureCause::WriteFailed: return "WriteFailed";
    case TFailureCause::NoReply: return "NoReply";
    case TFailureCause::ShortReply: return "ShortReply";
    case TFailureCause::BadCrc: return "BadCrc";
    case TFailureCause::TelnetOnRawLine: return "TelnetOnRawLine";
    case TFailureCause::InvalidFrame: return "InvalidFrame";
    case TFailureCause::BadImage: return "BadImage";
    case TFailureCause::FileError: return "FileError";
    case TFailureCause::FileTooLarge: return "FileTooLarge";
    case TFailureCause::ReadBackDiffers: return "ReadBackDiffers";
    case TFailureCause::Interrupted: return "Interrupted";
    }
    return nullptr;
}

// The enumerators travel as names, so reordering them does not change a report. The byte count
// goes through double, which is exact for whole numbers up to 2^53.
QJsonObject failureToJson(const TDeviceFailure &failure)
{
    return {{"step", QLatin1String(stepKey(failure.Step))},
            {"cause", QLatin1String(causeKey(failure.Cause))},
            {"frame", failure.Frame},
            {"frames", failure.Frames},
            {"replyExpected", failure.ReplyExpected},
            {"replyReceived", failure.ReplyReceived},
            {"bytesAcknowledged", double(failure.BytesAcknowledged)},
            {"moduleIncomplete", failure.ModuleIncomplete},
            {"reason", failure.Reason},
            {"text", failure.Text}};
}

// The division is done in floating point to keep the fraction: 1500 gives 1.5, where whole numbers
// would give 1.
double seconds(qint64 milliseconds)
{
    return double(milliseconds) / 1000.0;
}

// Serves both the image to be written and what the module holds, so the two objects in a report
// can be compared key by key.
QJsonObject descriptorToJson(const TSegmentDescriptor &descriptor)
{
    return {{"length", descriptor.BodyLength()}, {"crc", HexDigits(descriptor.BodyCrc(), 4)}, {"word2", descriptor.Word2()},
            {"descriptor", descriptor.WordsText()}};
}

// The keys in the first block are present for each attempt; "failure", "held", "answer" and
// "unfinished" are added only where there is something to tell, so a reader has to expect them to
// be missing.
QJsonObject attemptToJson(const TAttemptOutcome &attempt, TRunCommand command)
{
    const bool failed = attempt.Class != TExitClass::Success;
    QJsonObject object{{"result", AttemptResult(attempt, command)},
                       {"exit", ExitStatusOf(attempt)},
                       {"step", failed ? StageName(attempt.Stage, command) : QString()},
                       {"cause", failed ? attempt.Cause() : attempt.JournalProblem},
                       {"bytes", double(attempt.BytesAcknowledged)},
                       {"verified", attempt.ReadBack},
                       {"incomplete", attempt.Incomplete},
                       {"seconds", seconds(attempt.Milliseconds)}};
    // A problem with no device step behind it, such as an unreadable file, gets no "failure"
    // object; its sentence still stands in "cause".
    if (attempt.Failure.IsFailure())
        object.insert("failure", failureToJson(attempt.Failure));
    if (attempt.Held) {
        QJsonObject held = descriptorToJson(*attempt.Held);
        held.insert("crcHolds", attempt.Held->CrcHolds());
        held.insert("summary", attempt.Held->Summary());
        object.insert("held", held);
    }
    // Raw bytes become spaced capitals: the bytes 1 and 162 give "01 A2".
    if (!attempt.Answer.isEmpty())
        object.insert("answer", QString::fromLatin1(attempt.Answer.toHex(' ').toUpper()));
    if (attempt.Unfinished)
        object.insert("unfinished", attempt.Unfinished->ToJson());
    return object;
}

} // namespace

// The Command stage has no word of its own and takes the command's name, which is why the command
// has to be passed in.
QString StageName(TTargetStage stage, TRunCommand command)
{
    switch (stage) {
    case TTargetStage::File: return QStringLiteral("file");
    case TTargetStage::Open: return QStringLiteral("open");
    case TTargetStage::Connect: return QStringLiteral("connect");
    case TTargetStage::Command: return RunCommandName(command);
    case TTargetStage::Verify: return QStringLiteral("verify");
    case TTargetStage::Line: return QStringLiteral("line");
    }
    return {};
}

// The order of the success checks matters. "already there" comes first, because it holds for a
// skipped write and for an info whose image matches. Reads and infos are sorted out next, since
// they leave ReadBack false and would otherwise be called "written".
QString AttemptResult(const TAttemptOutcome &attempt, TRunCommand command)
{
    switch (attempt.Class) {
    case TExitClass::Success:
        if (attempt.AlreadyThere)
            return QStringLiteral("already there");
        if (command == TRunCommand::ReadData)
            return QStringLiteral("read");
        if (command == TRunCommand::Info)
            return QStringLiteral("answered");
        return attempt.ReadBack ? QStringLiteral("verified") : QStringLiteral("written");
    // An info that found an unfinished write ends as Differs with Incomplete set, and that is the
    // more telling word of the two.
    case TExitClass::Differs:
        return attempt.Incomplete ? QStringLiteral("incomplete") : QStringLiteral("differs");
    case TExitClass::ModuleFailed:
    case TExitClass::LocalProblem:
        return attempt.Incomplete ? QStringLiteral("incomplete") : QStringLiteral("failed");
    // An interrupted write may have left the module half-written. The word does not show it, but
    // Incomplete stays set and the report carries it beside the result.
    case TExitClass::Interrupted:
        return QStringLiteral("interrupted");
    }
    return {};
}

int ExitStatusOf(const TAttemptOutcome &attempt)
{
    switch (attempt.Class) {
    case TExitClass::Success: return 0;
    case TExitClass::ModuleFailed: return 1;
    case TExitClass::LocalProblem: return 2;
    case TExitClass::Interrupted: return ExitStatusAfterSignal(attempt.Signal);
    case TExitClass::Differs: return 3;
    }
    // A value outside the enumeration counts as a local problem, so it can never pass for a
    // success.
    return 2;
}

// The last attempt alone decides: a target that failed twice and was then verified is "verified".
QString TTargetOutcome::Result() const
{
    return Tried() ? AttemptResult(Last(), Command) : QStringLiteral("not tried");
}

QString TTargetOutcome::StepName() const
{
    return Tried() && !Succeeded() ? StageName(Last().Stage, Command) : QString();
}

// The device's text wins over Problem, and the journal's problem is put after it: "no reply" and
// "record kept" become "no reply; record kept". Both texts go into one arg call, so a "%2" inside
// the first is not taken for a placeholder.
QString TAttemptOutcome::Cause() const
{
    const QString cause = Failure.IsFailure() ? Failure.Text : Problem;
    if (JournalProblem.isEmpty())
        return cause;
    return cause.isEmpty() ? JournalProblem : QStringLiteral("%1; %2").arg(cause, JournalProblem);
}

QString TTargetOutcome::Cause() const
{
    if (!Tried())
        return NotTriedBecause;
    return Succeeded() ? Last().JournalProblem : Last().Cause();
}

// Time spent between attempts is not in the sum, because each attempt runs its own clock.
qint64 TTargetOutcome::Milliseconds() const
{
    qint64 total = 0;
    for (const TAttemptOutcome &attempt : Attempts)
        total += attempt.Milliseconds;
    return total;
}

// A line that is not a network line must have a COM number: the optional is dereferenced without a
// check.
QJsonValue PortToJson(const TNamedLine &port)
{
    if (const std::optional<TNetworkAddress> address = port.Network())
        return address->Text();
    return *port.ComNumber();
}

std::optional<TNamedLine> ReportedPort(const QJsonValue &value)
{
    // toInt gives 0 for anything that is not a whole number, so null, true or 7.5 falls outside
    // the range and reads as no port, just as 0 and 256 do.
    if (!value.isString()) {
        const int number = value.toInt();   // a network line travels as its address
        return number >= 1 && number <= 255 ? std::optional<TNamedLine>(number) : std::nullopt;
    }
    // The parser gives either an address or a text; the text is dropped here, and the caller
    // learns only that there is no port.
    const std::variant<TNetworkAddress, QString> address = ParseNetworkAddress(value.toString());
    if (const TNetworkAddress *line = std::get_if<TNetworkAddress>(&address))
        return TNamedLine(*line);
    return std::nullopt;
}

// A line that was not resolved and the exit status of an untried target are written as null, so a
// tool can tell them from an empty text or a status of 0.
QJsonObject TTargetOutcome::ToJson() const
{
    QJsonArray attempts;
    for (const TAttemptOutcome &attempt : Attempts)
        attempts.append(attemptToJson(attempt, Command));
    // Stands in for the last attempt of an untried target and gives zeros and false. Its Class is
    // Success by default, so "exit" below has to ask Tried() first, or an untried target would be
    // reported with status 0.
    const TAttemptOutcome none;
    const TAttemptOutcome &last = Tried() ? Last() : none;
    QJsonObject object{{"port", PortToJson(Target.Port)},
                       {"line", Target.Line ? QJsonValue(Target.Line->Text()) : QJsonValue()},
                       {"module", Target.Module},
                       {"file", Target.FileName},
                       {"path", Input.Path},
                       {"sha256", Input.Sha256},
                       {"result", Result()},
                       {"exit", Tried() ? QJsonValue(ExitStatusOf(last)) : QJsonValue()},
                       {"step", StepName()},
                       {"cause", Cause()},
                       {"bytes", double(last.BytesAcknowledged)},
                       {"verified", last.ReadBack},
                       {"incomplete", last.Incomplete},
                       {"seconds", seconds(Milliseconds())},
                       {"attempts", attempts}};
    if (Input.Image)
        object.insert("application", descriptorToJson(*Input.Image));
    if (!Input.Format.isEmpty())
        object.insert("format", Input.Format);
    if (Input.Signature)
        object.insert("signature", SignatureToJson(*Input.Signature));
    // A match with no releases in it still writes its folder and an empty "holds", which differs
    // from having no "releases" key at all.
    if (HeldRelease) {
        QJsonArray releases;
        for (const TRelease &release : HeldRelease->Releases)
            releases.append(QJsonObject{{"file", release.FileName}, {"signature", SignatureToJson(release.Signature)}});
        object.insert("releases", QJsonObject{{"folder", HeldRelease->Folder}, {"holds", releases}});
    }
    if (!Tried())
        object.insert("notTried", NotTriedBecause);
    return object;
}

// SignatureFromJson looks up these same keys; one renamed here alone would come back as an empty
// text.
QJsonObject SignatureToJson(const TReleaseSignature &signature)
{
    return {{"status", SignatureStatusName(signature.Status)}, {"signatureFile", signature.SignatureFile},
            {"keyId", signature.KeyId},                        {"keyComment", signature.KeyComment},
            {"trustedComment", signature.TrustedComment},      {"reason", signature.Reason}};
}

// The status is found by comparing names and decides whether there is a signature at all. Other
// fields that are missing come back empty, without making the whole unreadable.
std::optional<TReleaseSignature> SignatureFromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    // Unlike a switch, this list draws no compiler warning when a status is added to the
    // enumeration; one left out here would be written but not read back.
    for (const TSignatureStatus status : {TSignatureStatus::Unsigned, TSignatureStatus::Malformed, TSignatureStatus::UnknownKey,
                                          TSignatureStatus::DoesNotVerify, TSignatureStatus::Trusted})
        if (object.value("status").toString() == SignatureStatusName(status))
            return TReleaseSignature{.Status = status,
                                     .SignatureFile = object.value("signatureFile").toString(),
                                     .KeyId = object.value("keyId").toString(),
                                     .KeyComment = object.value("keyComment").toString(),
                                     .TrustedComment = object.value("trustedComment").toString(),
                                     .Reason = object.value("reason").toString()};
    return std::nullopt;
}
