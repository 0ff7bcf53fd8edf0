#pragma once
// A korvex-cli run: one target in this process, which it runs and prints what became of; or a
// run of many targets, which production runs through line workers while the console shows
// their lines. Everything it says goes to the two streams, so the same code serves the program
// and its tests.

#include "production/RunExit.h"
#include "tools/korvex-cli/CliOptions.h"

#include <QTextStream>

class TComPortProgrammator;

struct TCliConsole {
    QTextStream &Out;
    QTextStream &Err;
    bool ErrIsTerminal = false;   // draws a progress bar instead of percentage lines
    bool OutIsTerminal = false;   // a data segment is not poured onto a screen
};

// The one target of `plan`, as --target names it or --port and --module do. The programmer must
// be fresh (port closed) and the one `link` creates. Returns the exit status.
int RunCliSession(const TRunPlan &plan, const TEditionLink &link, TComPortProgrammator &programmator,
                  TCliConsole console);

// The run of many targets `options` name (see PlanOf), with `program` started as the line
// workers. Returns the run's exit status.
int RunCliProductionRun(const TCliOptions &options, const QString &program, TCliConsole console);
