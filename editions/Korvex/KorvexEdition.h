#pragma once
// Korvex, the current edition: the port is held with the Load panel's box, and the Connect
// frame carries the chosen module.

#include "Edition.h"

TEdition KorvexEdition();
