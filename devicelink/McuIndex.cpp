// The process-wide module choice. A plain static object: it exists before anyone can read it,
// so the Connect command never meets a missing holder.

#include "devicelink/McuIndex.h"

TMcuIndex CurrentMcuIndex;
