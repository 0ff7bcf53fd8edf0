#include "RunSummary.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>

namespace {

QString seconds(qint64 milliseconds)
{
    return QStringLiteral("%1 s").arg(double(milliseconds) / 1000.0, 0, 'f', 1);
}

// "15 targets: 14 verified, 1 failed."
QString countLine(const QList<TTargetRow> &rows)
{
    QMap<QString, int> counts;
    for (const TTargetRow &row : rows)
        ++counts[row.Result];
    QStringList parts;
    for (const QString &result : {QStringLiteral("verified"), QStringLiteral("written"), QStringLiteral("read"),
                                 QStringLiteral("failed")})
        if (counts.value(result) > 0)
            parts << QStringLiteral("%1 %2").arg(counts.value(result)).arg(result);
    return QStringLiteral("%1 targets: %2.").arg(rows.size()).arg(parts.join(QStringLiteral(", ")));
}

} // namespace

QString SummaryTable(const QList<TTargetRow> &rows)
{
    QString table;
    QTextStream text(&table);
    text.setFieldAlignment(QTextStream::AlignLeft);
    const auto cell = [&text](const QString &value, int width) { text << qSetFieldWidth(width) << value << qSetFieldWidth(0); };
    const auto number = [&text](const QString &value, int width) {
        text.setFieldAlignment(QTextStream::AlignRight);
        text << qSetFieldWidth(width) << value << qSetFieldWidth(0) << "  ";
        text.setFieldAlignment(QTextStream::AlignLeft);
    };
    cell(QStringLiteral("PORT"), 7), cell(QStringLiteral("MODULE"), 8), cell(QStringLiteral("RESULT"), 10);
    number(QStringLiteral("BYTES"), 6), number(QStringLiteral("TIME"), 7);
    text << "STEP: CAUSE\n";
    for (const TTargetRow &row : rows) {
        cell(QStringLiteral("COM%1").arg(row.Port), 7), cell(QString::number(row.Module), 8), cell(row.Result, 10);
        number(QString::number(row.Bytes), 6), number(seconds(row.Milliseconds), 7);
        if (row.Failed())
            text << row.Step << ": " << row.Cause;
        text << '\n';
    }
    text << countLine(rows) << '\n';
    text.flush();
    return table;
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
