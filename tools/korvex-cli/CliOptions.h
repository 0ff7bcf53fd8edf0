#pragma once
// The command line of korvex-cli, parsed and checked before anything touches a port or a file.

#include "production/RunPlan.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The command line's own choices around the plan: which ports and modules it names, and whether
// the run is taken from an earlier report.
struct TCliOptions {
    TRunPlan Run{};                  // Run.Lines: the --target lines; set: these instead of Ports x Modules
    QList<TNamedLine> Ports{};              // --port, in order, each once; empty: the stored port
    QList<int> Modules{0};           // --module, in order, each once
    bool TakesRunFromReport = false; // --retry-failed alone: the command, file and options are the report's

    // The run's lines with their modules, in order: the --target lines, or every port with every
    // module. Ports must be set unless Run.Lines is.
    QList<TLineModules> TargetLines() const;
    // The plan of the options as they stand: Run with the target lines. A report to retry is
    // left unread (see PlanOf).
    TRunPlan Plan() const;

    // More than one target, or anything that a run of targets leaves (a report, a JUnit file) or
    // reads (an earlier report): every target is run by a line worker and ends in a row of the
    // summary. Otherwise the one target runs in this process.
    bool IsProductionRun() const;
};

struct TCliParse {
    std::optional<TCliOptions> Options;// unset when the program should stop
    QString Output;                  // help or version text, or the usage error
    bool IsError = false;
};

TCliParse ParseCliArguments(const QStringList &arguments);

struct TCliPlan {
    std::optional<TRunPlan> Plan;   // unset when the run must not start
    QString Problem;                // ... and why
};

// The plan of the run `options` name: their lines (the ports must be known unless the report
// names them), and with --retry-failed the report as read; given no command, the run the report
// records, taken up as if it had been typed.
TCliPlan PlanOf(const TCliOptions &options);

