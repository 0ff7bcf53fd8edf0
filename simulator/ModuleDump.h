#pragma once
// What each module of a simulated line holds, as files a user can compare with a build's own
// (`cmp` with what `objcopy -O binary` made). For module N (0 the main one, 1 to 4) the folder
// gets:
//   moduleN-descriptor.bin    the segment descriptor: 8 bytes, as the module answers a read
//   moduleN-application.bin   the application body received since the last application write
//                             began, plain: the image's offset taken off again
//   moduleN-data.bin          the data segment
// Every file goes through the one rule for files written here (platform/FileIo.h): replaced
// whole or not at all, never through a link, never into a pipe or device.

#include "simulator/SimulatedModule.h"

#include <QString>
#include <QStringList>

// Every file a dump into `folder` writes, module 0's first.
QStringList ModuleDumpFiles(const QString &folder);

// Why no dump can go into `folder` (empty when one can): it is no folder, or one of the files
// must not be replaced. A missing folder is made.
QString ModuleDumpProblem(const QString &folder);

// Writes what the modules hold now. Empty on success; otherwise why a file was not written
// (the files before it were).
QString WriteModuleDump(const TSimulatedModule &module, const QString &folder);
