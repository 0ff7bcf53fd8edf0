#pragma once
// A production run: every target of the command, the lines at the same time (at most --jobs at
// once), each line in a worker process of its own (korvex-cli started again with the hidden
// line-worker option). Draws the lines' progress while they run, then prints the summary and
// writes the reports, whatever became of the targets, also when a signal stopped the run.

#include "production/CliOptions.h"
#include "production/CliSession.h"

// `options.Ports` must be set unless the targets come from --target or --retry-failed. `program`
// is the korvex-cli to start as line workers. Returns the exit status: 0 every target
// succeeded, 1 any did not, 2 nothing was started or a report could not be written, 128 + the
// signal when one stopped the run.
int RunProductionRun(const TCliOptions &options, const QString &program, TCliConsole console);
