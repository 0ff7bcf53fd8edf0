/*
 * Turns the calls of a run into text on one stream, in one of two ways. On a terminal the calls
 * change a line's state and Redraw repaints the whole block from it; elsewhere Log writes a
 * prefixed line at once and Redraw does nothing. RunStarting must come first, because it builds
 * the rows that LineOf looks up for the later calls. Drawn tells Redraw whether a block of its own
 * stands directly above the cursor, so whatever else writes to the stream has to clear it.
 */
#include "tools/korvex-cli/LineDisplay.h"

#include "platform/signals/SignalNames.h"
#include "production/OutcomeSentences.h"
#include "tools/korvex-cli/ProgressReport.h"

namespace {
constexpr int LineBarWidth = 20;
const char *const CursorUp = "\x1b[%1A";
const char *const ClearLine = "\r\x1b[2K";
} // namespace

void TLineDisplay::RunStarting(const QList<TLineModules> &lines, TRunCommand command)
{
    Command = command;
    Lines.clear();
    Rows.clear();
    for (const TLineModules &line : lines) {
        // The row is the sort key of the QMap that Redraw walks. COM3 gets row 3, while a line
        // without a COM number that comes third in the list gets 2 + 256 = 258 and so stands below
        // it.
        const int row = line.Port.ComNumber().value_or(int(Rows.size()) + 256);
        Rows.insert(line.Port, row);
        Lines.insert(row, {.Port = line.Port, .Modules = int(line.Modules.size())});
    }
}

TLineDisplay::TLine &TLineDisplay::LineOf(const TNamedLine &port)
{
    // The port must be one that RunStarting was given: for another, value() yields 0 and the
    // QMap's operator[] would insert an empty line at that row.
    return Lines[Rows.value(port)];
}

void TLineDisplay::Started(const TNamedLine &port, int module, int attempt)
{
    TLine &line = LineOf(port);
    line.Begun = true;
    line.Module = module;
    line.Attempt = attempt;
    // Below zero means no percentage yet, so Describe leaves the bar out until the first Progress
    // of this attempt.
    line.Percent = -1;
    line.Note.clear();
    if (!Terminal && attempt > 1)
        Log(port, module, QStringLiteral("attempt %1").arg(attempt));
    Redraw();
}

void TLineDisplay::Progress(const TNamedLine &port, int percent)
{
    if (!Terminal) {
        Log(port, LineOf(port).Module, QStringLiteral("%1%").arg(percent));
        return;
    }
    LineOf(port).Percent = percent;
    Redraw();
}

void TLineDisplay::Said(const TNamedLine &port, int module, const QString &text)
{
    if (!Terminal)   // on a terminal the summary at the end says what failed and why
        Log(port, module, text);
}

void TLineDisplay::AttemptFailed(const TTargetOutcome &outcome)
{
    if (!Terminal)   // before the next attempt's first line, so that a log reads in order
        LogAttempts(outcome, LineOf(outcome.Target.Port));
}

void TLineDisplay::Finished(const TTargetOutcome &outcome)
{
    TLine &line = LineOf(outcome.Target.Port);
    const bool interrupted = outcome.Tried() && outcome.Last().Class == TExitClass::Interrupted;
    // An interrupted module counts neither as done nor as failed. A failed one counts as both:
    // after three modules of five with one failure the line reads "3/5 done, 1 failed".
    if (interrupted) {
        ++line.Interrupted;
    } else {
        ++line.Done;
        line.Failed += !outcome.Succeeded();
    }
    line.Module = -1;
    line.Note = QStringLiteral("module %1 %2").arg(QString::number(outcome.Target.Module), outcome.Result());
    if (Terminal) {
        Redraw();
        return;
    }
    LogAttempts(outcome, line);
    // The next module's outcome numbers its attempts from 0 again; a count left standing would
    // skip its first sentences.
    line.AttemptsTold = 0;
    Log(outcome.Target.Port, outcome.Target.Module,
        outcome.Succeeded() || !outcome.Tried() ? outcome.Result()
                                                : QStringLiteral("%1 at %2").arg(outcome.Result(), outcome.StepName()));
}

// The sentences of each attempt not told yet.
void TLineDisplay::LogAttempts(const TTargetOutcome &outcome, TLine &line)
{
    // AttemptsTold carries over between calls, so no attempt is told twice. After a failed first
    // attempt AttemptFailed tells index 0 and leaves 1; when the second attempt ends the module,
    // Finished starts at index 1. The text is split so that each sentence gets its own prefix.
    for (; line.AttemptsTold < outcome.Attempts.size(); ++line.AttemptsTold) {
        const TAttemptSentences told = AttemptSentences(outcome, outcome.Attempts[line.AttemptsTold]);
        for (const QString &sentence : (told.Done + told.Failed).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            Log(outcome.Target.Port, outcome.Target.Module, sentence);
    }
}

void TLineDisplay::Stopping(int signalNumber, bool atOnce)
{
    if (Drawn)
        Err << '\n';
    // The message now stands below the block. With Drawn cleared, the next Redraw paints a new
    // block under it instead of moving up and overwriting it.
    Drawn = false;
    Err << (atOnce ? QStringLiteral("korvex-cli: %1 again: the line workers are ended at once.\n").arg(SignalName(signalNumber))
                   : QStringLiteral("korvex-cli: %1: no further module starts, and each module being written finishes "
                                    "its current frame; a second signal ends the run at once.\n")
                         .arg(SignalName(signalNumber)));
    Err.flush();
}

void TLineDisplay::RunEnded()
{
    Drawn = false;
    Err.flush();
}

QString TLineDisplay::Describe(const TNamedLine &port, const TLine &line) const
{
    QString text = QStringLiteral("%1  %2/%3 done").arg(port.Text(), QString::number(line.Done),
                                                           QString::number(line.Modules));
    if (line.Failed > 0)
        text += QStringLiteral(", %1 failed").arg(line.Failed);
    if (line.Interrupted > 0)
        text += QStringLiteral(", %1 interrupted").arg(line.Interrupted);
    if (!line.Begun) {
        text += QStringLiteral("  waiting");
    } else if (line.Module >= 0) {
        text += QStringLiteral("  module %1 %2").arg(QString::number(line.Module), RunCommandName(Command));
        if (line.Attempt > 1)
            text += QStringLiteral(" (attempt %1)").arg(line.Attempt);
        if (line.Percent >= 0)
            text += QLatin1Char(' ') + ProgressBarText(line.Percent, LineBarWidth);
    } else if (!line.Note.isEmpty()) {
        text += QStringLiteral("  ") + line.Note;
    }
    return text;
}

void TLineDisplay::Log(const TNamedLine &port, int module, const QString &text)
{
    Err << (module >= 0 ? QStringLiteral("%1 module %2: %3").arg(port.Text(), QString::number(module), text)
                        : QStringLiteral("%1: %2").arg(port.Text(), text))
        << '\n';
    Err.flush();
}

void TLineDisplay::Redraw()
{
    if (!Terminal)
        return;
    // Each line of the block ends in a newline, so the cursor rests one row below the last and
    // moving up by the number of lines reaches the first.
    if (Drawn)
        Err << QString::fromLatin1(CursorUp).arg(Lines.size());
    for (auto line = Lines.cbegin(); line != Lines.cend(); ++line)
        Err << ClearLine << Describe(line->Port, *line) << '\n';
    Drawn = true;
    Err.flush();
}
