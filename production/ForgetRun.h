#pragma once
// korvex-cli forget: clears the write journal's record of each target, for modules the user
// knows to be whole (written since by another computer, say). No port is opened.

#include "production/CliOptions.h"

#include <QTextStream>

// One line per target on `out`: the record cleared (how far its write came, and its file), and
// that the module's descriptor is believed from then on; a record that stays on `err`. Returns
// the exit status: 0, or 2 when a record could not be removed.
int RunForget(const TCliOptions &options, QTextStream &out, QTextStream &err);
