#pragma once
// Lets a program that runs until stopped do something on request while it runs: SIGUSR1
// (`kill -USR1 PID`) asks for it, as daemons are asked to reopen their logs. POSIX only;
// elsewhere nothing is installed. Kept apart from TerminationSignals: this signal ends nothing.

#include <functional>

// From now on each SIGUSR1 runs `inEventLoop` from the event loop, never inside the handler;
// requests that arrive while it runs or before the loop turns are served once. Call once,
// after the QCoreApplication exists and before the signal may come: until then SIGUSR1 ends
// the process, as by default.
void OnUserSignal(std::function<void()> inEventLoop);
