/*
 * Carries a row through JSON, for the worker's done event and for the report. Keys must match in
 * both directions, since a missing one silently reads as empty or zero.
 */
#include "tools/korvex-cli/TargetRow.h"

QJsonObject TTargetRow::ToJson() const
{
    return {{"port", Port},         {"module", Module}, {"file", FileName},
            {"result", Result},     {"step", Step},     {"cause", Cause},
            {"bytes", double(Bytes)}, {"seconds", double(Milliseconds) / 1000.0}};
}

TTargetRow TTargetRow::FromJson(const QJsonObject &object)
{
    TTargetRow row;
    row.Port = object.value("port").toInt();
    row.Module = object.value("module").toInt();
    row.FileName = object.value("file").toString();
    row.Result = object.value("result").toString();
    row.Step = object.value("step").toString();
    row.Cause = object.value("cause").toString();
    row.Bytes = qint64(object.value("bytes").toDouble());
    // Rounded, not cut off: seconds times 1000 can land just below the whole millisecond.
    row.Milliseconds = qRound64(object.value("seconds").toDouble() * 1000.0);
    return row;
}
