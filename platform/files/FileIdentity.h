#pragma once
// Which file a name reaches, so that a program can tell that two of the names it was given are
// one file: "x" and "./x", a file and a link or hard link to it, "-" and /dev/stdout (or
// /proc/self/fd/1) while standard output goes there.

#include <QString>

// Equal for two names of one file or stream; "-" is standard output. Empty for the null device,
// which any number of writers may share without loss.
QString FileIdentityKey(const QString &fileName);

// "-", or a name that reaches where standard output goes.
bool IsStandardOutput(const QString &fileName);
