#pragma once
// A line worker: the korvex-cli that a production run starts for each line. It runs the
// line's modules one after another (they share the wire), each exactly as a one-target run
// would, and reports to its parent in line events on `events`. One line per process keeps the
// process-wide module index and the one-thread programmer to one line, and a line that hangs
// or crashes takes no other line with it.

#include <QTextStream>

// The one argument a line worker is started with; all else it is handed on its standard input.
inline constexpr char LineWorkerOption[] = "--line-worker";
// Set in every line worker's environment by the run that starts it: under it no run of many
// targets starts, so that no worker ever starts workers of its own, and without it no line
// worker runs.
inline constexpr char LineWorkerMark[] = "KORVEX_LINE_WORKER";

// Its part of the plan comes first on standard input, then the files as the parent read them
// (see LineEvent.h), until the parent closes it; a file not given there is read here. Exits 0
// when it has done every module, whatever became of them (every outcome travels in the events),
// 2 having said why on `err` when it was given no sound plan, or as a stop signal demands once
// it has stopped.
int RunLineWorker(QTextStream &events, QTextStream &err);
