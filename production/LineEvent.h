#pragma once
// What a line worker tells the korvex-cli that started it, one event per line of its standard
// output, each a JSON object: an attempt at a module starts, its progress, a frame traced, the
// outcome so far when an attempt failed and another follows, and the module's outcome at the end.
// And what the parent gives the worker on its standard input before it starts: its part of the
// plan, then each file of the line as the parent read it, so that the worker writes what the
// checks and the records saw.

#include "production/RunPlan.h"
#include "production/TargetOutcome.h"
#include "production/TargetRun.h"

#include <QByteArray>
#include <QString>

struct TLineEvent {
    enum class TKind { Start, Progress, Traced, Attempted, Done, Unknown };

    TKind Kind = TKind::Unknown;
    int Module = 0;
    int Attempt = 1;          // Start: counted from 1
    int Percent = 0;          // Progress
    QString Text{};           // Traced
    TTargetOutcome Outcome{}; // Attempted, Done

    QByteArray Encode() const;   // ends in a newline
    // Unknown for anything else; the outcome is of `command`.
    static TLineEvent Decode(const QByteArray &line, TRunCommand command);
};

// The worker's part of `plan`: the command, its file and options, and `line` alone for its
// lines; the first line of the worker's standard input.
QByteArray EncodeLinePlan(const TRunPlan &plan, const TLineModules &line);   // ends in a newline
// Empty for a line that is no such plan, or one whose values are out of range.
std::optional<TRunPlan> DecodeLinePlan(const QByteArray &line);

// One file of a line as the parent read it, one line of the worker's standard input.
QByteArray EncodeLineInput(const QString &fileName, const TPreparedInput &input);   // ends in a newline
// Empty for a line that is no such file.
std::optional<std::pair<QString, TPreparedInput>> DecodeLineInput(const QByteArray &line);
