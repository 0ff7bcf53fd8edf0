#pragma once
// Where a running process's memory lies: its resident memory by what is mapped (a library, the
// program, the heap, the stack, anonymous memory), and the most it has held, as Linux tells
// them in /proc. Empty, or zero, where the system does not say.

#include <QList>
#include <QString>

struct TMapping {
    QString Name;          // the file mapped, or "[heap]", "[stack]", "[anonymous]"...
    qint64 ResidentKiB = 0;
};

// The process's mappings of one name taken together, largest first.
QList<TMapping> MemoryMappings(qint64 pid);
// The most resident memory the process has held so far.
qint64 PeakResidentKiB(qint64 pid);
