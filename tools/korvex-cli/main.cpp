// korvex-cli: the device operations of Korvex from the command line, for scripted and factory
// flashing. Its manual page, korvex-cli(1), tells the options and exit statuses.

#include "devicelink/ComPortProgrammator.h"
#include "platform/files/Console.h"
#include "platform/files/FileIo.h"
#include "platform/signals/TerminationSignals.h"
#include "storage/ConfigurationU.h"
#include "production/CliOptions.h"
#include "production/CliSession.h"
#include "production/CliTargets.h"
#include "production/ForgetRun.h"
#include "production/KeysListing.h"
#include "production/LineWorker.h"
#include "production/ProductionRun.h"
#include "production/TargetRun.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <limits>

namespace {

// Without --port, the port the Options panel stored (index + 1) in the edition's settings
// file, as the window would use it: without a usable file that is COM1. The user is told
// which port, and why.
std::optional<int> storedPortNumber(TCliEdition edition, QTextStream &err)
{
    TConfiguration configuration(CliEditionLink(edition).ConfigurationFile);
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
    const TCliParse parsed = ParseCliArguments(QCoreApplication::arguments());
    if (!parsed.Options) {
        (parsed.IsError ? err : out) << parsed.Output << '\n';
        return parsed.IsError ? ExitLocalProblem : ExitSuccess;
    }
    TCliOptions options = *parsed.Options;
    // A target in this process stops before its next frame on a signal (a long reply is left
    // unread), and a second one ends it at once, its port handed back; a run of many targets
    // passes both on to its workers itself.
    if (options.IsProductionRun() && !options.LineWorker) {
        OnTerminationSignals(nullptr, {});
    } else {
        OnTerminationSignals(StopTheRunningTarget, {});
        EndAtOnceOnSecondSignal();
    }
    if (options.LineWorker)
        return RunLineWorker(options, out);
    if (options.Command == TCliCommand::Keys)
        return ListTrustedKeys(SigningRulesOfThisComputer(false), out, err);
    if (options.Ports.isEmpty() && options.Lines.isEmpty() && options.RetryReport.isEmpty()) {
        const std::optional<int> stored = storedPortNumber(options.Edition, err);
        if (!stored)
            return ExitLocalProblem;
        options.Ports = {*stored};
    }
    if (options.Command == TCliCommand::Forget)
        return RunForget(options, out, err);
    const TCliConsole console{out, err, StandardErrorIsTerminal(), StandardOutputIsTerminal()};
    if (options.IsProductionRun())
        return RunProductionRun(options, QCoreApplication::applicationFilePath(), console);
    const TEditionLink link = CliEditionLink(options.Edition);
    const std::unique_ptr<TComPortProgrammator> programmator = link.CreateProgrammator();
    return RunCliSession(options, link, *programmator, console);
}
