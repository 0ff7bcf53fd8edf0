#pragma once
// Lets a program that runs until stopped (Ctrl+C, kill) leave its event loop normally and
// clean up after itself, instead of dying with its links and devices left behind. POSIX only.

// After this call SIGINT, SIGTERM and SIGHUP make QCoreApplication::exec() return.
// Call it once, after the QCoreApplication exists.
void QuitOnTerminationSignals();
