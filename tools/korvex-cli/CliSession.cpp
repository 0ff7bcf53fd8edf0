#include "tools/korvex-cli/CliSession.h"

#include "devicelink/ApplicationImageFile.h"
#include "devicelink/CPPCommands.h"
#include "devicelink/ComPortProgrammator.h"
#include "devicelink/DeviceFailure.h"
#include "devicelink/Loader.h"
#include "editions/EditionLink.h"
#include "platform/CommPortDriver.h"
#include "platform/FileIo.h"
#include "storage/KorvexFileConverter.h"
#include "tools/korvex-cli/ProgressReport.h"


namespace {

QString portLabel(int portNumber) { return QStringLiteral("COM%1").arg(portNumber); }

bool toStandardOutput(const TCliOptions &options)
{
    return options.Command == TCliCommand::ReadData && options.FileName == QLatin1String(StandardOutputName);
}

QString readDestinationProblem(const TCliOptions &options, bool outIsTerminal)
{
    if (toStandardOutput(options) && outIsTerminal)
        return QStringLiteral("Standard output is a terminal, and the data segment is binary; "
                              "send it to a file (read-data - > segment.bin) or a pipe.");
    return WriteDestinationProblem(options.FileName, options.Force,
                                   {true, QStringLiteral("use --force to replace it")});
}

// Problems we can find without the module: reported before the port is even opened.
// Returns an empty string when the run may go ahead.
QString localProblem(const TCliOptions &options, bool outIsTerminal)
{
    try {
        switch (options.Command) {
        case TCliCommand::ReadData:
            return readDestinationProblem(options, outIsTerminal);
        case TCliCommand::WriteData:
            ReadWholeFile(options.FileName);
            return {};
        case TCliCommand::WriteApplication: {
            ReadWholeFile(options.FileName);
            TKorvexFileConverter converter;
            return CheckApplicationImageFile(converter, options.FileName).Problem;
        }
        }
    } catch (const EInOutError &e) {
        return e.message();
    }
    return {};
}

void traceTraffic(TCommPortDriver &port, QTextStream &err)
{
    port.OnTrace = [&err](TCommPortDriver::Direction direction, const QByteArray &bytes) {
        err << (direction == TCommPortDriver::Direction::Sent ? "> " : "< ")
            << (bytes.isEmpty() ? QByteArray("(nothing)") : bytes.toHex(' ').toUpper()) << '\n';
        err.flush();
    };
}

enum class TReach { Connected, PortRefused, ConnectRefused };

// Opens the port, where the session keeps it, and connects to the chosen module the
// edition's way. Where Connect opens the port, a port that would not open shows in the failure.
TReach connectToModule(const TEditionLink &link, const TCliOptions &options, TLoader &loader)
{
    const int port = *options.PortNumber;
    if (link.SessionKeepsPort() && !loader.OpenPort(port))
        return TReach::PortRefused;
    if (link.ConnectToModule(loader, port, options.Module))
        return TReach::Connected;
    return loader.LastFailure().Step == TFailureStep::OpenPort ? TReach::PortRefused : TReach::ConnectRefused;
}

// Where the programmer keeps the port, it closes the port when it disconnects, and a port it
// left open after a refused Connect frame closes with the programmer.
void closePort(const TEditionLink &link, TLoader &loader)
{
    if (link.SessionKeepsPort())
        loader.ClosePort();
}

struct TOperation {
    bool Done = false;
    QString Success;   // what was done; said also when only the read-back failed
    QString Headline;  // what the window would say on failure
};

TOperation runCommand(const TCliOptions &options, TLoader &loader, const TComPortProgrammator &programmator)
{
    const QString &file = options.FileName;
    switch (options.Command) {
    case TCliCommand::WriteApplication:
        return {loader.WriteApplication(file), QStringLiteral("Application %1 written.").arg(file),
                QStringLiteral("Write error")};
    case TCliCommand::ReadData:
        if (loader.ReadData(file))
            return {true, QStringLiteral("Data segment read into %1 (%2 bytes).")
                              .arg(toStandardOutput(options) ? QStringLiteral("standard output") : file)
                              .arg(programmator.ReadDSEGCommand->Size()), {}};
        return {false, {}, QStringLiteral("Read error")};
    case TCliCommand::WriteData:
        return {loader.WriteData(file), QStringLiteral("Data segment written from %1.").arg(file),
                QStringLiteral("Write error")};
    }
    return {};
}

} // namespace

// Several targets never write to standard output, so whether it is a terminal does not matter.
QString CliLocalProblem(const TCliOptions &options)
{
    return localProblem(options, false);
}

int RunCliSession(const TCliOptions &options, TComPortProgrammator &programmator, TCliConsole console)
{
    SetFailureAudience(TFailureAudience::CommandLine);   // this run opens and connects by itself
    QTextStream &err = console.Err;
    // Standard output may be carrying the data segment; messages must not end up in it.
    QTextStream &out = toStandardOutput(options) ? console.Err : console.Out;
    if (const QString problem = localProblem(options, console.OutIsTerminal); !problem.isEmpty()) {
        err << problem << '\n';
        return ExitLocalProblem;
    }
    // A pipe is opened now and held: without a reader, nothing is asked of the module.
    TReservedStream destination;
    if (options.Command == TCliCommand::ReadData) {
        if (const QString problem = destination.Reserve(options.FileName); !problem.isEmpty()) {
            err << problem << '\n';
            return ExitLocalProblem;
        }
    }

    TLoader loader;
    loader.SetProgrammator(&programmator);
    programmator.VerifyWrites = options.Verify;
    if (options.Trace)
        traceTraffic(*programmator.PortDriver, err);
    const QString command = CliCommandName(options.Command);

    const TEditionLink link = CliEditionLink(options.Edition);
    const TReach reach = connectToModule(link, options, loader);
    if (reach == TReach::PortRefused) {
        err << "Cannot open " << portLabel(*options.PortNumber) << "\nopen: " << loader.LastFailure().Text << '\n';
        loader.SetProgrammator(nullptr);
        return ExitLocalProblem;
    }

    int exitCode = ExitSuccess;
    if (reach == TReach::ConnectRefused) {
        err << "Connect error\nconnect: " << loader.LastFailure().Text << '\n';
        exitCode = ExitDeviceFailed;
    } else {
        TProgressReport progress(loader, programmator, err, console.ErrIsTerminal);
        try {
            const TOperation operation = runCommand(options, loader, programmator);
            progress.Finish();
            const TDeviceFailure failure = loader.LastFailure();
            if (operation.Done) {
                out << operation.Success << '\n';
            } else if (failure.Step == TFailureStep::Verify) {
                // Every frame was taken: the write is done, but the module does not read it back.
                out << operation.Success << '\n';
                err << "Verify error\nverify: " << failure.Text << '\n';
                exitCode = ExitDeviceFailed;
            } else {
                err << operation.Headline << '\n' << command << ": " << failure.Text << '\n';
                exitCode = ExitDeviceFailed;
            }
        } catch (const EInOutError &) {
            progress.Finish();
            err << command << ": " << loader.LastFailure().Text << '\n';
            exitCode = ExitLocalProblem;
        }
        loader.Disconnect();
    }
    closePort(link, loader);
    loader.SetProgrammator(nullptr);
    programmator.PortDriver->OnTrace = nullptr;
    return exitCode;
}
