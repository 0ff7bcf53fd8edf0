#pragma once
// What the operating system counts for a process: the most memory it has held and the
// processor time it has used, for the benchmarks to set against what they measure. Zero where
// the system cannot be asked.

#include <QtGlobal>

struct TProcessUsage {
    qint64 PeakResidentKiB = 0;
    double ProcessorMs = 0;   // user and system: the time a busy machine's other work does not inflate
};

// This process so far.
TProcessUsage OwnUsage();
// This process's children that have ended and been waited for, together; their peak is the
// largest one's.
TProcessUsage EndedChildrenUsage();
