#pragma once
// The Load panel in each of the three states of its state table.

#include "Shot.h"

TShotList LoadingShots();
