/*
 * Tells whether stderr is a terminal; Windows signals yes with any nonzero value, POSIX with 1.
 */
#include "Console.h"

#ifdef _WIN32
#include <io.h>
#include <stdio.h>
bool StandardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }
#else
#include <unistd.h>
bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }
#endif
