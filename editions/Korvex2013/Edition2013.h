#pragma once
// Korvex2013, the earlier edition: Connect opens the port and Disconnect closes it, modules 1
// to 4 are reached with a Select frame, and the settings live in their own file, so the two
// editions never share a setting.

#include "Edition.h"

TEdition Edition2013();
