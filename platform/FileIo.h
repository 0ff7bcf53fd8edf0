#pragma once
// Whole-file reads and writes for the data files the user names. Failures raise EInOutError
// with the operating system's reason. A write never leaves a truncated or half-written file in
// place of the user's previous one: the new content goes beside it and replaces it at the end.

#include "IoError.h"

#include <QByteArray>
#include <QString>

// Names standard output for ReplaceFileContent, as command-line programs expect.
inline constexpr char StandardOutputName[] = "-";

// Far above any file this system reads whole (images, settings, data segments).
inline constexpr qint64 DefaultReadLimit = 8 * 1024 * 1024;

// Reads a regular file of at most maxSize bytes. Anything else at that name (a folder, a pipe,
// a device) is refused without waiting and without reading, and a larger file before a byte of
// it is read, so a read neither blocks nor grows without end.
QByteArray ReadWholeFile(const QString &fileName, qint64 maxSize = DefaultReadLimit);

// A destination that is not a regular file (standard output, a pipe, a terminal, a device) has
// nothing to replace and is written straight.
void ReplaceFileContent(const QString &fileName, const QByteArray &content);

// True when the destination exists and is something other than a regular file or a folder.
bool IsStreamDestination(const QString &fileName);

// Why ReplaceFileContent would fail on this destination, found without writing it: a folder, an
// existing file that may not be replaced, a folder that takes no new file. Empty when the write
// may go ahead. Asked before a device operation, so that nothing read from a module is lost on a
// file problem that was there from the start.
QString WriteDestinationProblem(const QString &fileName, bool mayReplaceExisting);

// Lets a write past the process's file-size limit fail with the system's "File too large",
// like any other write error, instead of ending the process. Call once at start-up.
void ReportOversizedWritesAsErrors();
