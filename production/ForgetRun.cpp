/*
 * Clears the write journal's record for each target of the plan and prints one line on what became
 * of it. A record is looked up, cleared if found, and then passed to the function that words the
 * result. A file error concerns its own target only: the loop goes on with the next.
 */
#include "production/ForgetRun.h"

#include "devicelink/JournaledWrite.h"
#include "production/RunExit.h"
#include "production/RunTargets.h"
#include "storage/WriteJournal.h"

#include "platform/files/IoError.h"

namespace {

// What forget did for `target`, from the record it found (and cleared) or none.
QString forgotten(const TRunTarget &target, const std::optional<TUnfinishedWrite> &record)
{
    const QString cleared = record ? QStringLiteral("the record of its unfinished write (%1) is cleared from %2; from "
                                                    "now on info and --skip-same take the module's descriptor at its word.")
                                         .arg(record->Summary(), record->RecordFile)
                                   : QString();
    if (target.LineProblem.isEmpty())
        return QStringLiteral("%1: %2").arg(TargetText(target), record ? cleared : QStringLiteral("no unfinished write is recorded."));
    // A record filed under what the line stood for cannot be found without it: say so, never
    // that there is none.
    const QString found = record ? QStringLiteral(": ") + cleared : QStringLiteral(", and there is none.");
    // The found text runs on from "looked for" and brings its own punctuation and full stop, as in
    // "were looked for, and there is none. A record made under". All four texts go into one arg
    // call, so a percent sign in a name is not taken for a placeholder.
    return QStringLiteral("%1: %2 could not be resolved (%3), so only records under that name were looked for%4 A "
                          "record made under the line it stood for stays until forget can resolve it.")
        .arg(TargetText(target), LineName(target), target.LineProblem, found);
}

} // namespace

int RunForget(const TRunPlan &plan, QTextStream &out, QTextStream &err)
{
    const TWriteJournal journal;
    int status = ExitSuccess;
    for (const TRunTarget &target : RunTargets(plan)) {
        try {
            const QString line = LineName(target);
            const TLineIdentity identity = LineOf(target);
            // Kept as a value, since its summary and file name are still needed for the sentence
            // once the journal's record is gone.
            const std::optional<TUnfinishedWrite> record = FindUnfinishedWrite(journal, identity, line, target.Module);
            if (record)
                ClearUnfinishedWrite(journal, identity, line, target.Module);
            // Reached only when clearing did not throw, so a record is never reported as cleared
            // while it stays.
            out << forgotten(target, record) << '\n';
        } catch (const EInOutError &e) {
            err << QStringLiteral("%1: the record of its unfinished write stays: %2").arg(TargetText(target), e.message())
                << '\n';
            // Later successes do not reset this: if the second of three targets fails, the third
            // is still cleared and the run returns 2.
            status = ExitLocalProblem;
        }
    }
    return status;
}
