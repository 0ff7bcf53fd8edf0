#pragma once
// The main window with each of its three panels shown: Load (as at start), Options and About;
// the 2013 edition's window with its own Load and About panels.

#include "tools/screenshot/Shot.h"

TShotList ShellShots();
