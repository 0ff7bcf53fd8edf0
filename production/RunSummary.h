#pragma once
// The end of a production run: the table a person reads at a glance and the JSON report a
// script or a factory's records read, both made from the targets' outcomes.

#include "production/RunPlan.h"
#include "production/RunRecord.h"
#include "production/TargetOutcome.h"

#include <QByteArray>
#include <QList>
#include <QString>

// One row per target (port, module, result, bytes acknowledged, time, failed step and cause),
// then a count.
QString SummaryTable(const QList<TTargetOutcome> &outcomes);

// {"tool", "version", "host", "user", "started", "ended", "commandLine", "command", "file",
//  "edition", "firmware", "skipSame", "verify", "attempts", "interrupted", "targets": [each
//  outcome's object]}
QByteArray ReportJson(const TRunPlan &plan, const TRunRecord &run, const QList<TTargetOutcome> &outcomes);
