#include "production/OutcomeSentences.h"

#include "platform/files/FileIdentity.h"

#include <algorithm>

namespace {

QString where(const TRunTarget &target)
{
    return QStringLiteral("module %1 on %2").arg(QString::number(target.Module), target.Port.Text());
}

// What the module holds, after "the module holds ".
QString heldText(const TSegmentDescriptor &held)
{
    if (held.IsBlank())
        return QStringLiteral("no application (its descriptor reads %1)").arg(held.WordsText());
    if (!held.CrcHolds())
        return QStringLiteral("%1, so what it holds cannot be told").arg(held.Summary());
    return QStringLiteral("%1, and its descriptor's own CRC holds").arg(held.ImageSummary());
}

// The Connect frame's reply, quoted where it is text ("KVX-SIM"), else its bytes in hex.
QString answerText(const QByteArray &reply)
{
    const bool printable = std::all_of(reply.begin(), reply.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
    return printable ? QStringLiteral("\"%1\"").arg(QString::fromLatin1(reply))
                     : QStringLiteral("with the bytes %1").arg(QString::fromLatin1(reply.toHex(' ').toUpper()));
}

// The bootloader's answer says what answered, the descriptor what that module holds: on a
// line of the earlier edition the main module answers whatever module was asked for. The
// target is named by whoever shows the sentences (a production run's log names every line).
QString infoSentences(const TTargetOutcome &outcome, const TAttemptOutcome &attempt)
{
    QString text = QStringLiteral("the bootloader answered %1; the module holds %2.\n")
                       .arg(answerText(attempt.Answer), heldText(*attempt.Held));
    const QString &file = outcome.Target.FileName;
    if (attempt.Unfinished) {
        QString unfinished = UnfinishedWriteSentence(*attempt.Unfinished);
        unfinished[0] = unfinished[0].toUpper();
        text += unfinished + QStringLiteral(".\n");
    }
    else if (attempt.AlreadyThere)
        text += QStringLiteral("%1 is what it holds: the same length, CRC-16 and word 2.\n").arg(file);
    else if (attempt.Class == TExitClass::Differs)
        text += QStringLiteral("%1 is not what it holds: %1 is %2.\n").arg(file, outcome.Input.Image->ImageSummary());
    if (outcome.HeldRelease)
        text += QStringLiteral("It %1.\n").arg(outcome.HeldRelease->Text());
    return text;
}

// What became of a whole write's record, where it could not be cleared.
QString journalSentence(const TAttemptOutcome &attempt)
{
    QString text = attempt.JournalProblem;
    if (text.isEmpty())
        return {};
    text[0] = text[0].toUpper();
    return text + QStringLiteral(".\n");
}

QString doneSentence(const TTargetOutcome &outcome, const TAttemptOutcome &attempt)
{
    const QString &file = outcome.Target.FileName;
    const QString readBack = attempt.ReadBack ? QStringLiteral(" and read back") : QString();
    // The protocol has no read of the program segment: a write-app is checked by every frame's
    // acknowledgement and, with the read-back, by the descriptor.
    const QString appChecked = attempt.ReadBack ? QStringLiteral(": every frame acknowledged, the descriptor read back")
                                                : QStringLiteral(": every frame acknowledged");
    if (attempt.AlreadyThere)
        return QStringLiteral("%1 is already on %2 (%3): nothing was written.")
            .arg(file, where(outcome.Target), attempt.Held->Summary());
    switch (outcome.Command) {
    case TRunCommand::Info:
    case TRunCommand::Forget:
    case TRunCommand::Keys:
        return {};
    case TRunCommand::WriteApplication:
        return QStringLiteral("Application %1 written%2.").arg(file, appChecked);
    case TRunCommand::ReadData:
        return QStringLiteral("Data segment read into %1 (%2 bytes).")
            .arg(IsStandardOutput(file) ? QStringLiteral("standard output") : file,
                 QString::number(attempt.BytesAcknowledged));
    case TRunCommand::WriteData:
        return QStringLiteral("Data segment written from %1%2.").arg(file, readBack);
    }
    return {};
}

// What the window would say above the step: its message box's title.
QString headline(const TTargetOutcome &outcome, const TAttemptOutcome &attempt)
{
    if (attempt.Class == TExitClass::Interrupted)
        return QStringLiteral("Interrupted");
    switch (attempt.Stage) {
    case TTargetStage::File:
    case TTargetStage::Line:
        return {};
    case TTargetStage::Open:
        return QStringLiteral("Cannot open %1").arg(outcome.Target.Port.Text());
    case TTargetStage::Connect:
        return QStringLiteral("Connect error");
    case TTargetStage::Command:
        if (attempt.Class == TExitClass::LocalProblem)
            return {};   // a file the module's data could not be written to
        return outcome.Command == TRunCommand::ReadData || outcome.Command == TRunCommand::Info
                   ? QStringLiteral("Read error")
                   : QStringLiteral("Write error");
    case TTargetStage::Verify:
        return QStringLiteral("Verify error");
    }
    return {};
}

QString atStake(const TTargetOutcome &outcome)
{
    return outcome.Command == TRunCommand::WriteApplication
               ? QStringLiteral("The application of %1 is incomplete and must be written again.").arg(where(outcome.Target))
               : QStringLiteral("The data segment of %1 is partly written and must be written again.").arg(where(outcome.Target));
}

QString failedSentences(const TTargetOutcome &outcome, const TAttemptOutcome &attempt)
{
    QString text;
    if (const QString title = headline(outcome, attempt); !title.isEmpty())
        text += title + QLatin1Char('\n');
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
    if (outcome.Command == TRunCommand::Info && attempt.Held)
        return {infoSentences(outcome, attempt), {}};
    if (attempt.Class == TExitClass::Success)
        return {doneSentence(outcome, attempt) + QLatin1Char('\n'), journalSentence(attempt)};
    // Every frame of the write went through; only the read-back found the module otherwise.
    const bool written = attempt.Stage == TTargetStage::Verify && attempt.Class == TExitClass::ModuleFailed;
    return {written ? doneSentence(outcome, attempt) + QLatin1Char('\n') : QString(), failedSentences(outcome, attempt)};
}
