/*
 * Carries plans, files and events between a production run and its line workers as JSON objects,
 * one to a line. For each message an encoder and a decoder stand as a pair that must agree on
 * every key, since a key missing on the reading side mostly falls back to a default without
 * complaint. Small helpers convert the nested values in both directions. Values that need a range
 * check go through a TWireReader, which notes trouble as it reads; the decoder looks at its
 * verdict once, at the end, and then gives up the whole message.
 */
#include "production/LineEvent.h"

#include "production/FirmwareTextsJson.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// In the order of TLineEvent::TKind, Unknown last.
const char *const KindNames[] = {"start", "progress", "traced", "attempted", "done", "unknown"};

// The outcome travels as the values it is made of: enumerations as their numbers, the
// descriptors as their four words, the bytes as bytes. Worker and parent are one program, so
// the numbers mean the same on both sides; one out of range marks the event as no event.
class TWireReader {
public:
    // `last` must be the enumeration's last value, as the range runs from 0 up to and including
    // it. With a last value of 3, a 3 is taken, while 4, a missing key and a text (both read as
    // -1) clear Sound. The value returned then is only a filler, so that reading can go on.
    template <class TEnum>
    TEnum Enum(const QJsonValue &value, TEnum last)
    {
        const int number = value.toInt(-1);
        if (number < 0 || number > int(last)) {
            Sound = false;
            return TEnum(0);
        }
        return TEnum(number);
    }

    // A null or missing value is a sound way to say that there is no descriptor. Anything else
    // must be an array of four: a text or a number reads as an empty array, fails the size test
    // and clears Sound.
    std::optional<TSegmentDescriptor> Words(const QJsonValue &value)
    {
        if (value.isNull() || value.isUndefined())
            return std::nullopt;
        const QJsonArray words = value.toArray();
        if (words.size() != 4) {
            Sound = false;
            return std::nullopt;
        }
        TSegmentDescriptor descriptor;
        for (qsizetype k = 0; k < 4; ++k)
            descriptor.Words[size_t(k)] = quint16(words[k].toInt());
        return descriptor;
    }

    // Once cleared it stays cleared, so one reader serves one message, and its caller must test
    // this after the last read and before it uses the result.
    bool Sound = true;
};

// JSON text cannot hold arbitrary bytes, so they travel as base64, four characters for every three
// bytes. That is plain ASCII, which Latin-1 carries unchanged in both directions.
QString base64(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

QByteArray fromBase64(const QJsonValue &value)
{
    return QByteArray::fromBase64(value.toString().toLatin1());
}

// The counterpart of TWireReader::Words(): null for no descriptor, otherwise the words as numbers
// in their order.
QJsonValue wordsToWire(const std::optional<TSegmentDescriptor> &descriptor)
{
    if (!descriptor)
        return QJsonValue::Null;
    QJsonArray words;
    for (quint16 word : descriptor->Words)
        words.append(int(word));
    return words;
}

// The byte count goes as a double, which is exact for whole numbers up to 2^53; failureFromWire()
// turns it back into a qint64.
QJsonObject failureToWire(const TDeviceFailure &failure)
{
    return {{"step", int(failure.Step)},       {"cause", int(failure.Cause)},
            {"frame", failure.Frame},          {"frames", failure.Frames},
            {"replyExpected", failure.ReplyExpected}, {"replyReceived", failure.ReplyReceived},
            {"bytesAcknowledged", double(failure.BytesAcknowledged)}, {"moduleIncomplete", failure.ModuleIncomplete},
            {"reason", failure.Reason},        {"text", failure.Text}};
}

TDeviceFailure failureFromWire(const QJsonObject &object, TWireReader &reader)
{
    TDeviceFailure failure;
    // The enumerators named here and in attemptFromWire() are the upper bounds of what is
    // accepted. A value added behind one of them would be refused, and the whole message with it,
    // until the bound is moved.
    failure.Step = reader.Enum(object.value("step"), TFailureStep::Verify);
    failure.Cause = reader.Enum(object.value("cause"), TFailureCause::Interrupted);
    failure.Frame = object.value("frame").toInt();
    failure.Frames = object.value("frames").toInt();
    failure.ReplyExpected = object.value("replyExpected").toInt();
    failure.ReplyReceived = object.value("replyReceived").toInt();
    failure.BytesAcknowledged = qint64(object.value("bytesAcknowledged").toDouble());
    failure.ModuleIncomplete = object.value("moduleIncomplete").toBool();
    failure.Reason = object.value("reason").toString();
    failure.Text = object.value("text").toString();
    return failure;
}

QJsonObject attemptToWire(const TAttemptOutcome &attempt)
{
    QJsonObject object{{"class", int(attempt.Class)},
                       {"stage", int(attempt.Stage)},
                       {"problem", attempt.Problem},
                       {"journal", attempt.JournalProblem},
                       {"bytes", double(attempt.BytesAcknowledged)},
                       {"readBack", attempt.ReadBack},
                       {"incomplete", attempt.Incomplete},
                       {"alreadyThere", attempt.AlreadyThere},
                       {"held", wordsToWire(attempt.Held)},
                       {"answer", base64(attempt.Answer)},
                       {"signal", attempt.Signal},
                       {"ms", double(attempt.Milliseconds)}};
    // These two keys are written only when there is something to tell. attemptFromWire() tests for
    // the key itself, so without it the attempt keeps its default: no failure, no unfinished
    // write.
    if (attempt.Failure.IsFailure())
        object.insert("failure", failureToWire(attempt.Failure));
    if (attempt.Unfinished)
        object.insert("unfinished", attempt.Unfinished->ToJson());
    return object;
}

TAttemptOutcome attemptFromWire(const QJsonObject &object, TWireReader &reader)
{
    TAttemptOutcome attempt;
    attempt.Class = reader.Enum(object.value("class"), TExitClass::Differs);
    attempt.Stage = reader.Enum(object.value("stage"), TTargetStage::Line);
    if (object.contains("failure"))
        attempt.Failure = failureFromWire(object.value("failure").toObject(), reader);
    attempt.Problem = object.value("problem").toString();
    attempt.JournalProblem = object.value("journal").toString();
    attempt.BytesAcknowledged = qint64(object.value("bytes").toDouble());
    attempt.ReadBack = object.value("readBack").toBool();
    attempt.Incomplete = object.value("incomplete").toBool();
    attempt.AlreadyThere = object.value("alreadyThere").toBool();
    attempt.Held = reader.Words(object.value("held"));
    attempt.Answer = fromBase64(object.value("answer"));
    attempt.Signal = object.value("signal").toInt();
    attempt.Milliseconds = qint64(object.value("ms").toDouble());
    if (object.contains("unfinished"))
        attempt.Unfinished = TUnfinishedWrite::FromJson(object.value("unfinished").toObject());
    return attempt;
}

// A default QJsonValue is null, so the key is present even for a file without signature facts.
QJsonValue signatureToWire(const std::optional<TReleaseSignature> &signature)
{
    return signature ? QJsonValue(SignatureToJson(*signature)) : QJsonValue();
}

QJsonObject outcomeToWire(const TTargetOutcome &outcome)
{
    QJsonArray attempts;
    for (const TAttemptOutcome &attempt : outcome.Attempts)
        attempts.append(attemptToWire(attempt));
    return {{"port", PortToJson(outcome.Target.Port)},
            {"module", outcome.Target.Module},
            {"file", outcome.Target.FileName},
            {"path", outcome.Input.Path},
            {"sha256", outcome.Input.Sha256},
            {"format", outcome.Input.Format},
            {"image", wordsToWire(outcome.Input.Image)},
            {"signature", signatureToWire(outcome.Input.Signature)},
            {"attempts", attempts},
            {"notTried", outcome.NotTriedBecause}};
}

// The command is not among the keys: the caller knows which one it started and passes it in. The
// keys must match those of outcomeToWire(), where "file" is the name given for the target and
// "path" belongs to the input that was read.
TTargetOutcome outcomeFromWire(const QJsonObject &object, TRunCommand command, TWireReader &reader)
{
    TTargetOutcome outcome;
    outcome.Command = command;
    // Without a readable port the line is 0, which also happens for an event that carries no
    // outcome.
    outcome.Target = {ReportedPort(object.value("port")).value_or(0), object.value("module").toInt(), object.value("file").toString()};
    outcome.Input.Path = object.value("path").toString();
    outcome.Input.Sha256 = object.value("sha256").toString();
    outcome.Input.Format = object.value("format").toString();
    outcome.Input.Image = reader.Words(object.value("image"));
    outcome.Input.Signature = SignatureFromJson(object.value("signature"));
    for (const QJsonValue &attempt : object.value("attempts").toArray())
        outcome.Attempts << attemptFromWire(attempt.toObject(), reader);
    outcome.NotTriedBecause = object.value("notTried").toString();
    return outcome;
}

// The line of a plan: its port as a report names it, and its modules, each from 0 to 4; empty
// for anything else.
std::optional<TLineModules> lineFromWire(const QJsonObject &object)
{
    const std::optional<TNamedLine> port = ReportedPort(object.value("port"));
    if (!port)
        return std::nullopt;
    TLineModules line{*port, {}};
    for (const QJsonValue &module : object.value("modules").toArray()) {
        const int number = module.toInt(-1);
        // A value that is no number reads as -1 and is refused like one out of range. So [0, 2] is
        // taken, while [5] and [1, 1] void the whole line: a module named twice would be run
        // twice.
        if (number < 0 || number > 4 || line.Modules.contains(number))
            return std::nullopt;
        line.Modules << number;
    }
    // A missing list and one that is no array read as empty too, and a line without modules leaves
    // nothing to run.
    if (line.Modules.isEmpty())
        return std::nullopt;
    return line;
}

// The firmware options of a plan, with the values they stand for; empty when they are not sound.
bool firmwareFromWire(const QJsonValue &value, TRunPlan &plan)
{
    // Only the texts travel; the values are parsed from them again here. The isObject() test
    // refuses a plan without its firmware key, whatever FirmwareTextsFromJson() makes of a missing
    // value. The plan is touched only after both checks, so a false return leaves it as it was.
    const std::optional<TFirmwareArgumentTexts> texts = FirmwareTextsFromJson(value);
    if (!texts || !value.isObject())
        return false;
    const TFirmwareArguments parsed = ParseFirmwareArguments(*texts);
    if (!parsed.Problem.isEmpty())
        return false;
    plan.FirmwareTexts = *texts;
    plan.Word2 = parsed.Word2;
    plan.Firmware = parsed.Firmware;
    return true;
}

} // namespace

QByteArray EncodeLinePlan(const TRunPlan &plan, const TLineModules &line)
{
    QJsonArray modules;
    for (int module : line.Modules)
        modules.append(module);
    const QJsonObject object{{"plan", QJsonObject{{"port", PortToJson(line.Port)}, {"modules", modules}}},
                             {"command", RunCommandName(plan.Command)},
                             {"file", plan.FileName},
                             {"edition", RunEditionName(plan.Edition)},
                             {"force", plan.Force},
                             {"trace", plan.Trace},
                             {"verify", plan.Verify},
                             {"skipSame", plan.SkipSame},
                             {"requireSigned", plan.RequireSigned},
                             {"firmware", FirmwareTextsToJson(plan.FirmwareTexts)},
                             {"attempts", plan.Attempts}};
    // The compact form has no line breaks, and JSON escapes those inside texts, so the newline
    // added here is the only one and the reader can take the message with one readLine().
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<TRunPlan> DecodeLinePlan(const QByteArray &line)
{
    // Text that is no JSON object gives an empty object, which then fails the checks below, so
    // broken input needs no test of its own.
    const QJsonObject object = QJsonDocument::fromJson(line).object();
    const std::optional<TLineModules> modules = lineFromWire(object.value("plan").toObject());
    const std::optional<TRunCommand> command = RunCommandNamed(object.value("command").toString());
    const QString edition = object.value("edition").toString();
    const int attempts = object.value("attempts").toInt(0);
    // Attempts must be at least 1, and a missing count reads as 0 and is refused. As the edition
    // is held to the two known names here, the choice between them below can treat anything but
    // Korvex2013 as Korvex. A missing flag is not refused: it reads as false, except verify, which
    // reads as true so that checking is not lost by an omission.
    if (!modules || !command || !object.value("file").isString() || attempts < 1
        || (edition != RunEditionName(TRunEdition::Korvex) && edition != RunEditionName(TRunEdition::Korvex2013)))
        return std::nullopt;
    TRunPlan plan{.Command = *command,
                  .FileName = object.value("file").toString(),
                  .Edition = edition == RunEditionName(TRunEdition::Korvex2013) ? TRunEdition::Korvex2013 : TRunEdition::Korvex,
                  .Lines = {*modules},
                  .Force = object.value("force").toBool(),
                  .Trace = object.value("trace").toBool(),
                  .Verify = object.value("verify").toBool(true),
                  .SkipSame = object.value("skipSame").toBool(),
                  .RequireSigned = object.value("requireSigned").toBool(),
                  .Attempts = attempts};
    if (!firmwareFromWire(object.value("firmware"), plan))
        return std::nullopt;
    return plan;
}

QByteArray EncodeLineInput(const QString &fileName, const TPreparedInput &input)
{
    QJsonObject object{{"input", fileName},         {"path", input.Facts.Path},
                       {"sha256", input.Facts.Sha256}, {"format", input.Facts.Format},
                       {"image", wordsToWire(input.Facts.Image)}, {"problem", input.Problem},
                       {"signature", signatureToWire(input.Facts.Signature)}};
    // Image and data are written only when the input has them, and DecodeLineInput() goes by the
    // key, not by its content. An empty file thus arrives as empty data and not as no data.
    if (input.Image) {
        object.insert("header", base64(input.Image->Header));
        object.insert("body", base64(input.Image->StoredBody));
    }
    if (input.Data)
        object.insert("data", base64(*input.Data));
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<std::pair<QString, TPreparedInput>> DecodeLineInput(const QByteArray &line)
{
    const QJsonObject object = QJsonDocument::fromJson(line).object();
    if (!object.value("input").isString())
        return std::nullopt;
    TWireReader reader;
    // The image descriptor is the one value here that can clear Sound; a problem text is no reason
    // to refuse, since it is itself part of what the parent found.
    TPreparedInput input{.Facts = {.Path = object.value("path").toString(),
                                   .Sha256 = object.value("sha256").toString(),
                                   .Format = object.value("format").toString(),
                                   .Image = reader.Words(object.value("image")),
                                   .Signature = SignatureFromJson(object.value("signature"))},
                         .Image = std::nullopt,
                         .Data = std::nullopt,
                         .Problem = object.value("problem").toString()};
    if (object.contains("header"))
        input.Image = TApplicationImage{fromBase64(object.value("header")), fromBase64(object.value("body"))};
    if (object.contains("data"))
        input.Data = fromBase64(object.value("data"));
    // Tested before anything is returned, so a damaged descriptor is not mistaken for a file that
    // has none.
    if (!reader.Sound)
        return std::nullopt;
    return std::pair{object.value("input").toString(), input};
}

QByteArray TLineEvent::Encode() const
{
    // The kind indexes KindNames, so the two must keep the same order and length. Besides the
    // module, an event carries only what belongs to its kind; the reader finds defaults for the
    // rest.
    QJsonObject object{{"event", QLatin1String(KindNames[int(Kind)])}, {"module", Module}};
    switch (Kind) {
    case TKind::Start: object.insert("attempt", Attempt); break;
    case TKind::Progress: object.insert("percent", Percent); break;
    case TKind::Traced: object.insert("text", Text); break;
    case TKind::Attempted:
    case TKind::Done: object.insert("outcome", outcomeToWire(Outcome)); break;
    case TKind::Unknown: break;
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

TLineEvent TLineEvent::Decode(const QByteArray &line, TRunCommand command)
{
    const QJsonObject object = QJsonDocument::fromJson(line).object();
    TLineEvent event;
    const QString kind = object.value("event").toString();
    // A name that matches none leaves the kind at its default, Unknown; so does a line that is no
    // JSON object.
    for (int k = 0; k < int(std::size(KindNames)); ++k)
        if (kind == QLatin1String(KindNames[k]))
            event.Kind = TKind(k);
    event.Module = object.value("module").toInt();
    event.Attempt = object.value("attempt").toInt(1);
    event.Percent = object.value("percent").toInt();
    event.Text = object.value("text").toString();
    TWireReader reader;
    // Read for every kind. An event without an outcome gives an empty object, in which there are
    // no attempts and no descriptor to check, so Sound stays true and a start or progress event
    // keeps its kind.
    event.Outcome = outcomeFromWire(object.value("outcome").toObject(), command, reader);
    // The other fields stay filled in, so a receiver must look at the kind before it uses the
    // outcome.
    if (!reader.Sound)
        event.Kind = TKind::Unknown;
    return event;
}
