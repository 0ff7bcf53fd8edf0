/*
 * Turns the ports and modules of one command line into a list of targets and finds what would stop
 * the run before any port is opened. CliTargets pairs the ports with the modules and fills each
 * file name; CliTargetsProblem takes that list with the same options and returns the first problem
 * as text, or an empty string when the run may go ahead. Clashes between targets are looked for
 * first, then the report's destination, then each target's own file.
 */
#include "tools/korvex-cli/CliTargets.h"

#include "platform/FileIo.h"
#include "tools/korvex-cli/CliSession.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace {

const QString PortPlaceholder = QStringLiteral("{port}");
const QString ModulePlaceholder = QStringLiteral("{module}");

// The placeholder that would tell apart the targets that share a file.
QString missingPlaceholder(const QList<TCliTarget> &targets, const QString &name)
{
    // Sets count distinct values, so a placeholder is asked for only where targets differ: ports 3
    // and 4 with module 0 and "seg.bin" give "{port}" alone.
    QSet<int> ports, modules;
    for (const TCliTarget &target : targets) {
        ports << target.Port;
        modules << target.Module;
    }
    QStringList needed;
    if (ports.size() > 1 && !name.contains(PortPlaceholder))
        needed << PortPlaceholder;
    if (modules.size() > 1 && !name.contains(ModulePlaceholder))
        needed << ModulePlaceholder;
    return needed.join(QStringLiteral(" and "));
}

// The same file, however the name is spelled: "seg.bin" and "./seg.bin" are one.
QString fileKey(const QString &name)
{
    // An absolute path can be formed for a file that does not exist yet; a canonical path would
    // come back empty there.
    return QFileInfo(name).absoluteFilePath();
}

QString clashProblem(const TCliOptions &options, const QList<TCliTarget> &targets)
{
    if (options.Command != TCliCommand::ReadData)
        return {};   // reading one image or data file for many modules is what a line does
    if (options.FileName == QLatin1String(StandardOutputName))
        return QStringLiteral("read-data into standard output (-) takes one target and no --report: "
                              "name a file with {port} and {module}, e.g. segment-COM{port}-{module}.bin.");
    QHash<QString, TCliTarget> writers;
    for (const TCliTarget &target : targets) {
        const QString key = fileKey(target.FileName);
        if (const auto first = writers.constFind(key); first != writers.constEnd()) {
            // The last two texts go in through one arg call, so a "%6" inside a file name is not
            // taken for a marker.
            return QStringLiteral("read-data would write COM%1 module %2 and COM%3 module %4 into one file, %5; "
                                  "put %6 in the name, e.g. segment-COM{port}-{module}.bin.")
                .arg(first->Port).arg(first->Module).arg(target.Port).arg(target.Module)
                .arg(target.FileName, missingPlaceholder(targets, options.FileName));
        }
        writers.insert(key, target);
    }
    // The loop has passed every target by now, so writers holds all the filled names, not the
    // pattern.
    if (!options.ReportFile.isEmpty() && writers.contains(fileKey(options.ReportFile)))
        return QStringLiteral("--report %1 is also a file read-data writes; name the report apart.").arg(options.ReportFile);
    return {};
}

} // namespace

QString TargetFileName(const QString &name, int port, int module)
{
    QString filled = name;
    return filled.replace(PortPlaceholder, QString::number(port)).replace(ModulePlaceholder, QString::number(module));
}

QList<TCliTarget> CliTargets(const TCliOptions &options)
{
    QList<TCliTarget> targets;
    // Ports 3, 4 with modules 0, 1 give 3/0, 3/1, 4/0, 4/1; without ports the list is empty.
    for (int port : options.Ports)
        for (int module : options.Modules)
            targets << TCliTarget{port, module, TargetFileName(options.FileName, port, module)};
    return targets;
}

QString CliTargetsProblem(const TCliOptions &options, const QList<TCliTarget> &targets)
{
    if (const QString clash = clashProblem(options, targets); !clash.isEmpty())
        return clash;
    if (!options.ReportFile.isEmpty()) {
        if (const QString problem = WriteDestinationProblem(options.ReportFile, true); !problem.isEmpty())
            return QStringLiteral("--report: ") + problem;
    }
    // Targets may share one image or data file; each distinct name is checked once.
    QSet<QString> checked;
    for (const TCliTarget &target : targets) {
        if (checked.contains(target.FileName))
            continue;
        checked << target.FileName;
        TCliOptions single = options;
        single.FileName = target.FileName;
        if (const QString problem = CliLocalProblem(single); !problem.isEmpty())
            return problem;
    }
    return {};
}
