#pragma once
// What a command-line program needs to know about its console.

#include <QString>

bool StandardErrorIsTerminal();
bool StandardOutputIsTerminal();

// The first command-line argument whose bytes do not come back from the text the program works
// with (a file name that is not valid in the system's encoding would otherwise name a different
// file), shown with the odd bytes as \xNN; empty when every argument is exact.
QString ArgumentNotValidText(int argc, char **argv);

// The name of the user the program runs as, from the system's user database rather than the
// environment (which anyone can set); for the records a run leaves.
QString CurrentUserName();
