#include "production/ForgetRun.h"

#include "devicelink/JournaledWrite.h"
#include "production/CliSession.h"
#include "production/CliTargets.h"
#include "storage/WriteJournal.h"

#include "platform/files/IoError.h"

int RunForget(const TCliOptions &options, QTextStream &out, QTextStream &err)
{
    const TWriteJournal journal;
    int status = ExitSuccess;
    for (const TCliTarget &target : CliTargets(options)) {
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
