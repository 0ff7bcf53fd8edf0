#pragma once
// Korvex2013, the earlier edition, on the wire: Connect opens the port and Disconnect closes
// it, modules 1 to 4 are reached with a Select frame, its bootloaders want a longer pause
// before a connect, and the settings live in a file of their own (same content and layout as
// the current edition's), so the two editions never share a setting.

#include "editions/EditionLink.h"

TEditionLink Korvex2013Link();
