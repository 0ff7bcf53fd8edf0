#pragma once
// The busy overlays as a user sees them during a device action: the progress box part way
// through an application write, and the count-down ring a few steps into its rotation.

#include "tools/screenshot/Shot.h"

TShotList OverlayShots();
