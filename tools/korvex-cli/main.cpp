// korvex-cli: the device operations of Korvex from the command line, for scripted and factory
// flashing. Its manual page, korvex-cli(1), tells the options and exit statuses.

#include "devicelink/ComPortProgrammator.h"
#include "platform/files/Console.h"
#include "platform/files/FileIo.h"
#include "platform/signals/TerminationSignals.h"
#include "production/ForgetRun.h"
#include "production/KeysListing.h"
#include "production/LineWorker.h"
#include "production/TargetRun.h"
#include "storage/ConfigurationU.h"
#include "tools/korvex-cli/CliOptions.h"
#include "tools/korvex-cli/CliSession.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <limits>

namespace {

// Without --port, the port the Options panel stored (index + 1) in the edition's settings
// file, as the window would use it: without a usable file that is COM1. The user is told
// which port, and why.
std::optional<int> storedPortNumber(TRunEdition edition, QTextStream &err)
{
    TConfiguration configuration(RunEditionLink(edition).ConfigurationFile);
    const QString file = configuration.FilePath();
    if (!QFileInfo::exists(file)) {
        err << "korvex-cli: using COM1, the default: there is no " << file << " (choose a port with --port)\n";
        return 1;
    }
    // A file without a Port element loads fine and leaves the port as it was: the mark shows it.
    constexpr int NoStoredPort = std::numeric_limits<int>::min();
    configuration.SetPort(NoStoredPort);
    if (!configuration.Load()) {
        err << "korvex-cli: using COM1, the default: " << file << " could not be read as settings: "
            << configuration.ErrorString() << " (choose a port with --port)\n";
        return 1;
    }
    if (configuration.GetPort() == NoStoredPort) {
        err << "korvex-cli: using COM1, the default: " << file << " stores no port (choose a port with --port)\n";
        return 1;
    }
    const qint64 number = qint64(configuration.GetPort()) + 1;
    if (number < 1 || number > 255) {
        err << "The port stored in " << file << " (Port " << configuration.GetPort()
            << ") is not a COM port from 1 to 255; choose one with --port.\n";
        return std::nullopt;
    }
    err << "korvex-cli: using COM" << number << " (Port " << configuration.GetPort() << " in " << file << ")\n";
    return int(number);
}

// A target in this process stops before its next frame on a signal (a long reply is left
// unread), and a second one ends it at once, its port handed back; a run of many targets
// passes both on to its workers itself.
void takeSignals(bool passedOnToWorkers)
{
    if (passedOnToWorkers) {
        OnTerminationSignals(nullptr, {});
        return;
    }
    OnTerminationSignals(StopTheRunningTarget, {});
    EndAtOnceOnSecondSignal();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    ReportFailedWritesAsErrors();
    QCoreApplication::setApplicationName(QStringLiteral("korvex-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KORVEX_VERSION));
    QTextStream out(stdout);
    QTextStream err(stderr);

    if (const QString odd = ArgumentNotValidText(argc, argv); !odd.isEmpty()) {
        err << "korvex-cli: '" << odd << "' is not valid text in this system's encoding, so no file can be "
            << "named by it exactly; rename the file.\n";
        return ExitLocalProblem;
    }
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 2 && arguments[1] == QLatin1String(LineWorkerOption)) {
        takeSignals(false);
        return RunLineWorker(out, err);
    }
    const TCliParse parsed = ParseCliArguments(arguments);
    if (!parsed.Options) {
        (parsed.IsError ? err : out) << parsed.Output << '\n';
        return parsed.IsError ? ExitLocalProblem : ExitSuccess;
    }
    TCliOptions options = *parsed.Options;
    takeSignals(options.IsProductionRun());
    if (options.Run.Command == TRunCommand::Keys)
        return ListTrustedKeys(SigningRulesOfThisComputer(false), out, err);
    if (options.Ports.isEmpty() && options.Run.Lines.isEmpty() && options.Run.RetryReport.isEmpty()) {
        const std::optional<int> stored = storedPortNumber(options.Run.Edition, err);
        if (!stored)
            return ExitLocalProblem;
        options.Ports = {*stored};
    }
    const TCliConsole console{out, err, StandardErrorIsTerminal(), StandardOutputIsTerminal()};
    if (options.IsProductionRun() && options.Run.Command != TRunCommand::Forget)
        return RunCliProductionRun(options, QCoreApplication::applicationFilePath(), console);
    if (options.Run.Command == TRunCommand::Forget)
        return RunForget(options.Plan(), out, err);
    const TEditionLink link = RunEditionLink(options.Run.Edition);
    const std::unique_ptr<TComPortProgrammator> programmator = link.CreateProgrammator();
    return RunCliSession(options.Plan(), link, *programmator, console);
}
