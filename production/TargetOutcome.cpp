#include "production/TargetOutcome.h"

#include "platform/NetworkAddress.h"
#include "platform/NumberText.h"
#include "platform/TerminationSignals.h"

#include <QJsonArray>

namespace {

// The device layer's names for its steps and causes, as the report and the line events carry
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
    case TFailureCause::InvalidFrame: return "InvalidFrame";
    case TFailureCause::BadImage: return "BadImage";
    case TFailureCause::FileError: return "FileError";
    case TFailureCause::FileTooLarge: return "FileTooLarge";
    case TFailureCause::ReadBackDiffers: return "ReadBackDiffers";
    case TFailureCause::Interrupted: return "Interrupted";
    }
    return nullptr;
}

// Enumerations are numbered from 0 without gaps; the first value without a name ends them.
template <class TEnum>
TEnum enumFromKey(const QString &key, const char *(*keyOf)(TEnum))
{
    for (int value = 0; const char *name = keyOf(TEnum(value)); ++value)
        if (key == QLatin1String(name))
            return TEnum(value);
    return TEnum(0);
}

QJsonObject failureToJson(const TDeviceFailure &failure)
{
    return {{"step", QLatin1String(stepKey(failure.Step))},
            {"cause", QLatin1String(causeKey(failure.Cause))},
            {"frame", failure.Frame},
            {"frames", failure.Frames},
            {"replyExpected", failure.ReplyExpected},
            {"replyReceived", failure.ReplyReceived},
            {"reason", failure.Reason},
            {"text", failure.Text}};
}

TDeviceFailure failureFromJson(const QJsonObject &object)
{
    TDeviceFailure failure;
    failure.Step = enumFromKey(object.value("step").toString(), stepKey);
    failure.Cause = enumFromKey(object.value("cause").toString(), causeKey);
    failure.Frame = object.value("frame").toInt();
    failure.Frames = object.value("frames").toInt();
    failure.ReplyExpected = object.value("replyExpected").toInt();
    failure.ReplyReceived = object.value("replyReceived").toInt();
    failure.Reason = object.value("reason").toString();
    failure.Text = object.value("text").toString();
    return failure;
}

TTargetStage stageFromName(const QString &name)
{
    for (TTargetStage stage : {TTargetStage::File, TTargetStage::Open, TTargetStage::Connect, TTargetStage::Verify,
                               TTargetStage::Line})
        if (name == StageName(stage, TCliCommand::WriteApplication))
            return stage;
    return TTargetStage::Command;
}

double seconds(qint64 milliseconds)
{
    return double(milliseconds) / 1000.0;
}

QJsonObject descriptorToJson(const TSegmentDescriptor &descriptor)
{
    return {{"length", descriptor.BodyLength()}, {"crc", HexDigits(descriptor.BodyCrc(), 4)}, {"word2", descriptor.Word2()},
            {"descriptor", descriptor.WordsText()}};
}

TSegmentDescriptor descriptorFromJson(const QJsonObject &object)
{
    TSegmentDescriptor descriptor;
    const QStringList words = object.value("descriptor").toString().split(QLatin1Char(' '));
    for (qsizetype k = 0; k < words.size() && k < 4; ++k)
        descriptor.Words[size_t(k)] = words[k].toUShort(nullptr, 16);
    return descriptor;
}

QJsonObject attemptToJson(const TAttemptOutcome &attempt, TCliCommand command)
{
    const bool failed = attempt.Class != TExitClass::Success;
    QJsonObject object{{"result", AttemptResult(attempt, command)},
                       {"exit", ExitStatusOf(attempt)},
                       {"step", failed ? StageName(attempt.Stage, command) : QString()},
                       {"cause", failed ? attempt.Cause() : QString()},
                       {"bytes", double(attempt.BytesAcknowledged)},
                       {"verified", attempt.ReadBack},
                       {"incomplete", attempt.Incomplete},
                       {"seconds", seconds(attempt.Milliseconds)}};
    if (attempt.Failure.IsFailure())
        object.insert("failure", failureToJson(attempt.Failure));
    if (attempt.Held) {
        QJsonObject held = descriptorToJson(*attempt.Held);
        held.insert("crcHolds", attempt.Held->CrcHolds());
        held.insert("summary", attempt.Held->Summary());
        object.insert("held", held);
    }
    if (!attempt.Answer.isEmpty())
        object.insert("answer", QString::fromLatin1(attempt.Answer.toHex(' ').toUpper()));
    return object;
}

TAttemptOutcome attemptFromJson(const QJsonObject &object)
{
    TAttemptOutcome attempt;
    const int exit = object.value("exit").toInt();
    attempt.Class = exit == 0 ? TExitClass::Success : exit == 1 ? TExitClass::ModuleFailed
                  : exit == 2 ? TExitClass::LocalProblem : exit == 3 ? TExitClass::Differs : TExitClass::Interrupted;
    if (attempt.Class == TExitClass::Interrupted)
        attempt.Signal = exit - ExitStatusAfterSignal(0);
    attempt.Stage = stageFromName(object.value("step").toString());
    attempt.Failure = failureFromJson(object.value("failure").toObject());
    if (!attempt.Failure.IsFailure())
        attempt.Problem = object.value("cause").toString();
    attempt.BytesAcknowledged = qint64(object.value("bytes").toDouble());
    attempt.ReadBack = object.value("verified").toBool();
    attempt.Incomplete = object.value("incomplete").toBool();
    attempt.Milliseconds = qRound64(object.value("seconds").toDouble() * 1000.0);
    attempt.AlreadyThere = object.value("result").toString() == QLatin1String("already there");
    if (object.contains("held"))
        attempt.Held = descriptorFromJson(object.value("held").toObject());
    attempt.Answer = QByteArray::fromHex(object.value("answer").toString().toLatin1());
    return attempt;
}


} // namespace

QString StageName(TTargetStage stage, TCliCommand command)
{
    switch (stage) {
    case TTargetStage::File: return QStringLiteral("file");
    case TTargetStage::Open: return QStringLiteral("open");
    case TTargetStage::Connect: return QStringLiteral("connect");
    case TTargetStage::Command: return CliCommandName(command);
    case TTargetStage::Verify: return QStringLiteral("verify");
    case TTargetStage::Line: return QStringLiteral("line");
    }
    return {};
}

QString AttemptResult(const TAttemptOutcome &attempt, TCliCommand command)
{
    switch (attempt.Class) {
    case TExitClass::Success:
        if (attempt.AlreadyThere)
            return QStringLiteral("already there");
        if (command == TCliCommand::ReadData)
            return QStringLiteral("read");
        if (command == TCliCommand::Info)
            return QStringLiteral("answered");
        return attempt.ReadBack ? QStringLiteral("verified") : QStringLiteral("written");
    case TExitClass::Differs:
        return QStringLiteral("differs");
    case TExitClass::ModuleFailed:
    case TExitClass::LocalProblem:
        return attempt.Incomplete ? QStringLiteral("incomplete") : QStringLiteral("failed");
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
    return 2;
}

QString TTargetOutcome::Result() const
{
    return Tried() ? AttemptResult(Last(), Command) : QStringLiteral("not tried");
}

QString TTargetOutcome::StepName() const
{
    return Tried() && !Succeeded() ? StageName(Last().Stage, Command) : QString();
}

QString TTargetOutcome::Cause() const
{
    if (!Tried())
        return NotTriedBecause;
    return Succeeded() ? QString() : Last().Cause();
}

qint64 TTargetOutcome::Milliseconds() const
{
    qint64 total = 0;
    for (const TAttemptOutcome &attempt : Attempts)
        total += attempt.Milliseconds;
    return total;
}

QJsonValue PortToJson(int port)
{
    if (const std::optional<TNetworkAddress> address = NetworkLineAt(port))
        return address->Text();
    return port;
}

int ReportedPort(const QJsonValue &value)
{
    if (!value.isString())
        return value.toInt();
    const std::variant<TNetworkAddress, QString> address = ParseNetworkAddress(value.toString());
    return std::holds_alternative<TNetworkAddress>(address) ? NetworkLineNumber(std::get<TNetworkAddress>(address)) : 0;
}

QJsonObject TTargetOutcome::ToJson() const
{
    QJsonArray attempts;
    for (const TAttemptOutcome &attempt : Attempts)
        attempts.append(attemptToJson(attempt, Command));
    const TAttemptOutcome none;
    const TAttemptOutcome &last = Tried() ? Last() : none;
    QJsonObject object{{"port", PortToJson(Target.Port)},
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
    if (!Tried())
        object.insert("notTried", NotTriedBecause);
    return object;
}

TTargetOutcome TTargetOutcome::FromJson(const QJsonObject &object, TCliCommand command)
{
    TTargetOutcome outcome;
    outcome.Command = command;
    outcome.Target = {ReportedPort(object.value("port")), object.value("module").toInt(), object.value("file").toString()};
    outcome.Input.Path = object.value("path").toString();
    outcome.Input.Sha256 = object.value("sha256").toString();
    outcome.Input.Format = object.value("format").toString();
    if (object.contains("application"))
        outcome.Input.Image = descriptorFromJson(object.value("application").toObject());
    for (const QJsonValue &attempt : object.value("attempts").toArray())
        outcome.Attempts << attemptFromJson(attempt.toObject());
    outcome.NotTriedBecause = object.value("notTried").toString();
    return outcome;
}
