#pragma once
// The self-pipe a signal handler wakes an event loop (or a poll) through. Non-blocking at both
// ends: the handler never waits on a full pipe (which already holds a wake-up, so a failed
// write loses nothing), and the reader takes everything there is at once. Close-on-exec, so
// that no child process inherits it. POSIX only.

// Opens the pipe into `ends` (read end first); false, with `ends` untouched, when it cannot.
bool OpenSelfPipe(int ends[2]);
// Writes one byte to the write end, keeping errno as it was. Async-signal-safe.
void WakeSelfPipe(int writeEnd);
// Reads all that waits at the read end; true when anything did.
bool DrainSelfPipe(int readEnd);
