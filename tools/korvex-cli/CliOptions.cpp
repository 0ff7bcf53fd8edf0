#include "CliOptions.h"

#include "ComPortNames.h"
#include "ConfigurationFile2013.h"
#include "ConfigurationU.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <variant>

namespace {

const char *const Description =
    "Flashes a module on a Korvex serial bootloader line.\n"
    "\n"
    "Commands:\n"
    "  write-app FILE    write the application image FILE (.xml) into the program segment\n"
    "  read-data FILE    read the data segment into FILE (.bin); refuses to overwrite\n"
    "                    an existing FILE unless --force is given; - is standard output\n"
    "  write-data FILE   write FILE (.bin) into the data segment\n"
    "\n"
    "Each run opens the port, connects to the module's bootloader, runs the command,\n"
    "disconnects and closes the port. With --edition 2013 it connects as Korvex2013\n"
    "does: the Connect frame names no module, modules 1 to 4 are chosen with a Select\n"
    "frame, and the stored port is read from Config.qzmxml.\n"
    "\n"
    "Exit status: 0 success; 1 the module did not answer or refused (connect or the\n"
    "operation failed); 2 usage error, port cannot be opened, local file error,\n"
    "invalid image file, or read-data onto an existing file without --force.";

std::optional<int> parseBounded(const QString &text, int low, int high)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<TCliCommand> parseCommand(const QString &name)
{
    for (TCliCommand c : {TCliCommand::WriteApplication, TCliCommand::ReadData, TCliCommand::WriteData})
        if (CliCommandName(c) == name)
            return c;
    return std::nullopt;
}

TCliParse usageError(const QString &message)
{
    return {std::nullopt, message + QStringLiteral("\nTry 'korvex-cli --help'."), true};
}

// "7", "COM7", "com7" or "\\.\COM7". A device path is refused with the name that reaches it.
std::variant<int, QString> parsePort(const QString &text)
{
    const QString range = QStringLiteral("--port takes a COM port from 1 to 255 (7, COM7 or \\\\.\\COM7)");
    if (QDir::isAbsolutePath(text) && !ComPortNumber(text))
        return QStringLiteral("%1, not a device: %2.").arg(range, ComPortNamingAdvice(text));
    const std::optional<int> named = ComPortNumber(text);
    const std::optional<int> port = named ? named : parseBounded(text, 1, 255);
    if (!port || *port > 255)
        return range + QLatin1Char('.');
    return *port;
}

} // namespace

QString CliConfigurationFile(TCliEdition edition)
{
    return QString::fromLatin1(edition == TCliEdition::Korvex2013 ? ConfigurationFile2013
                                                                   : TConfiguration::DefaultFileName);
}

QString CliCommandName(TCliCommand command)
{
    switch (command) {
    case TCliCommand::WriteApplication: return QStringLiteral("write-app");
    case TCliCommand::ReadData: return QStringLiteral("read-data");
    case TCliCommand::WriteData: return QStringLiteral("write-data");
    }
    return {};
}

TCliParse ParseCliArguments(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(Description));
    const QCommandLineOption help({"h", "help"}, "Show this help and exit.");
    const QCommandLineOption version("version", "Show the version and exit.");
    const QCommandLineOption port("port", "COM port N, 1 to 255, as 7, COM7 or \\\\.\\COM7 (default: the port stored in Config.xml, or in Config.qzmxml with --edition 2013, else COM1).", "N");
    const QCommandLineOption module("module", "Module M: 0 for the main module, 1 to 4 (default 0).", "M");
    const QCommandLineOption force("force", "Let read-data replace an existing file.");
    const QCommandLineOption trace("trace", "Print every frame sent and every reply received, in hex, on stderr.");
    const QCommandLineOption edition("edition", "Connect as edition E does: 2022 (Korvex, the default) or 2013 (Korvex2013).", "E");
    parser.addOptions({help, version, port, module, edition, force, trace});
    parser.addPositionalArgument("COMMAND", "write-app, read-data or write-data.");
    parser.addPositionalArgument("FILE", "The file the command reads or creates.");

    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    if (parser.isSet(help))
        return {std::nullopt, parser.helpText(), false};
    if (parser.isSet(version))
        return {std::nullopt, QStringLiteral("korvex-cli %1").arg(QCoreApplication::applicationVersion()), false};

    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 2)
        return usageError(QStringLiteral("Expected a command and a file."));

    TCliOptions options;
    const auto command = parseCommand(positional[0]);
    if (!command)
        return usageError(QStringLiteral("Unknown command '%1'.").arg(positional[0]));
    options.Command = *command;
    options.FileName = positional[1];
    if (parser.isSet(port)) {
        const std::variant<int, QString> parsed = parsePort(parser.value(port));
        if (const QString *problem = std::get_if<QString>(&parsed))
            return usageError(*problem);
        options.PortNumber = std::get<int>(parsed);
    }
    if (parser.isSet(module)) {
        const auto m = parseBounded(parser.value(module), 0, 4);
        if (!m)
            return usageError(QStringLiteral("--module takes a number from 0 to 4."));
        options.Module = *m;
    }
    if (parser.isSet(edition)) {
        const QString name = parser.value(edition);
        if (name == QLatin1String("2013"))
            options.Edition = TCliEdition::Korvex2013;
        else if (name != QLatin1String("2022"))
            return usageError(QStringLiteral("--edition takes 2022 or 2013."));
    }
    options.Force = parser.isSet(force);
    options.Trace = parser.isSet(trace);
    return {options, {}, false};
}
