#include "production/RetryReport.h"

#include "platform/files/FileIo.h"
#include "platform/files/QuotedText.h"
#include "production/FirmwareTextsJson.h"
#include "production/RunTargets.h"
#include "production/TargetOutcome.h"
#include "production/TargetRun.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <cmath>

namespace {

// The report's own account of the run against this command line; empty when they agree.
QString runProblem(const TRunPlan &plan, const QJsonObject &report)
{
    const QString command = report.value("command").toString();
    const QString edition = report.value("edition").toString(QStringLiteral("2022"));
    if (command != RunCommandName(plan.Command) || edition != RunEditionName(plan.Edition))
        return QStringLiteral("%1 reports %2 with --edition %3, and this command line is %4 with --edition %5: give "
                              "the command, edition and file of that run to retry its failed targets.")
            .arg(plan.RetryReport, command, edition, RunCommandName(plan.Command), RunEditionName(plan.Edition));
    return {};
}

QString malformedFirmware(const QString &report)
{
    return QStringLiteral("%1 is malformed: its \"firmware\" options are not as korvex-cli records them.").arg(report);
}

// An option given as often as it was, as optionText shows it: "--section .text .data".
std::optional<QString> listText(const QStringList &values)
{
    return values.isEmpty() ? std::nullopt : std::optional<QString>(values.join(' '));
}

QString optionText(const char *name, const std::optional<QString> &text)
{
    return text ? QStringLiteral("--%1 %2").arg(QLatin1String(name), *text)
                : QStringLiteral("no --%1").arg(QLatin1String(name));
}

// Each firmware option by its value (0x200 and 512 are one word 2), the report's against this
// command line's: another value makes another image of the same file.
QString firmwareProblem(const TRunPlan &plan, const QJsonObject &report)
{
    const std::optional<TFirmwareArgumentTexts> then = FirmwareTextsFromJson(report.value("firmware"));
    const TFirmwareArguments parsed = then ? ParseFirmwareArguments(*then) : TFirmwareArguments{};
    if (!then || !parsed.Problem.isEmpty())
        return malformedFirmware(plan.RetryReport);
    const TFirmwareArgumentTexts &now = plan.FirmwareTexts;
    const QList<std::tuple<const char *, bool, std::optional<QString>, std::optional<QString>>> compared{
        {"word2", parsed.Word2 == plan.Word2, then->Word2, now.Word2},
        {"base", parsed.Firmware.Base == plan.Firmware.Base, then->Base, now.Base},
        {"fill", parsed.Firmware.Fill == plan.Firmware.Fill, then->Fill, now.Fill},
        {"format", parsed.Firmware.Format == plan.Firmware.Format, then->Format, now.Format},
        {"section", parsed.Firmware.Sections == plan.Firmware.Sections, listText(then->Sections),
         listText(now.Sections)},
        {"remove-section", parsed.Firmware.RemovedSections == plan.Firmware.RemovedSections,
         listText(then->RemovedSections), listText(now.RemovedSections)},
        {"range", parsed.Firmware.KeptRanges == plan.Firmware.KeptRanges, listText(then->Ranges),
         listText(now.Ranges)}};
    for (const auto &[name, same, textThen, textNow] : compared)
        if (!same)
            return QStringLiteral("%1 ran with %2, and this command line gives %3: the same file would make another "
                                  "image than the rest of that run got; give the options of that run to retry its "
                                  "failed targets, or run the whole job again.")
                .arg(plan.RetryReport, optionText(name, textThen), optionText(name, textNow));
    return {};
}

QString shortHash(const QString &sha256)
{
    return sha256.left(12);
}

// The signature beside the file against the one the report records: who signed what the rest of
// that run got, and with which trusted comment.
QString signatureProblem(const TRunPlan &plan, const QJsonObject &reported, const TTargetInput &now)
{
    if (!reported.contains("signature"))
        return {};   // a report of a command that checks no signature
    const std::optional<TReleaseSignature> then = SignatureFromJson(reported.value("signature"));
    const auto same = [](const TReleaseSignature &a, const TReleaseSignature &b) {
        return a.Status == b.Status && a.KeyId == b.KeyId && a.TrustedComment == b.TrustedComment;
    };
    if (then && now.Signature && same(*then, *now.Signature))
        return {};
    return QStringLiteral("The signature of %1 has changed since %2 was written (%3 then, %4 now); retrying only the "
                          "failed targets would flash another release than the rest of that run got: run the whole "
                          "job again.")
        .arg(now.Path, plan.RetryReport, then ? then->Summary() : QStringLiteral("none"),
             now.Signature ? now.Signature->Summary() : QStringLiteral("none"));
}

// The file this command line gives the target against the one the report says it ran with.
QString fileProblem(const TRunPlan &plan, const QJsonObject &reported, const TRunTarget &target,
                    const TTargetInput &now)
{
    const QString then = reported.value("path").toString();
    if (then != now.Path)
        return QStringLiteral("%1 ran with %2 in %3, and this command line gives it %4: give the file of that run "
                              "to retry its failed targets.")
            .arg(TargetText(target), then, plan.RetryReport, now.Path);
    const QString hashThen = reported.value("sha256").toString();
    if (plan.Command != TRunCommand::ReadData && !hashThen.isEmpty() && hashThen != now.Sha256)
        return QStringLiteral("%1 has changed since %2 was written (SHA-256 %3... then, %4 now); retrying only the "
                              "failed targets would flash another file than the rest of that run got: run the whole "
                              "job again.")
            .arg(now.Path, plan.RetryReport, shortHash(hashThen),
                 now.Sha256.isEmpty() ? QStringLiteral("unreadable") : shortHash(now.Sha256));
    return signatureProblem(plan, reported, now);
}

// The image this command line makes of the target's file against the descriptor the report
// records for it: the last word on whether the module would get what the others got.
QString imageProblem(const TRunPlan &plan, const QJsonObject &reported, const TRunTarget &target,
                     const TTargetInput &now)
{
    const QString then = reported.value("application").toObject().value("descriptor").toString();
    const QString made = now.Image ? now.Image->WordsText() : QString();
    if (then == made)
        return {};
    return QStringLiteral("%1 records the image of %2 as the descriptor %3, and this command line makes it %4: "
                          "give the file and firmware options of that run to retry its failed targets.")
        .arg(plan.RetryReport, TargetText(target), then.isEmpty() ? QStringLiteral("(none)") : then,
             made.isEmpty() ? QStringLiteral("no image") : made);
}

// The line the report records for the target against what its port names now: a port pointed at
// another adapter or server since would take the retry to other modules. A report from before
// lines were recorded has none to compare.
QString lineProblem(const TRunPlan &plan, const QJsonObject &reported, const TRunTarget &target,
                    QHash<TNamedLine, std::optional<TLineIdentity>> &linesNow)
{
    const QJsonValue then = reported.value("line");
    if (!then.isString())
        return {};
    if (!linesNow.contains(target.Port))
        linesNow.insert(target.Port, ResolveTargetLine(target.Port).Identity);
    const std::optional<TLineIdentity> &now = linesNow[target.Port];
    if (now && now->Text() == then.toString())
        return {};
    return QStringLiteral("%1 records the line of %2 as %3, and %4 is %5 now: the retry would reach other modules; "
                          "point %4 at that line again, or run its targets anew.")
        .arg(plan.RetryReport, TargetText(target), ShortenedFromFile(then.toString()), LineName(target),
             now ? now->Text() : QStringLiteral("no line"));
}

std::optional<int> wholeNumber(const QJsonValue &value, int low, int high)
{
    const double number = value.toDouble(-1.0);
    if (!value.isDouble() || number != std::floor(number) || number < low || number > high)
        return std::nullopt;
    return int(number);
}

// What a failed target must carry for a retry to reach the same module with the same file;
// empty when it does. A command that reads no file has no hash to keep.
QString malformedTarget(const TRunPlan &plan, const QJsonObject &reported)
{
    static const QRegularExpression sha256(QStringLiteral("^[0-9a-f]{64}$"));
    const bool readsFile = plan.Command != TRunCommand::ReadData && !plan.FileName.isEmpty();
    const QJsonValue hash = reported.value("sha256");
    if (!ReportedPort(reported.value("port")))
        return QStringLiteral("\"port\" (a COM number from 1 to 255, or a line's network address)");
    if (!wholeNumber(reported.value("module"), 0, 4))
        return QStringLiteral("\"module\" (a number from 0 to 4)");
    if (!hash.isString() || ((readsFile || !hash.toString().isEmpty()) && !sha256.match(hash.toString()).hasMatch()))
        return QStringLiteral("\"sha256\" (the 64 hex digits of the file it ran with)");
    return {};
}

} // namespace

TRetryReport ReadRetryReport(const QString &name)
{
    QByteArray content;
    try {
        content = ReadWholeFile(name);
    } catch (const EInOutError &e) {
        return {{}, QStringLiteral("--retry-failed: %1").arg(e.message())};
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {{}, QStringLiteral("%1 is not a korvex-cli report: %2 at byte %3.")
                        .arg(name, error.error != QJsonParseError::NoError ? error.errorString()
                                                                           : QStringLiteral("no JSON object"),
                             QString::number(error.offset))};
    const QJsonObject report = document.object();
    if (report.value("tool").toString() != QLatin1String("korvex-cli") || !report.value("targets").isArray())
        return {{}, QStringLiteral("%1 is not a korvex-cli report (it has no \"tool\": \"korvex-cli\" and no targets).").arg(name)};
    return {report, {}};
}

TRecordedRun RecordedRun(const TRetrySource &source)
{
    const QJsonObject &report = source.Report;
    const std::optional<TFirmwareArgumentTexts> firmware = FirmwareTextsFromJson(report.value("firmware"));
    if (!firmware)
        return {{}, {}, malformedFirmware(source.File)};
    QStringList recorded{QStringLiteral("--edition"), report.value("edition").toString(QStringLiteral("2022")),
                         QStringLiteral("--attempts"), QString::number(report.value("attempts").toInt(1))};
    if (!report.value("verify").toBool(true))
        recorded << QStringLiteral("--no-verify");
    if (report.value("skipSame").toBool())
        recorded << QStringLiteral("--skip-same");
    recorded << firmware->Arguments();
    // "--" keeps a recorded file name that starts with a dash from being taken for an option.
    QStringList positional{QStringLiteral("--"), report.value("command").toString()};
    if (const QString file = report.value("file").toString(); !file.isEmpty())
        positional << file;
    return {recorded, positional, {}};
}

TRetryTargets FailedTargetsOf(const TRunPlan &plan, TRunInputs &inputs)
{
    const QJsonObject &report = plan.Retry->Report;
    for (const QString &problem : {runProblem(plan, report), firmwareProblem(plan, report)})
        if (!problem.isEmpty())
            return {{}, problem};
    TRetryTargets retry;
    QHash<TNamedLine, std::optional<TLineIdentity>> linesNow;
    const QJsonArray targets = report.value("targets").toArray();
    for (qsizetype k = 0; k < targets.size(); ++k) {
        const QJsonObject reported = targets[k].toObject();
        // Success as the run's exit status counts it, for every command (info's "answered" too).
        if (wholeNumber(reported.value("exit"), 0, 0))
            continue;
        if (const QString lacking = malformedTarget(plan, reported); !lacking.isEmpty())
            return {{}, QStringLiteral("%1 is malformed: its target %2 did not succeed and has no well-formed %3.")
                            .arg(plan.RetryReport, QString::number(k + 1), lacking)};
        const TNamedLine port = *ReportedPort(reported.value("port"));
        const int module = reported.value("module").toInt();
        const TRunTarget target{port, module, TargetFileName(plan.FileName, port, module)};
        const TTargetInput &now = inputs.Of(target.FileName).Facts;
        for (const QString &problem : {lineProblem(plan, reported, target, linesNow), fileProblem(plan, reported, target, now),
                                       imageProblem(plan, reported, target, now)})
            if (!problem.isEmpty())
                return {{}, problem};
        AddLineTarget(retry.Lines, port, module);
    }
    return retry;
}
