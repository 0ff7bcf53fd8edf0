#pragma once
// The module chosen on the line: 0 for the main module, 1 to 4 for the further ones. The
// chooser (Load panel, command line) writes it; the Connect command reads its low byte.

#include <QtGlobal>

class TMcuIndex {
public:
    qint32 Index = 0;
};

// The one instance for the whole process; it exists from start to exit.
extern TMcuIndex CurrentMcuIndex;
