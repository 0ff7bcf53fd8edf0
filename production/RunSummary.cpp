/*
 * Turns the outcomes of a run's targets into a text table and a JSON report. The table takes one
 * row per outcome, whose last column is put together from the signer, what the module holds and
 * the failure, and ends with a count by result. The report sets the plan's options and the run's
 * record beside each outcome's own object. Both only read the outcomes and return text, leaving
 * the writing to the caller.
 */
#include "production/RunSummary.h"

#include "platform/signals/SignalNames.h"
#include "production/FirmwareTextsJson.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>

namespace {

QString secondsText(qint64 milliseconds)
{
    return QStringLiteral("%1 s").arg(double(milliseconds) / 1000.0, 0, 'f', 1);
}

// "15 targets: 12 verified, 1 incomplete, 2 not tried."
QString countLine(const QList<TTargetOutcome> &outcomes)
{
    QMap<QString, int> counts;
    for (const TTargetOutcome &outcome : outcomes)
        ++counts[outcome.Result()];
    QStringList parts;
    // This list fixes the order of the counts. A result text missing from it would still count in
    // the total but not be named, so a new result must be added here.
    for (const char *result : {"verified", "written", "read", "answered", "already there", "differs", "failed",
                               "incomplete", "interrupted", "not tried"})
        if (const int count = counts.value(QLatin1String(result)); count > 0)
            parts << QStringLiteral("%1 %2").arg(QString::number(count), QLatin1String(result));
    const QString targets = outcomes.size() == 1 ? QStringLiteral("target") : QStringLiteral("targets");
    return QStringLiteral("%1 %2: %3.").arg(QString::number(outcomes.size()), targets, parts.join(QStringLiteral(", ")));
}

// Who signed the target's file, where a key did.
QString signerText(const TTargetOutcome &outcome)
{
    const std::optional<TReleaseSignature> &signature = outcome.Input.Signature;
    return signature && !signature->KeyId.isEmpty() ? signature->Summary() : QString();
}

// The last column: where and why a target failed, why it was not tried, and how many attempts
// it took when that was more than one; who signed its file.
QString causeColumn(const TTargetOutcome &outcome)
{
    // This must come first: the code below reads the last attempt, which an untried target does
    // not have.
    if (!outcome.Tried())
        return outcome.Cause();
    QString text = signerText(outcome);
    // Joins the parts with "; " and puts no separator before the first. Both texts go into one arg
    // call, so a %1 inside a cause is not taken for a placeholder.
    const auto add = [&text](const QString &more) { text = text.isEmpty() ? more : QStringLiteral("%1; %2").arg(text, more); };
    if (outcome.Succeeded() && outcome.Last().Held)
        add(QStringLiteral("holds %1").arg(outcome.Last().Held->Summary()));
    if (outcome.HeldRelease)
        add(outcome.HeldRelease->Text());
    // Only for a success; a failure's cause is added below together with its step, and would
    // otherwise appear twice.
    if (outcome.Succeeded() && !outcome.Cause().isEmpty())
        add(outcome.Cause());
    if (!outcome.Succeeded()) {
        // The suffix is kept for interrupted attempts; a last attempt of any other class goes
        // without it even when marked incomplete.
        const bool leftIncomplete = outcome.Last().Class == TExitClass::Interrupted && outcome.Last().Incomplete;
        add(QStringLiteral("%1: %2%3").arg(outcome.StepName(), outcome.Cause(),
                                           leftIncomplete ? QStringLiteral(" (left incomplete)") : QString()));
    }
    // Comes last so that the count closes the whole column: a failure on the third try reads
    // "step: cause (after 3 attempts)", and a success with nothing else to tell reads "after 3
    // attempts".
    if (outcome.Attempts.size() > 1) {
        const QString attempts = QStringLiteral("after %1 attempts").arg(QString::number(outcome.Attempts.size()));
        text = text.isEmpty() ? attempts : QStringLiteral("%1 (%2)").arg(text, attempts);
    }
    return text;
}

} // namespace

QString SummaryTable(const QList<TTargetOutcome> &outcomes)
{
    // A network line's address is longer than any COM name: the column widens to the longest.
    qsizetype portWidth = 6;
    for (const TTargetOutcome &outcome : outcomes)
        portWidth = qMax(portWidth, outcome.Target.Port.Text().size());
    const auto line = [portWidth](const QString &port, const QString &module, const QString &result,
                                  const QString &bytes, const QString &time, const QString &cause) {
        // Padding never cuts a longer text, it only pushes the later columns right. The result
        // column's 13 just fits "already there". Trimming removes the blanks left by an empty
        // cause.
        return QStringLiteral("%1 %2 %3 %4 %5  %6")
                   .arg(port.leftJustified(portWidth), module.leftJustified(7), result.leftJustified(13),
                        bytes.rightJustified(6), time.rightJustified(7), cause)
                   .trimmed()
               + QLatin1Char('\n');
    };
    QString table = line(QStringLiteral("PORT"), QStringLiteral("MODULE"), QStringLiteral("RESULT"),
                         QStringLiteral("BYTES"), QStringLiteral("TIME"), QStringLiteral("STEP: CAUSE"));
    for (const TTargetOutcome &outcome : outcomes) {
        // An untried target has no last attempt to ask, so its row shows 0 bytes.
        const qint64 bytes = outcome.Tried() ? outcome.Last().BytesAcknowledged : 0;
        table += line(outcome.Target.Port.Text(), QString::number(outcome.Target.Module),
                      outcome.Result(), QString::number(bytes), secondsText(outcome.Milliseconds()), causeColumn(outcome));
    }
    return table + countLine(outcomes) + QLatin1Char('\n');
}

QByteArray ReportJson(const TRunPlan &plan, const TRunRecord &run, const QList<TTargetOutcome> &outcomes)
{
    QJsonArray targets;
    for (const TTargetOutcome &outcome : outcomes)
        targets.append(outcome.ToJson());
    // A retry rebuilds its run from the command, file, edition, firmware, skipSame, verify and
    // attempts, so their keys and values must stay readable to it. The file is the plan's name
    // with any {port} and {module} still unfilled. An uninterrupted run has "interrupted" as null
    // rather than lacking the key.
    const QJsonObject report{{"tool", "korvex-cli"},
                             {"version", QCoreApplication::applicationVersion()},
                             {"host", run.Host},
                             {"user", run.User},
                             {"started", IsoTimeWithOffset(run.Started)},
                             {"ended", IsoTimeWithOffset(run.Ended)},
                             {"commandLine", QJsonArray::fromStringList(run.Arguments)},
                             {"command", RunCommandName(plan.Command)},
                             {"file", plan.FileName},
                             {"edition", RunEditionName(plan.Edition)},
                             {"firmware", FirmwareTextsToJson(plan.FirmwareTexts)},
                             {"skipSame", plan.SkipSame},
                             {"verify", plan.Verify},
                             {"attempts", plan.Attempts},
                             {"interrupted", run.Signal != 0 ? QJsonValue(SignalName(run.Signal)) : QJsonValue()},
                             {"targets", targets}};
    return QJsonDocument(report).toJson(QJsonDocument::Indented);
}
