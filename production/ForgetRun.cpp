#include "production/ForgetRun.h"

#include "devicelink/JournaledWrite.h"
#include "production/RunExit.h"
#include "production/RunTargets.h"
#include "storage/WriteJournal.h"

#include "platform/files/IoError.h"

int RunForget(const TRunPlan &plan, QTextStream &out, QTextStream &err)
{
    const TWriteJournal journal;
    int status = ExitSuccess;
    for (const TRunTarget &target : RunTargets(plan)) {
        try {
            const QString line = LineName(target);
            const TLineIdentity identity = LineOf(target);
            if (const std::optional<TUnfinishedWrite> record = FindUnfinishedWrite(journal, identity, line, target.Module)) {
                ClearUnfinishedWrite(journal, identity, line, target.Module);
                out << QStringLiteral("%1: the record of its unfinished write (%2) is cleared from %3; from now on "
                                      "info and --skip-same take the module's descriptor at its word.")
                           .arg(TargetText(target), record->Summary(), record->RecordFile)
                    << '\n';
            } else {
                out << QStringLiteral("%1: no unfinished write is recorded.").arg(TargetText(target)) << '\n';
            }
        } catch (const EInOutError &e) {
            err << QStringLiteral("%1: the record of its unfinished write stays: %2").arg(TargetText(target), e.message())
                << '\n';
            status = ExitLocalProblem;
        }
    }
    return status;
}
