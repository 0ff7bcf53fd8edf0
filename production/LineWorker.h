#pragma once
// A line worker: the korvex-cli that a production run starts for each line. It runs the
// line's modules one after another (they share the wire), each exactly as a one-target run
// would, and reports to its parent in line events on `events`. One line per process keeps the
// process-wide module index and the one-thread programmer to one line, and a line that hangs
// or crashes takes no other line with it.

#include "production/RunPlan.h"

#include <QTextStream>

// `plan.Lines` holds the line with its modules. The files come first on standard
// input, as the parent read them (see LineEvent.h), until the parent closes it; a file not given
// there is read here. Exits 0 when it has done them
// all, whatever became of them (every outcome travels in the events), or as a stop signal
// demands once it has stopped.
int RunLineWorker(const TRunPlan &plan, QTextStream &events);

// The hidden option that makes korvex-cli a line worker, and the arguments that make one run
// `line`'s modules of `plan`.
inline constexpr char LineWorkerOption[] = "line-worker";
QStringList LineWorkerArguments(const TRunPlan &plan, const TLineModules &line);
