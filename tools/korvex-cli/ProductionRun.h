#pragma once
// A production run: every target of the command, the lines at the same time, each line in a
// worker process of its own (korvex-cli started again with the hidden line-worker option).
// Draws the lines' progress while they run, then prints the summary (more than one target) and
// writes the report (--report), whatever became of the targets.

#include "tools/korvex-cli/CliOptions.h"
#include "tools/korvex-cli/CliSession.h"

// `options.Ports` must be set. `program` is the korvex-cli to start as line workers.
// Returns the exit status: 0 every target succeeded, 1 any failed, 2 nothing was started.
int RunProductionRun(const TCliOptions &options, const QString &program, TCliConsole console);
