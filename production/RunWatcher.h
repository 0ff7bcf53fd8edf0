#pragma once
// What a production run tells while it lasts, to whoever shows it: each line's worker and
// module as they start, their progress and what they say, each attempt that failed and each
// target's outcome. The run says nothing on the console itself but the summary at its end.

#include "production/RunPlan.h"
#include "production/TargetOutcome.h"

#include <QList>
#include <QString>

class IRunWatcher {
public:
    virtual ~IRunWatcher() = default;
    // Before any line starts: the run's lines in order, each with its modules.
    virtual void RunStarting(const QList<TLineModules> &lines, TRunCommand command) = 0;
    virtual void Started(const TNamedLine &port, int module, int attempt) = 0;   // module -1: the line's worker itself
    virtual void Progress(const TNamedLine &port, int percent) = 0;
    virtual void Said(const TNamedLine &port, int module, const QString &text) = 0;   // module -1: the line's worker itself
    virtual void AttemptFailed(const TTargetOutcome &outcome) = 0;      // another attempt follows
    virtual void Finished(const TTargetOutcome &outcome) = 0;
    virtual void Stopping(int signalNumber, bool atOnce) = 0;          // a stop signal came
    virtual void RunEnded() = 0;   // every line is done; the summary follows
};
