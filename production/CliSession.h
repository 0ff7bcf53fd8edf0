#pragma once
// One korvex-cli run of one target, in this process: it runs the target and prints what became
// of it. Everything it says goes to the two streams, so the same code serves the program and
// its tests.

#include "production/CliOptions.h"

#include <QTextStream>

class TComPortProgrammator;

enum TCliExit { ExitSuccess = 0, ExitDeviceFailed = 1, ExitLocalProblem = 2 };

struct TCliConsole {
    QTextStream &Out;
    QTextStream &Err;
    bool ErrIsTerminal = false;   // draws a progress bar instead of percentage lines
    bool OutIsTerminal = false;   // a data segment is not poured onto a screen
};

// The one target of `options`, as --target names it or --port and --module do (one of them
// must be set).
// The programmer must be fresh (port closed) and the one `link` creates. Returns the exit status.
int RunCliSession(const TCliOptions &options, const TEditionLink &link, TComPortProgrammator &programmator,
                  TCliConsole console);
