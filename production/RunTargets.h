#pragma once
// The targets of a run: each line's modules, each with its own file once {port} and {module} in
// the file name are filled in. Checked as a whole before any port is opened.

#include "platform/serial/LineIdentity.h"
#include "production/RunPlan.h"

#include <QList>
#include <QString>

class TRunInputs;

struct TRunTarget {
    TNamedLine Port{};
    int Module = 0;
    QString FileName;   // the placeholders filled in
    // What the port's line is, resolved once for the run (CliTargets); empty where it names no
    // line now (its open says why), or the target was made without it.
    std::optional<TLineIdentity> Line{};
    QString LineProblem{};   // why Line is empty, where it was resolved and named no line
};

// `name` with {port} the port's number (a network line's host and port) and {module} the module's.
QString TargetFileName(const QString &name, const TNamedLine &port, int module);

// "COM7 module 2", as the run's messages name a target.
QString TargetText(const TRunTarget &target);
// "COM7": the target's line as the user names it.
QString LineName(const TRunTarget &target);

// What the line `port` names is, resolved now (a host name within the time an open has), for the
// checks that need no open port; empty, with why, where it names no line.
TLineResolution ResolveTargetLine(const TNamedLine &port);
// The target's line, or where it named no line, the line known by its name.
TLineIdentity LineOf(const TRunTarget &target);

// Line by line, each line's modules in order: the order the lines run them in, each with its
// line's identity.
QList<TRunTarget> RunTargets(const TRunPlan &plan);

// Why the run must not start, found without a port: two of its lines that are one line, two
// targets that would write one file, a
// report or other output that would replace an input or another output or is the device of one
// of the run's ports, or the first target whose file cannot be used (read once, into `inputs`).
// Empty when the run may go ahead.
QString RunTargetsProblem(const TRunPlan &plan, const QList<TRunTarget> &targets, TRunInputs &inputs);
// The part of that about where the outputs go (over an input, another output or a port's
// device), which a run of one target asks before it starts; its attempt reads its file itself.
QString RunOutputsProblem(const TRunPlan &plan, const QList<TRunTarget> &targets);
