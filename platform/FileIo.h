#pragma once
// Whole-file reads and writes for the data files the user names. Failures raise EInOutError
// with the operating system's reason. A write never leaves a truncated or half-written file in
// place of the user's previous one: the new content goes beside it and replaces it at the end.

#include "IoError.h"

#include <QByteArray>
#include <QString>

// Far above any file this system reads whole (images, settings, data segments).
inline constexpr qint64 DefaultReadLimit = 8 * 1024 * 1024;

// Reads a regular file of at most maxSize bytes. Anything else at that name (a folder, a pipe,
// a device) is refused without waiting and without reading, and a larger file before a byte of
// it is read, so a read neither blocks nor grows without end.
QByteArray ReadWholeFile(const QString &fileName, qint64 maxSize = DefaultReadLimit);
void ReplaceFileContent(const QString &fileName, const QByteArray &content);
