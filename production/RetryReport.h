#pragma once
// --retry-failed: the targets an earlier report shows did not succeed, to run again with the
// same command, edition, files and firmware options, or why that report cannot be taken for
// this run's plan. The report is read here and nowhere else: for everything but a retry it is
// output only.

#include "production/RunPlan.h"

#include <QJsonObject>
#include <QList>
#include <QString>

class TRunInputs;

struct TRetryReport {
    QJsonObject Report;
    QString Problem;   // why the file is no korvex-cli report; empty when it is one
};

// Reads the report `name`, an earlier run's --report.
TRetryReport ReadRetryReport(const QString &name);

// The run a report records, in the options and command korvex-cli is given for it: its command
// and file, edition, firmware options, --skip-same, --no-verify and --attempts.
struct TRecordedRun {
    QStringList Options;
    QStringList Command;   // "--", the command and its file
    QString Problem;       // why the report records no run that can be taken up; empty when it does
};
TRecordedRun RecordedRun(const TRetrySource &source);

struct TRetryTargets {
    QList<TLineModules> Lines;   // the failed targets, line by line, in the report's order
    QString Problem;             // why the report cannot be used; empty when it can
};

// Compares the plan's report (`Retry`, which must be set) with the plan: the same command, edition and firmware options, and for
// each failed target the same file (its path and, for a file the command reads, its content
// and the image made of it). A failed target without a sound port, module or SHA-256 makes the
// report unusable: the retry would reach another module or flash another file.
TRetryTargets FailedTargetsOf(const TRunPlan &plan, TRunInputs &inputs);
