#pragma once
// A production run: every target of the plan, the lines at the same time (at most `Jobs` at
// once), each line in a worker process of its own (see LineWorker.h). Tells the watcher what
// the lines do while they run, then prints the summary and writes the reports, whatever became
// of the targets, also when a signal stopped the run.

#include "production/RunPlan.h"

#include <QString>
#include <QTextStream>

class IRunWatcher;

// `program` is the program to start as line workers. The summary goes to `out`, or to `err`
// when a report goes to standard output; why the run did not start goes to `err`. Returns the
// exit status: 0 every target succeeded, 1 any did not, 2 nothing was started or a report could
// not be written, 128 + the signal when one stopped the run.
int RunProductionRun(const TRunPlan &plan, const QString &program, IRunWatcher &watcher, QTextStream &out,
                     QTextStream &err);
