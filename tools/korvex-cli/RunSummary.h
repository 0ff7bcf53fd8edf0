#pragma once
// The end of a production run: the table a person reads at a glance and the JSON report a
// script reads, both from the same rows.

#include "tools/korvex-cli/CliOptions.h"
#include "tools/korvex-cli/TargetRow.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// One row per target (port, module, result, bytes, time, failed step and cause), then a count.
QString SummaryTable(const QList<TTargetRow> &rows);

// {"tool", "version", "started", "command", "verify", "targets": [rows]}
QByteArray ReportJson(const TCliOptions &options, const QDateTime &started, const QList<TTargetRow> &rows);
