/*
 * Renders the rows of a run twice: as an aligned text table closed by a line of counts, and as an
 * indented JSON document. Both keep the order of the rows they are given and change nothing in
 * them.
 */
#include "tools/korvex-cli/RunSummary.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>

namespace {

QString seconds(qint64 milliseconds)
{
    // One decimal: 1234 ms becomes "1.2 s".
    return QStringLiteral("%1 s").arg(double(milliseconds) / 1000.0, 0, 'f', 1);
}

// "15 targets: 14 verified, 1 failed."
QString countLine(const QList<TTargetRow> &rows)
{
    QMap<QString, int> counts;
    for (const TTargetRow &row : rows)
        ++counts[row.Result];
    QStringList parts;
    // The list fixes the order of the counts, which the map would give alphabetically. A result
    // not named here would still be in the total but have no count of its own.
    for (const QString &result : {QStringLiteral("verified"), QStringLiteral("written"), QStringLiteral("read"),
                                 QStringLiteral("failed")})
        if (counts.value(result) > 0)
            parts << QStringLiteral("%1 %2").arg(counts.value(result)).arg(result);
    return QStringLiteral("%1 targets: %2.").arg(rows.size()).arg(parts.join(QStringLiteral(", ")));
}

} // namespace

QString SummaryTable(const QList<TTargetRow> &rows)
{
    const auto line = [](const QString &port, const QString &module, const QString &result, const QString &bytes,
                         const QString &time, const QString &failure) {
        // A negative width pads on the right and a positive one on the left, so text lines up at
        // its start and numbers at their end. The failure goes in last, so that a "%1" inside a
        // cause is not taken for a placeholder. Trimming drops the padding left behind when there
        // is no failure.
        return QStringLiteral("%1 %2 %3 %4 %5  %6")
            .arg(port, -6).arg(module, -7).arg(result, -9).arg(bytes, 6).arg(time, 7).arg(failure)
            .trimmed() + QLatin1Char('\n');
    };
    QString table = line(QStringLiteral("PORT"), QStringLiteral("MODULE"), QStringLiteral("RESULT"), QStringLiteral("BYTES"),
                         QStringLiteral("TIME"), QStringLiteral("STEP: CAUSE"));
    for (const TTargetRow &row : rows)
        table += line(QStringLiteral("COM%1").arg(row.Port), QString::number(row.Module), row.Result,
                      QString::number(row.Bytes), seconds(row.Milliseconds),
                      row.Failed() ? QStringLiteral("%1: %2").arg(row.Step, row.Cause) : QString());
    return table + countLine(rows) + QLatin1Char('\n');
}

QByteArray ReportJson(const TCliOptions &options, const QDateTime &started, const QList<TTargetRow> &rows)
{
    QJsonArray targets;
    for (const TTargetRow &row : rows)
        targets.append(row.ToJson());
    const QJsonObject report{{"tool", "korvex-cli"},
                             {"version", QCoreApplication::applicationVersion()},
                             {"started", started.toUTC().toString(Qt::ISODateWithMs)},
                             {"command", CliCommandName(options.Command)},
                             {"verify", options.Verify},
                             {"targets", targets}};
    return QJsonDocument(report).toJson(QJsonDocument::Indented);
}
