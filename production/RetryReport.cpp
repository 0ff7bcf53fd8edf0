#include "production/RetryReport.h"

#include "platform/FileIo.h"
#include "platform/NetworkAddress.h"
#include "production/CliTargets.h"
#include "production/TargetOutcome.h"
#include "production/TargetRun.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The report's own account of the run against this command line; empty when they agree.
QString runProblem(const TCliOptions &options, const QJsonObject &report)
{
    const QString &name = options.RetryReport;
    if (report.value("tool").toString() != QLatin1String("korvex-cli") || !report.value("targets").isArray())
        return QStringLiteral("%1 is not a korvex-cli report (it has no \"tool\": \"korvex-cli\" and no targets).").arg(name);
    const QString command = report.value("command").toString();
    const QString edition = report.value("edition").toString(QStringLiteral("2022"));
    if (command != CliCommandName(options.Command) || edition != CliEditionName(options.Edition))
        return QStringLiteral("%1 reports %2 with --edition %3, and this command line is %4 with --edition %5: give "
                              "the command, edition and file of that run to retry its failed targets.")
            .arg(name, command, edition, CliCommandName(options.Command), CliEditionName(options.Edition));
    return {};
}

QString shortHash(const QString &sha256)
{
    return sha256.left(12);
}

// The file this command line gives the target against the one the report says it ran with.
QString fileProblem(const TCliOptions &options, const QJsonObject &reported, const TCliTarget &target)
{
    const TTargetInput now = DescribeTargetInput(options, target.FileName);
    const QString then = reported.value("path").toString();
    if (then != now.Path)
        return QStringLiteral("%1 ran with %2 in %3, and this command line gives it %4: give the file of that run "
                              "to retry its failed targets.")
            .arg(TargetText(target), then, options.RetryReport, now.Path);
    const QString hashThen = reported.value("sha256").toString();
    if (options.Command != TCliCommand::ReadData && !hashThen.isEmpty() && hashThen != now.Sha256)
        return QStringLiteral("%1 has changed since %2 was written (SHA-256 %3... then, %4 now); retrying only the "
                              "failed targets would flash another file than the rest of that run got: run the whole "
                              "job again.")
            .arg(now.Path, options.RetryReport, shortHash(hashThen),
                 now.Sha256.isEmpty() ? QStringLiteral("unreadable") : shortHash(now.Sha256));
    return {};
}

} // namespace

TRetryTargets FailedTargetsOf(const TCliOptions &options)
{
    QByteArray content;
    try {
        content = ReadWholeFile(options.RetryReport);
    } catch (const EInOutError &e) {
        return {{}, QStringLiteral("--retry-failed: %1").arg(e.message())};
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {{}, QStringLiteral("%1 is not a korvex-cli report: %2 at byte %3.")
                        .arg(options.RetryReport, error.error != QJsonParseError::NoError ? error.errorString()
                                                                                          : QStringLiteral("no JSON object"),
                             QString::number(error.offset))};
    const QJsonObject report = document.object();
    if (const QString problem = runProblem(options, report); !problem.isEmpty())
        return {{}, problem};
    TRetryTargets retry;
    for (const QJsonValue &value : report.value("targets").toArray()) {
        const QJsonObject reported = value.toObject();
        // Success as the run's exit status counts it, for every command (info's "answered" too).
        if (TTargetOutcome::FromJson(reported, options.Command).Succeeded())
            continue;
        const int port = ReportedPort(reported.value("port"));
        const int module = reported.value("module").toInt();
        if (port < 1 || (port > 255 && !NetworkLineAt(port)) || module < 0 || module > 4)
            return {{}, QStringLiteral("%1 names a target that is no port and module (port %2, module %3).")
                            .arg(options.RetryReport, reported.value("port").toVariant().toString(), QString::number(module))};
        const TCliTarget target{port, module, TargetFileName(options.FileName, port, module)};
        if (const QString problem = fileProblem(options, reported, target); !problem.isEmpty())
            return {{}, problem};
        AddLineTarget(retry.Lines, port, module);
    }
    return retry;
}
