#pragma once
// One korvex-cli run: open the port, connect, run the command, disconnect, close. Everything it
// says goes to the two streams, so the same code serves the program and its tests.

#include "tools/korvex-cli/CliOptions.h"

#include <QTextStream>

class TComPortProgrammator;

enum TCliExit { ExitSuccess = 0, ExitDeviceFailed = 1, ExitLocalProblem = 2 };

struct TCliConsole {
    QTextStream &Out;
    QTextStream &Err;
    bool ErrIsTerminal = false;   // draws a progress bar instead of percentage lines
    bool OutIsTerminal = false;   // a data segment is not poured onto a screen
};

// What stops the run before the port is opened (a file that cannot be read or written, an image
// that fails its checks); empty when it may go ahead.
QString CliLocalProblem(const TCliOptions &options);

// `options.PortNumber` must be set. The programmer must be fresh (port closed) and the one of
// `options.Edition` (the one its link creates).
int RunCliSession(const TCliOptions &options, TComPortProgrammator &programmator, TCliConsole console);
