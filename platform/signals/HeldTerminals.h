#pragma once
// The terminals (serial devices) this process holds open in exclusive mode, so that a program
// ended at once from a signal handler can still hand them back: the exclusive mode outlives the
// process on a pseudo-terminal whose other side stays open, and every later open would then be
// refused as busy. POSIX only; elsewhere the calls do nothing (the system releases the port).

// Called as a device is opened and before it is closed; `descriptor` is its file descriptor.
void RememberHeldTerminal(int descriptor);
void ForgetHeldTerminal(int descriptor);

// Clears the exclusive mode of every terminal held and closes it. Async-signal-safe: for a
// handler that ends the process next.
void ReleaseHeldTerminals();
