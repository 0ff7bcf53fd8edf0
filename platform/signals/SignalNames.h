#pragma once
// What reports and messages say of a signal that stopped a run, kept apart from the handling of signals so
// that whatever only prints a run's record need not bring the serial lines with it.

#include <QString>

// "SIGTERM", or "signal 42" for one without a common name.
QString SignalName(int signalNumber);

// The exit status of a program that ended cleanly on `signalNumber`: 128 plus the number, as a
// shell reports a program the signal ended (130 for Ctrl+C, 143 for kill).
int ExitStatusAfterSignal(int signalNumber);
