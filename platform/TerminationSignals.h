#pragma once
// Lets a program that runs until stopped (Ctrl+C, kill, a closed terminal or session) end
// normally and clean up after itself, instead of dying with its links, devices and ports left
// behind. POSIX only: SIGINT, SIGTERM and SIGHUP.

#include <functional>

// Work that blocks the event loop (a long transfer) learns of the signal from `atOnce`, which
// runs inside the signal handler and so may do nothing but async-signal-safe things, such as
// setting a lock-free atomic flag. `inEventLoop` runs later, from the event loop, with the
// signal's number. Either may be empty. Call once, after the QCoreApplication exists; later
// signals run both again.
void OnTerminationSignals(void (*atOnce)(), std::function<void(int signalNumber)> inEventLoop);

// After this call SIGINT, SIGTERM and SIGHUP make QCoreApplication::exec() return.
// Call it once, after the QCoreApplication exists.
void QuitOnTerminationSignals();

// The exit status of a program that ended cleanly on `signalNumber`: 128 plus the number, as a
// shell reports a program the signal ended (130 for Ctrl+C, 143 for kill).
int ExitStatusAfterSignal(int signalNumber);
