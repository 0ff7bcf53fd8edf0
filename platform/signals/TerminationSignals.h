#pragma once
// Lets a program that runs until stopped (Ctrl+C, kill, a closed terminal or session) end
// normally and clean up after itself, instead of dying with its links, devices and ports left
// behind. POSIX only: SIGINT, SIGTERM and SIGHUP.

#include "platform/signals/SignalNames.h"

#include <functional>

class QProcess;

// Work that blocks the event loop (a long transfer) learns of the signal from `atOnce`, which
// runs inside the signal handler and so may do nothing but async-signal-safe things, such as
// setting a lock-free atomic flag. `inEventLoop` runs later, from the event loop, with the
// first signal's number, once for the signals that came since it last ran. Either may be empty;
// without `inEventLoop`, FirstTerminationSignal and TerminationSignalsCaught take the signals in
// (a program that runs no event loop while it waits). Call once, after the QCoreApplication
// exists; later signals run both again.
void OnTerminationSignals(void (*atOnce)(), std::function<void(int signalNumber)> inEventLoop);

// After this call SIGINT, SIGTERM and SIGHUP make QCoreApplication::exec() return.
// Call it once, after the QCoreApplication exists.
void QuitOnTerminationSignals();

// For work that cannot look at its event loop while it runs (a command-line transfer): the first
// signal caught since OnTerminationSignals (0: none), and how many so far. Cheap, and safe to ask
// at any time.
int FirstTerminationSignal();
int TerminationSignalsCaught();

// From the first signal on, a second one ends the process at once by its default action, for a
// program whose first signal already asks all that can be asked. The terminals it holds are
// handed back first (HeldTerminals), so that no port stays busy after it.
void EndAtOnceOnSecondSignal();

// Starts the child in a process group of its own, so that a Ctrl+C on the terminal reaches only
// this program, which then tells each child to stop exactly once.
void KeepFromTerminalSignals(QProcess &child);
// Sends the child the signal this program was stopped by, so that it stops as this program does.
void PassSignalOn(const QProcess &child, int signalNumber);
