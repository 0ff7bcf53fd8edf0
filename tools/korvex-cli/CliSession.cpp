#include "CliSession.h"

#include "ApplicationImage.h"
#include "CommPortDriver.h"
#include "ComPortProgrammator.h"
#include "FileIo.h"
#include "KorvexFileConverter.h"
#include "Loader.h"
#include "McuIndex.h"
#include "ProgressReport.h"

#include <QFileInfo>

namespace {

QString portLabel(int portNumber) { return QStringLiteral("COM%1").arg(portNumber); }

QString moduleLabel(int module)
{
    return module == 0 ? QStringLiteral("the main module") : QStringLiteral("module %1").arg(module);
}

// Problems we can find without the module: reported before the port is even opened.
// Returns an empty string when the run may go ahead.
QString localProblem(const TCliOptions &options)
{
    try {
        switch (options.Command) {
        case TCliCommand::ReadData:
            if (QFileInfo::exists(options.FileName) && !options.Force)
                return QStringLiteral("%1 exists; use --force to replace it.").arg(options.FileName);
            return {};
        case TCliCommand::WriteData:
            ReadWholeFile(options.FileName);
            return {};
        case TCliCommand::WriteApplication: {
            ReadWholeFile(options.FileName);
            TKorvexFileConverter converter;
            converter.LoadFromFile(options.FileName);
            if (!converter.Decode())
                return QStringLiteral("%1 is not a valid application image: its hex text is damaged.")
                    .arg(options.FileName);
            const TImageCheck check = CheckApplicationImage(converter.Header.View(), converter.Body.View());
            if (!check.Sound())
                return QStringLiteral("%1 is not a valid application image: %2.")
                    .arg(options.FileName, DescribeImageProblem(check.Problem));
            return {};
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

struct TOperationOutcome {
    bool Done = false;
    QString Success;
    QString Failure;   // the system's own message, then what went wrong
};

TOperationOutcome runCommand(const TCliOptions &options, TLoader &loader)
{
    const QString &file = options.FileName;
    switch (options.Command) {
    case TCliCommand::WriteApplication:
        if (loader.WriteApplication(file))
            return {true, QStringLiteral("Application %1 written.").arg(file), {}};
        return {false, {}, QStringLiteral("Write error\nwrite-app: the module stopped accepting the image at %1%.")
                               .arg(loader.GetProgress())};
    case TCliCommand::ReadData:
        if (loader.ReadData(file))
            return {true, QStringLiteral("Data segment read into %1 (%2 bytes).")
                              .arg(file).arg(QFileInfo(file).size()), {}};
        return {false, {}, QStringLiteral("Read error\nread-data: the module did not answer the read; %1 was not touched.")
                               .arg(file)};
    case TCliCommand::WriteData:
        if (loader.WriteData(file))
            return {true, QStringLiteral("Data segment written from %1.").arg(file), {}};
        return {false, {}, QStringLiteral("Write error\nwrite-data: the module stopped accepting the data; the data segment may be partly written.")};
    }
    return {};
}

} // namespace

int RunCliSession(const TCliOptions &options, TComPortProgrammator &programmator, TCliConsole console)
{
    QTextStream &err = console.Err;
    if (const QString problem = localProblem(options); !problem.isEmpty()) {
        err << problem << '\n';
        return ExitLocalProblem;
    }

    CurrentMcuIndex.Index = options.Module;
    TLoader loader;
    loader.SetProgrammator(&programmator);
    if (options.Trace)
        traceTraffic(*programmator.PortDriver, err);

    const int port = *options.PortNumber;
    if (!loader.OpenPort(port)) {
        err << "Cannot open " << portLabel(port) << ": " << programmator.PortDriver->ErrorString() << '\n';
        return ExitLocalProblem;
    }

    int exitCode = ExitSuccess;
    if (!loader.Connect(port)) {
        err << "Connect error\nconnect: no answer from the bootloader of " << moduleLabel(options.Module)
            << " on " << portLabel(port) << ".\n";
        exitCode = ExitDeviceFailed;
    } else {
        TProgressReport progress(loader, err, console.ErrIsTerminal);
        try {
            const TOperationOutcome outcome = runCommand(options, loader);
            progress.Finish();
            if (outcome.Done) {
                console.Out << outcome.Success << '\n';
            } else {
                err << outcome.Failure << '\n';
                exitCode = ExitDeviceFailed;
            }
        } catch (const EInOutError &e) {
            progress.Finish();
            err << e.message() << '\n';
            exitCode = ExitLocalProblem;
        }
        loader.Disconnect();
    }
    loader.ClosePort();
    loader.SetProgrammator(nullptr);
    programmator.PortDriver->OnTrace = nullptr;
    return exitCode;
}
