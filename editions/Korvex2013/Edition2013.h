#pragma once
// Korvex2013, the earlier edition: its link (Link2013.h), its Load panel without the "Holded
// Port" box, and its About panel.

#include "editions/Edition.h"

TEdition Edition2013();
