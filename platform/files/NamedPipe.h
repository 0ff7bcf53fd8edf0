#pragma once
// A named pipe (FIFO) made at a file name, for checking that a reader given one neither waits
// on it nor takes it for a file.

#include <QString>

// True when the pipe was made; false where it could not be, or the system has none.
bool MakeNamedPipe(const QString &fileName);
