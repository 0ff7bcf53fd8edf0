#pragma once
// --retry-failed: the targets an earlier report shows did not succeed, to run again with the
// same command, edition and files, or why that report cannot be taken for this command line.

#include "production/CliOptions.h"

#include <QList>
#include <QString>

struct TRetryTargets {
    QList<TLineModules> Lines;   // the failed targets, line by line, in the report's order
    QString Problem;             // why the report cannot be used; empty when it can
};

// Compares the report of `options.RetryReport` with `options`: the same command and edition, and
// for each failed target the same file (its path and, for a file the command reads, its content).
TRetryTargets FailedTargetsOf(const TCliOptions &options);
