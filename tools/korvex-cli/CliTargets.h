#pragma once
// The targets of a run: every port and module pair, each with its own file once {port} and
// {module} in the file name are filled in. Checked as a whole before any port is opened.

#include "tools/korvex-cli/CliOptions.h"

#include <QList>
#include <QString>

struct TCliTarget {
    int Port = 1;
    int Module = 0;
    QString FileName;   // the placeholders filled in
};

// `name` with {port} the port's number and {module} the module's.
QString TargetFileName(const QString &name, int port, int module);

// Ports outer, modules inner: the order the lines run them in. `options.Ports` must be set.
QList<TCliTarget> CliTargets(const TCliOptions &options);

// Why the run must not start, found without a port: two targets that would write one file, a
// report that would overwrite one of them, or the first target whose file cannot be used.
// Empty when the run may go ahead.
QString CliTargetsProblem(const TCliOptions &options, const QList<TCliTarget> &targets);
