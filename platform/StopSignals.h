#pragma once
// Lets a program that is writing to modules end properly when it is asked to stop (Ctrl+C, a
// terminal closed under it, a supervisor's kill): the first SIGINT, SIGTERM or SIGHUP is only
// noted, for the program to look at between exchanges and to act on in its event loop, so a
// module is never left in the middle of a frame and the run's records are still written.

#include <QString>

class QProcess;

enum class TSecondStopSignal {
    EndsProcess,   // a second signal ends the process at once, by the signal's default action
    Noted,         // a second signal is noted like the first; the program ends at once by itself
};

// Call once, at start-up.
void NoteStopSignals(TSecondStopSignal second);

// The first stop signal caught, or 0. Cheap, and safe to ask during a blocking operation.
int StopSignalNoted();
// How many stop signals were caught so far; a program with its own event loop asks it now and
// then to learn of a second one.
int StopSignalsCaught();

// The exit status a shell reports for a program ended by the signal: 128 + its number (130 for
// SIGINT, 143 for SIGTERM, 129 for SIGHUP).
int ExitStatusForSignal(int signalNumber);

// "SIGTERM", or "signal 42" for one without a common name.
QString SignalName(int signalNumber);

// Starts the child in a process group of its own, so that a Ctrl+C on the terminal reaches
// only this program, which then tells each child to stop exactly once.
void KeepFromTerminalSignals(QProcess &child);
