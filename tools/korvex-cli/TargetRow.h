#pragma once
// What one target of a production run came to: a row of the summary and of the JSON report,
// and what a line worker tells its parent when it has done a module.

#include <QJsonObject>
#include <QString>

struct TTargetRow {
    int Port = 0;
    int Module = 0;
    QString FileName{};
    QString Result{};        // "written", "verified", "read" or "failed"
    QString Step{};          // the step that failed: open, connect, write-app, ..., verify
    QString Cause{};         // what went wrong there, as the one-target run says it
    qint64 Bytes = 0;        // the bytes the command moves (image body, data segment or file)
    qint64 Milliseconds = 0;

    bool Failed() const { return Result == QLatin1String("failed"); }

    QJsonObject ToJson() const;
    static TTargetRow FromJson(const QJsonObject &object);
};
