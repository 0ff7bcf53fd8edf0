#pragma once
// --retry-failed: the targets an earlier report shows did not succeed, to run again with the
// same command, edition, files and firmware options, or why that report cannot be taken for
// this command line. The report is read here and nowhere else: for everything but a retry it is
// output only.

#include "production/CliOptions.h"

#include <QJsonObject>
#include <QList>
#include <QString>

class TRunInputs;

struct TRetryReport {
    QJsonObject Report;
    QString Problem;   // why the file is no korvex-cli report; empty when it is one
};

// Reads `options.RetryReport`.
TRetryReport ReadRetryReport(const TCliOptions &options);

struct TRetryRun {
    TCliOptions Options;
    QString Problem;   // why the report's run cannot be taken up; empty when it can
};

// --retry-failed alone: `given` with the command, file, edition, firmware options, --skip-same,
// --no-verify and --attempts of the run the report records, checked as if they had been typed.
TRetryRun RunRecordedIn(const TCliOptions &given, const QJsonObject &report);

struct TRetryTargets {
    QList<TLineModules> Lines;   // the failed targets, line by line, in the report's order
    QString Problem;             // why the report cannot be used; empty when it can
};

// Compares the report with `options`: the same command, edition and firmware options, and for
// each failed target the same file (its path and, for a file the command reads, its content
// and the image made of it). A failed target without a sound port, module or SHA-256 makes the
// report unusable: the retry would reach another module or flash another file.
TRetryTargets FailedTargetsOf(const TCliOptions &options, const QJsonObject &report, TRunInputs &inputs);
