#pragma once
// Korvex, the current edition: its link (KorvexLink.h), the Load panel with the "Holded Port"
// box, and the About panel.

#include "editions/Edition.h"

TEdition KorvexEdition();
