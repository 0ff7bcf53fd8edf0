#pragma once
// The Load panel in each of the three states of its state table, and with its status line in
// its main states.

#include "tools/screenshot/Shot.h"

TShotList LoadingShots();
