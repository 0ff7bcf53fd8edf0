#include "production/RunTargets.h"

#include "platform/serial/ComPortNames.h"
#include "platform/files/FileIdentity.h"
#include "platform/network/NetworkAddress.h"
#include "platform/network/NetworkLine.h"
#include "platform/files/FileIo.h"
#include "production/TargetRun.h"

#include <QHash>
#include <QSet>

namespace {

const QString PortPlaceholder = QStringLiteral("{port}");
const QString ModulePlaceholder = QStringLiteral("{module}");

// What {port} becomes: the COM number, or for a network line its host and port as a file name
// may hold them ("127.0.0.1-4001").
QString portText(const TNamedLine &port)
{
    const std::optional<TNetworkAddress> address = port.Network();
    if (!address)
        return QString::number(*port.ComNumber());
    return QStringLiteral("%1-%2").arg(QString(address->Host).replace(QLatin1Char(':'), QLatin1Char('-')),
                                       QString::number(address->Port));
}

// What to put in the file name so that the targets no longer share files: the placeholders that
// the name lacks and that fill in differently from target to target; or, where none does (two
// schemes on one address fill {port} alike), that none does.
QString placeholderAdvice(const QList<TRunTarget> &targets, const TRunTarget &clashing, const QString &name)
{
    QSet<QString> ports;
    QSet<int> modules;
    for (const TRunTarget &target : targets) {
        ports << portText(target.Port);
        modules << target.Module;
    }
    QStringList needed;
    if (ports.size() > 1 && !name.contains(PortPlaceholder))
        needed << PortPlaceholder;
    if (modules.size() > 1 && !name.contains(ModulePlaceholder))
        needed << ModulePlaceholder;
    if (!needed.isEmpty())
        return QStringLiteral("put %1 in the name, e.g. segment-COM{port}-{module}.bin.").arg(needed.join(QStringLiteral(" and ")));
    return QStringLiteral("no placeholder tells them apart (%1 is %2 for both); read them in runs of their own.")
        .arg(PortPlaceholder, portText(clashing.Port));
}

// Two names of one line would give it two workers, whose frames would cross on the wire.
QString sharedLineProblem(const QList<TRunTarget> &targets)
{
    QHash<TLineIdentity, TNamedLine> portOfLine;
    for (const TRunTarget &target : targets) {
        if (!target.Line)
            continue;   // its open says why it reaches nothing
        const TNamedLine first = portOfLine.value(*target.Line, target.Port);
        if (first != target.Port)
            return QStringLiteral("%1 and %2 are one line, %3: name it once, with all its modules, so that its "
                                  "modules are written one after another.")
                .arg(first.Text(), target.Port.Text(), target.Line->Text());
        portOfLine.insert(*target.Line, target.Port);
    }
    return {};
}

QString dataClashProblem(const TRunPlan &plan, const QList<TRunTarget> &targets)
{
    if (plan.Command != TRunCommand::ReadData)
        return {};   // reading one image or data file for many modules is what a line does
    if (IsStandardOutput(plan.FileName))
        return QStringLiteral("read-data into standard output (%1) takes one target and no report: "
                              "name a file with {port} and {module}, e.g. segment-COM{port}-{module}.bin.")
            .arg(plan.FileName);
    QHash<QString, TRunTarget> writers;
    for (const TRunTarget &target : targets) {
        const QString key = FileIdentityKey(target.FileName);
        if (const auto first = writers.constFind(key); first != writers.constEnd() && !key.isEmpty())
            return QStringLiteral("read-data would write %1 and %2 into one file, %3; %4")
                .arg(TargetText(*first), TargetText(target), target.FileName,
                     placeholderAdvice(targets, target, plan.FileName));
        writers.insert(key, target);
    }
    return {};
}

// A file the run reads or writes, and how the user named it in its place on the command line.
struct TRunFile {
    QString Key;
    QString Role;   // "--report run.json", "the file write-app reads for COM7 module 0"
    bool Written = false;
};

QList<TRunFile> runFiles(const TRunPlan &plan, const QList<TRunTarget> &targets)
{
    QList<TRunFile> files;
    const bool targetsWrite = plan.Command == TRunCommand::ReadData;
    const QString command = RunCommandName(plan.Command);
    QSet<QString> seen;
    for (const TRunTarget &target : targets) {
        const QString key = FileIdentityKey(target.FileName);
        if (seen.contains(key))
            continue;   // one image for many modules; read-data clashes are told apart before
        seen << key;
        const QString role = targetsWrite ? QStringLiteral("%1, which read-data writes for %2")
                                          : QStringLiteral("%1, which %2 reads for %3");
        files << TRunFile{key, targetsWrite ? role.arg(target.FileName, TargetText(target))
                                            : role.arg(target.FileName, command, TargetText(target)),
                          targetsWrite};
    }
    if (!plan.RetryReport.isEmpty())
        files << TRunFile{FileIdentityKey(plan.RetryReport),
                          QStringLiteral("%1, the report --retry-failed reads").arg(plan.RetryReport), false};
    return files;
}

// The devices of the run's ports: a report or segment written there would go down the line.
QList<TRunFile> portDevices(const TRunPlan &plan)
{
    QList<TRunFile> devices;
    for (const TLineModules &line : plan.Lines) {
        const QString device = ResolveComPort(line.Port).Path;
        if (!device.isEmpty())
            devices << TRunFile{FileIdentityKey(device), QStringLiteral("%1, the device of %2 in this run").arg(device, line.Port.Text())};
    }
    return devices;
}

// Each output of the run against every file named before it: no output may replace an input
// or another output, nor be a port's device. The null device takes any number of writers.
QString outputClashProblem(const TRunPlan &plan, const QList<TRunTarget> &targets)
{
    QList<TRunFile> files = portDevices(plan);
    for (const TRunFile &file : runFiles(plan, targets)) {
        for (const TRunFile &device : files)
            if (file.Written && !file.Key.isEmpty() && file.Key == device.Key)
                return QStringLiteral("%1: that is %2; read-data writes into a file, never down a line.").arg(file.Role, device.Role);
        files << file;
    }
    const QList<std::pair<QString, QString>> outputs{{QStringLiteral("--report"), plan.ReportFile},
                                                     {QStringLiteral("--junit"), plan.JUnitFile}};
    for (const auto &[option, name] : outputs) {
        if (name.isEmpty())
            continue;
        const QString key = FileIdentityKey(name);
        for (const TRunFile &file : files)
            if (!key.isEmpty() && key == file.Key)
                return QStringLiteral("%1 %2 names %3; give the %4 a file of its own.")
                    .arg(option, name, file.Role, option.mid(2));
        files << TRunFile{key, QStringLiteral("%1 (%2)").arg(name, option), true};
    }
    return {};
}

QString outputDestinationProblem(const TRunPlan &plan)
{
    const TWriteDestinationRule streamsToo{true, {}};
    for (const auto &[option, name] : {std::pair{QStringLiteral("--report"), plan.ReportFile},
                                       std::pair{QStringLiteral("--junit"), plan.JUnitFile}}) {
        if (name.isEmpty())
            continue;
        if (const QString problem = WriteDestinationProblem(name, true, streamsToo); !problem.isEmpty())
            return QStringLiteral("%1: %2").arg(option, problem);
    }
    return {};
}

} // namespace

QString TargetFileName(const QString &name, const TNamedLine &port, int module)
{
    QString filled = name;
    return filled.replace(PortPlaceholder, portText(port)).replace(ModulePlaceholder, QString::number(module));
}

QString TargetText(const TRunTarget &target)
{
    return QStringLiteral("%1 module %2").arg(LineName(target), QString::number(target.Module));
}

QString LineName(const TRunTarget &target)
{
    return target.Port.Text();
}

TLineResolution ResolveTargetLine(const TNamedLine &port)
{
    return ResolveLineIdentity(port, QDeadlineTimer(TNetworkLine::OpenTimeoutMs));
}

TLineIdentity LineOf(const TRunTarget &target)
{
    return target.Line.value_or(NamedLineIdentity(LineName(target)));
}

QList<TRunTarget> RunTargets(const TRunPlan &plan)
{
    QList<TRunTarget> targets;
    for (const TLineModules &line : plan.Lines) {
        const TLineResolution resolved = ResolveTargetLine(line.Port);
        for (int module : line.Modules)
            targets << TRunTarget{line.Port, module, TargetFileName(plan.FileName, line.Port, module),
                                  resolved.Identity, resolved.Problem};
    }
    return targets;
}

QString RunOutputsProblem(const TRunPlan &plan, const QList<TRunTarget> &targets)
{
    for (const QString &problem : {outputClashProblem(plan, targets), outputDestinationProblem(plan)})
        if (!problem.isEmpty())
            return problem;
    return {};
}

QString RunTargetsProblem(const TRunPlan &plan, const QList<TRunTarget> &targets, TRunInputs &inputs)
{
    for (const QString &problem :
         {sharedLineProblem(targets), dataClashProblem(plan, targets), RunOutputsProblem(plan, targets)})
        if (!problem.isEmpty())
            return problem;
    QSet<QString> checked;
    for (const TRunTarget &target : targets) {
        if (checked.contains(target.FileName))
            continue;
        checked << target.FileName;
        if (const QString problem = TargetFileProblem(plan, target.FileName, inputs); !problem.isEmpty())
            return problem;
    }
    return {};
}
