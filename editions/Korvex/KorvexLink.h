#pragma once
// Korvex, the current edition, on the wire: the port is held around the session, and the
// Connect frame carries the chosen module.

#include "editions/EditionLink.h"

TEditionLink KorvexLink();
