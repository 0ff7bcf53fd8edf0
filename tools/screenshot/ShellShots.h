#pragma once
// The main window with each of its three panels shown: Load (as at start), Options and About.

#include "Shot.h"

TShotList ShellShots();
