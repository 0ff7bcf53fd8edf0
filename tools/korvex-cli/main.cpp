// korvex-cli: the device operations of Korvex from the command line, for scripted and factory
// flashing. See --help for usage and exit statuses.

#include "CliOptions.h"
#include "CliSession.h"
#include "ComPortProgrammator.h"
#include "Console.h"
#include "ConfigurationU.h"
#include "FileIo.h"

#include <QCoreApplication>

namespace {

// Without --port, the port the user stored in the program's settings (index + 1).
std::optional<int> storedPortNumber(QTextStream &err)
{
    TConfiguration configuration;
    configuration.Load();
    const qint64 number = qint64(configuration.GetPort()) + 1;
    if (number < 1 || number > 255) {
        err << "The stored port setting (" << configuration.GetPort()
            << ") is not a COM port from 1 to 255; give one with --port.\n";
        return std::nullopt;
    }
    return int(number);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    ReportOversizedWritesAsErrors();
    QCoreApplication::setApplicationName(QStringLiteral("korvex-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KORVEX_VERSION));
    QTextStream out(stdout);
    QTextStream err(stderr);

    const TCliParse parsed = ParseCliArguments(QCoreApplication::arguments());
    if (!parsed.Options) {
        (parsed.IsError ? err : out) << parsed.Output << '\n';
        return parsed.IsError ? ExitLocalProblem : ExitSuccess;
    }
    TCliOptions options = *parsed.Options;
    if (!options.PortNumber) {
        options.PortNumber = storedPortNumber(err);
        if (!options.PortNumber)
            return ExitLocalProblem;
    }
    TComPortProgrammator programmator;
    return RunCliSession(options, programmator, {out, err, StandardErrorIsTerminal()});
}
