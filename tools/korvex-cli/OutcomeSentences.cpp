/*
 * Words the result of one attempt for a person to read. AttemptSentences fills just one of its two
 * texts: a single sentence for a success, or for a failure up to three lines, namely a headline,
 * the cause and what state the module is left in. Each line ends in a newline, so callers can
 * print the text as it is or split it.
 */
#include "tools/korvex-cli/OutcomeSentences.h"

#include "platform/FileIdentity.h"

namespace {

QString doneSentence(const TTargetOutcome &outcome, const TAttemptOutcome &attempt)
{
    const QString &file = outcome.Target.FileName;
    const QString readBack = attempt.ReadBack ? QStringLiteral(" and read back") : QString();
    switch (outcome.Command) {
    case TCliCommand::WriteApplication:
        return QStringLiteral("Application %1 written%2.").arg(file, readBack);
    case TCliCommand::ReadData:
        return QStringLiteral("Data segment read into %1 (%2 bytes).")
            .arg(IsStandardOutput(file) ? QStringLiteral("standard output") : file,
                 QString::number(attempt.BytesAcknowledged));
    case TCliCommand::WriteData:
        return QStringLiteral("Data segment written from %1%2.").arg(file, readBack);
    }
    return {};
}

// What the window would say above the step: its message box's title.
QString headline(const TTargetOutcome &outcome, const TAttemptOutcome &attempt)
{
    // Tested before the stage, so an interrupted attempt has this title wherever it stopped, even
    // at a stage that otherwise has none.
    if (attempt.Class == TExitClass::Interrupted)
        return QStringLiteral("Interrupted");
    switch (attempt.Stage) {
    case TTargetStage::File:
    case TTargetStage::Line:
        return {};
    case TTargetStage::Open:
        return QStringLiteral("Cannot open COM%1").arg(outcome.Target.Port);
    case TTargetStage::Connect:
        return QStringLiteral("Connect error");
    case TTargetStage::Command:
        // The command stage can fail on this computer's side too. Such a failure gets no title,
        // since "Read error" would point at the device.
        if (attempt.Class == TExitClass::LocalProblem)
            return {};   // a file the module's data could not be written to
        return outcome.Command == TCliCommand::ReadData ? QStringLiteral("Read error") : QStringLiteral("Write error");
    case TTargetStage::Verify:
        return QStringLiteral("Verify error");
    }
    return {};
}

QString atStake(const TTargetOutcome &outcome)
{
    const QString where = QStringLiteral("module %1 on COM%2")
                              .arg(QString::number(outcome.Target.Module), QString::number(outcome.Target.Port));
    // Any command other than WriteApplication gets the data segment wording, so this is meant for
    // attempts that were writing; the caller asks for it only when the attempt is marked
    // Incomplete.
    return outcome.Command == TCliCommand::WriteApplication
               ? QStringLiteral("The application of %1 is incomplete and must be written again.").arg(where)
               : QStringLiteral("The data segment of %1 is partly written and must be written again.").arg(where);
}

QString failedSentences(const TTargetOutcome &outcome, const TAttemptOutcome &attempt)
{
    QString text;
    if (const QString title = headline(outcome, attempt); !title.isEmpty())
        text += title + QLatin1Char('\n');
    // A failure at the File or Line stage is told by its cause alone. At the other stages the
    // stage's name goes in front, as in "name: cause", below the title if there is one.
    const bool named = attempt.Stage != TTargetStage::File && attempt.Stage != TTargetStage::Line;
    text += named ? QStringLiteral("%1: %2").arg(StageName(attempt.Stage, outcome.Command), attempt.Cause())
                  : attempt.Cause();
    text += QLatin1Char('\n');
    if (attempt.Incomplete)
        text += atStake(outcome) + QLatin1Char('\n');
    return text;
}

} // namespace

TAttemptSentences AttemptSentences(const TTargetOutcome &outcome, const TAttemptOutcome &attempt)
{
    if (attempt.Class == TExitClass::Success)
        return {doneSentence(outcome, attempt) + QLatin1Char('\n'), {}};
    return {{}, failedSentences(outcome, attempt)};
}
