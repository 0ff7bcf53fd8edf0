/*
 * Turns a command line into a checked TCliOptions, or into a text to show with a flag that tells a
 * usage error from help or version output. ParseCliArguments drives the helpers of the unnamed
 * namespace; they hand a bad value back as an empty optional or as the message itself, and the
 * first problem found ends the parse. The chosen targets are held either as Lines, from --target,
 * or as Ports and Modules, and TargetLines and IsProductionRun read whichever is filled.
 * LineWorkerArguments goes the other way and spells parsed options for a single line as arguments
 * again, so the names and spellings on both sides have to agree.
 */
#include "production/CliOptions.h"

#include "editions/Korvex/KorvexLink.h"
#include "editions/Korvex2013/Link2013.h"
#include "platform/ComPortNames.h"
#include "platform/NetworkAddress.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <variant>

namespace {

// Upper bounds of --attempts and --jobs; both also appear in the error messages, so a change here
// carries through to those.
constexpr int MaxAttempts = 100;
constexpr int MaxJobs = 255;

// Goes through QString::fromLatin1 and then one arg call that puts the 2013 configuration file in
// place of %1. New text has to stay within Latin-1, and a further percent sign followed by a digit
// would be taken for another placeholder.
const char *const Description =
    "Flashes the modules on Korvex serial bootloader lines.\n"
    "\n"
    "Commands:\n"
    "  write-app FILE    write FILE into the program segment: an application image\n"
    "                    (.xml, as korvex-mkimage makes it), or firmware as a build makes\n"
    "                    it (Intel HEX, S-records, an ELF executable or a raw binary),\n"
    "                    made into an image on the way with --word2 (and --base, --fill,\n"
    "                    --format) as korvex-mkimage does; the frames are those of the\n"
    "                    image file korvex-mkimage would make\n"
    "  read-data FILE    read the data segment into FILE (.bin); refuses to overwrite\n"
    "                    an existing FILE unless --force is given; - is standard output\n"
    "  write-data FILE   write FILE (.bin) into the data segment\n"
    "  info [FILE]       say what the module holds: its segment descriptor (body length\n"
    "                    and CRC, word 2, whether the descriptor's own CRC holds) and\n"
    "                    what answered the Connect frame; with FILE, also whether the\n"
    "                    module holds exactly that image (the same length and CRC-16)\n"
    "\n"
    "Each run opens the port, connects to the module's bootloader, runs the command,\n"
    "disconnects and closes the port. With --edition 2013 it connects as Korvex2013\n"
    "does: the Connect frame names no module, modules 1 to 4 are chosen with a Select\n"
    "frame, and the stored port is read from %1.\n"
    "A module on a line of the earlier edition answers a current-edition Connect as\n"
    "the main module, whatever module was asked for, and the protocol gives no way\n"
    "to tell: on such a line use --edition 2013, and check with info before writing.\n"
    "\n"
    "Production line: --port and --module take lists (--port 7,8,9 --module all), and\n"
    "the run covers every port and module pair; --target 7:0-2 --target 8:4 names each\n"
    "line's modules instead. The modules of one line are handled one after another,\n"
    "the lines at the same time (at most --jobs at once); a failed module does not stop\n"
    "the others. FILE may hold {port} and {module} (firmware-{module}.xml,\n"
    "segment-COM{port}-{module}.bin); two targets never write one file. Each write is\n"
    "read back (the descriptor after write-app, the data segment after write-data)\n"
    "unless --no-verify is given. The run ends with a summary, one row per target;\n"
    "--report writes the same targets as JSON and --junit as JUnit XML, also when\n"
    "targets fail, and --retry-failed runs again exactly the targets an earlier report\n"
    "shows failed. One target alone prints what it always did, without a summary.\n"
    "\n"
    "Exit status: 0 success; 1 the module did not answer, refused or did not read back\n"
    "what was written (with several targets: any target failed, including a port that\n"
    "cannot be opened); 2 usage error, local file error, invalid image file, read-data\n"
    "onto an existing file without --force, or a report that could not be written or\n"
    "read; for one target without a report also a port that cannot be opened; 3 info\n"
    "FILE: the module answered, and holds something other than FILE.\n"
    "Stopped by a signal, the run starts no further module, lets each module being\n"
    "written finish its current frame (reported as interrupted, and incomplete where\n"
    "it is), prints the summary, writes the reports and exits with 130 (SIGINT,\n"
    "Ctrl+C), 143 (SIGTERM) or 129 (SIGHUP); a second signal ends it at once.";

// Both ends are included. The number is read in base 10, so "0x10" is refused, as is empty text.
std::optional<int> parseBounded(const QString &text, int low, int high)
{
    // A failed toInt returns 0, which is a valid module number; only the flag tells "x" from "0".
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

// "0,2,4", "1-4", "all" or any mix of them, each module once, in the order given.
std::optional<QList<int>> parseModules(const QString &text)
{
    // Kept in the order given, since "4,0-2" means module 4 is handled first: the result is 4, 0,
    // 1, 2.
    QList<int> modules;
    const auto add = [&modules](int module) {
        if (!modules.contains(module))
            modules << module;
    };
    // An empty item, as in "0,,2" or in empty text, is kept by split and then fails as a number,
    // so the whole list is refused.
    for (const QString &item : text.split(QLatin1Char(','))) {
        if (item == QLatin1String("all")) {
            for (int module = 0; module <= 4; ++module)
                add(module);
            continue;
        }
        // "1-4" splits into "1" and "4"; "2" stays one item and serves as both ends. "-1" splits
        // into an empty text and "1", so it is refused and not read as a negative number.
        const QStringList range = item.split(QLatin1Char('-'));
        const auto low = parseBounded(range.first(), 0, 4);
        const auto high = range.size() == 2 ? parseBounded(range.last(), 0, 4) : low;
        // The two optionals are tested before they are dereferenced. A backward range such as
        // "4-1" is an error, not an empty selection, and so is "1-2-3" with its three parts.
        if (range.size() > 2 || !low || !high || *low > *high)
            return std::nullopt;
        for (int module = *low; module <= *high; ++module)
            add(module);
    }
    return modules;
}

// Worded to follow "takes", because both the --module and the --target messages insert it there.
const QString ModulesUsage =
    QStringLiteral("modules from 0 to 4: a number, a list and ranges (0,2,4 or 1-4), or all");

// Looks the name up by asking CliCommandName for the spelling of each command, so the spellings
// stand in one place. A new command has to be added to the list in this loop too, or it would have
// a name that is not recognised here.
std::optional<TCliCommand> parseCommand(const QString &name)
{
    for (TCliCommand c : {TCliCommand::WriteApplication, TCliCommand::ReadData, TCliCommand::WriteData, TCliCommand::Info})
        if (CliCommandName(c) == name)
            return c;
    return std::nullopt;
}

// The true at the end marks the text as an error; help and version return their text with false in
// that place.
TCliParse usageError(const QString &message)
{
    return {std::nullopt, message + QStringLiteral("\nTry 'korvex-cli --help'."), true};
}

// "7", "COM7", "com7", "\\.\COM7" or a network line's address, which gets its number here. A
// device path is refused with the name that reaches it.
std::variant<int, QString> parsePort(const QString &text)
{
    // Asked first, because an address would fail as a COM port below and get the wrong message.
    // The number a network line gets is returned at once and does not pass the 1 to 255 check,
    // which holds for COM ports only.
    if (LooksLikeNetworkAddress(text)) {
        const std::variant<TNetworkAddress, QString> address = ParseNetworkAddress(text);
        if (const QString *problem = std::get_if<QString>(&address))
            return QStringLiteral("--port: %1.").arg(*problem);
        return NetworkLineNumber(std::get<TNetworkAddress>(address));
    }
    const QString range = QStringLiteral("--port takes a COM port from 1 to 255 (7, COM7 or \\\\.\\COM7) or a "
                                         "network line (tcp://HOST:PORT, rfc2217://HOST:PORT)");
    // The second half of the condition lets through a spelling that looks like an absolute path
    // but does name a COM port, such as \\.\COM7.
    if (QDir::isAbsolutePath(text) && !ComPortNumber(text))
        return QStringLiteral("%1, not a device: %2.").arg(range, ComPortNamingAdvice(text));
    // A COM name is tried before a bare number. The later test against 255 is for the named form;
    // a bare number has already been held to 1 to 255 by parseBounded.
    const std::optional<int> named = ComPortNumber(text);
    const std::optional<int> port = named ? named : parseBounded(text, 1, 255);
    if (!port || *port > 255)
        return range + QLatin1Char('.');
    return *port;
}

// "7,8,9", each item spelled as one port may be; each port once, in the order given.
std::variant<QList<int>, QString> parsePorts(const QString &text)
{
    QList<int> ports;
    for (const QString &item : text.split(QLatin1Char(','))) {
        // Trimmed, so that "7, 8" works when the list is quoted. One bad item refuses the whole
        // list with that item's message.
        const std::variant<int, QString> parsed = parsePort(item.trimmed());
        if (const QString *problem = std::get_if<QString>(&parsed))
            return *problem;
        // Compared by number, not by text: "7,COM7" is one port, which would otherwise be opened
        // for two lines.
        if (!ports.contains(std::get<int>(parsed)))
            ports << std::get<int>(parsed);
    }
    return ports;
}

// Every --target as PORT:MODULES; a port named twice gathers the modules of both.
std::variant<QList<TLineModules>, QString> parseTargets(const QStringList &values)
{
    QList<TLineModules> lines;
    for (const QString &value : values) {
        const qsizetype colon = value.lastIndexOf(QLatin1Char(':'));
        if (colon < 0)
            return QStringLiteral("--target takes PORT:MODULES, e.g. 7:0-2 or COM8:4; '%1' names no modules.").arg(value);
        const std::variant<int, QString> port = parsePort(value.left(colon).trimmed());
        if (const QString *problem = std::get_if<QString>(&port))
            return QStringLiteral("--target %1: %2").arg(value, *problem);
        // Nothing after the colon, as in "7:", gives one empty item in parseModules and is
        // refused.
        const auto modules = parseModules(value.mid(colon + 1));
        if (!modules)
            return QStringLiteral("--target %1: the part after the colon takes %2.").arg(value, ModulesUsage);
        // Merging goes by port number, so "7:0-2" and "COM7:2,4" become one line with modules 0,
        // 1, 2 and 4.
        for (int module : *modules)
            AddLineTarget(lines, std::get<int>(port), module);
    }
    return lines;
}

// Writes the comma form that parseModules reads back to the same modules in the same order; ranges
// are not rebuilt.
QString modulesText(const QList<int> &modules)
{
    QStringList shown;
    for (int module : modules)
        shown << QString::number(module);
    return shown.join(QLatin1Char(','));
}

} // namespace

// Adds one port and module pair while keeping two rules: a port has one entry, and a module stands
// once within it. Lines and modules stay in the order of their first mention.
void AddLineTarget(QList<TLineModules> &lines, int port, int module)
{
    auto line = std::find_if(lines.begin(), lines.end(), [port](const TLineModules &known) { return known.Port == port; });
    // The iterator is taken anew from insert, as growing the list may invalidate the old one.
    if (line == lines.end())
        line = lines.insert(lines.end(), {port, {}});
    if (!line->Modules.contains(module))
        line->Modules << module;
}

// Explicit Lines win; otherwise each port gets the full module list, so ports 7,8 with modules 0,1
// make two lines of two modules. With no port given the result is empty: the stored or default
// port is not filled in here.
QList<TLineModules> TCliOptions::TargetLines() const
{
    if (!Lines.isEmpty())
        return Lines;
    QList<TLineModules> lines;
    for (int port : Ports)
        lines << TLineModules{port, Modules};
    return lines;
}

// Goes by whether an option was given, not by its value, so naming a default outright, as in
// "--fill 0xFF", counts as well.
bool TCliOptions::FirmwareOptionsGiven() const
{
    return FirmwareTexts.Word2 || FirmwareTexts.Base || FirmwareTexts.Fill || FirmwareTexts.Format;
}

// Tells whether the run has several targets or uses a report file. One target alone still counts
// when a report, a JUnit file or a retry is asked for.
bool TCliOptions::IsProductionRun() const
{
    qsizetype targets = 0;
    if (!Lines.isEmpty()) {
        // Summed per line, because lines may differ: "7:0-2" and "8:4" make 3 + 1 = 4 targets.
        for (const TLineModules &line : Lines)
            targets += line.Modules.size();
    } else {
        // An empty port list stands for the one default port and must not make the product zero:
        // no --port with --module 0-2 gives 1 * 3 = 3 targets.
        targets = qMax(qsizetype(1), Ports.size()) * Modules.size();
    }
    return targets > 1 || !ReportFile.isEmpty() || !JUnitFile.isEmpty() || !RetryReport.isEmpty();
}

TEditionLink CliEditionLink(TCliEdition edition)
{
    return edition == TCliEdition::Korvex2013 ? Korvex2013Link() : KorvexLink();
}

// These are the spellings --edition accepts; LineWorkerArguments passes them on, so the two must
// change together.
QString CliEditionName(TCliEdition edition)
{
    return edition == TCliEdition::Korvex2013 ? QStringLiteral("2013") : QStringLiteral("2022");
}

// The single source of the command names, used by parseCommand to read them and by
// LineWorkerArguments to write them.
QString CliCommandName(TCliCommand command)
{
    switch (command) {
    case TCliCommand::WriteApplication: return QStringLiteral("write-app");
    case TCliCommand::ReadData: return QStringLiteral("read-data");
    case TCliCommand::WriteData: return QStringLiteral("write-data");
    case TCliCommand::Info: return QStringLiteral("info");
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // that checks for it can warn about a command left without a name.
    return {};
}

// Spells out one line's share of the options in a form ParseCliArguments accepts. Jobs, reports
// and the retry source are left out; --retry-failed would even be refused beside --port. An option
// that changes how a module is handled has to be added here as well, or the line would run without
// it.
QStringList LineWorkerArguments(const TCliOptions &options, const TLineModules &line)
{
    // LineName has to give a spelling parsePort reads back as the same line. Verification is
    // stated either way, so the result does not hang on a default. The program's own name is not
    // in the list, although QCommandLineParser::parse expects it as the first item.
    QStringList arguments{QStringLiteral("--%1").arg(QLatin1String(LineWorkerOption)),
                          QStringLiteral("--port"), LineName(line.Port),
                          QStringLiteral("--module"), modulesText(line.Modules),
                          QStringLiteral("--edition"), CliEditionName(options.Edition),
                          options.Verify ? QStringLiteral("--verify") : QStringLiteral("--no-verify"),
                          QStringLiteral("--attempts"), QString::number(options.Attempts)};
    if (options.Force)
        arguments << QStringLiteral("--force");
    if (options.SkipSame)
        arguments << QStringLiteral("--skip-same");
    // The texts are passed on as they were typed, and only those that were given, so the second
    // parse reaches the same values and FirmwareOptionsGiven answers the same.
    const TFirmwareArgumentTexts &firmware = options.FirmwareTexts;
    for (const auto &[name, text] : {std::pair{"--word2", firmware.Word2}, std::pair{"--base", firmware.Base},
                                     std::pair{"--fill", firmware.Fill}, std::pair{"--format", firmware.Format}})
        if (text)
            arguments << QLatin1String(name) << *text;
    if (options.Trace)
        arguments << QStringLiteral("--trace");
    // "--" keeps a file name that starts with a dash from being taken for an option.
    return arguments << QStringLiteral("--") << CliCommandName(options.Command) << options.FileName;
}

// Checks run in a fixed order and stop at the first problem, so a command line with several
// mistakes reports one of them. What is not given keeps the starting value TCliOptions has.
TCliParse ParseCliArguments(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QString::fromLatin1(Description).arg(CliEditionLink(TCliEdition::Korvex2013).ConfigurationFile));
    // Declared by hand, along with version, so that both are answered by returning a text; nothing
    // here prints or exits.
    const QCommandLineOption help({"h", "help"}, "Show this help and exit.");
    const QCommandLineOption version("version", "Show the version and exit.");
    const QCommandLineOption port(
        "port",
        QStringLiteral("COM port N, 1 to 255, as 7, COM7 or \\\\.\\COM7, or a line on the network, tcp://HOST:PORT (raw) "
                       "or rfc2217://HOST:PORT (Telnet, RFC 2217), or a list of them (7,8,9) (default: the port "
                       "stored in %1, or in %2 with --edition 2013, else COM1).")
            .arg(CliEditionLink(TCliEdition::Korvex).ConfigurationFile,
                 CliEditionLink(TCliEdition::Korvex2013).ConfigurationFile),
        "N");
    const QCommandLineOption module("module", "Module M: 0 for the main module, 1 to 4, or a list and ranges (0,2,4, 1-4, all for 0 to 4) (default 0).", "M");
    const QCommandLineOption target("target", "One line's modules, PORT:MODULES (7:0-2, COM8:4, rfc2217://bench:4001:0); repeat it for each line, in place of --port and --module.", "PORT:M");
    const QCommandLineOption verify("verify", "Read each write back (the default).");
    const QCommandLineOption noVerify("no-verify", "Do not read the writes back.");
    const QCommandLineOption word2("word2", "Firmware that is no image: header word 2, which the module takes as the size of its data segment (the size the application expects). Required for such firmware: 0 to 65535, decimal or 0x hex.", "N");
    const QCommandLineOption base("base", "Firmware: the address of the body's first byte, where the program segment starts (default: the lowest address holding data).", "ADDR");
    const QCommandLineOption fill("fill", "Firmware: the byte that fills the gaps between the data (default 0xFF).", "BYTE");
    const QCommandLineOption format("format", "Take FILE as hex, srec, elf or bin firmware (default: an image, or firmware told from its content).", "FORMAT");
    const QCommandLineOption skipSame("skip-same", "write-app: read the module's descriptor first and leave a module that already holds the image as it is (the match is on the body's length and CRC-16, all the descriptor tells).");
    const QCommandLineOption attempts("attempts", "Try a target that fails at the module up to N times in all, each time from its start (default 1). A local problem (a file, a port that will not open) is not tried again.", "N");
    const QCommandLineOption jobs("jobs", "Run at most N lines at once, the others waiting their turn (default: every line, up to 16).", "N");
    const QCommandLineOption report("report", "Write the run's targets as JSON to FILE (replaced whole if it exists); - writes it alone on standard output and the summary on stderr.", "FILE");
    const QCommandLineOption junit("junit", "Write the run's targets as JUnit XML test cases to FILE (replaced whole if it exists).", "FILE");
    const QCommandLineOption retryFailed("retry-failed", "Run again exactly the targets that did not succeed in REPORT, an earlier --report of the same command, edition and files.", "REPORT");
    // The name is the constant LineWorkerArguments uses. The option is kept out of the help text
    // but is parsed like the others.
    QCommandLineOption lineWorker(LineWorkerOption);
    lineWorker.setFlags(QCommandLineOption::HiddenFromHelp);
    const QCommandLineOption force("force", "Let read-data replace an existing file.");
    const QCommandLineOption trace("trace", "Print every frame sent and every reply received, in hex, on stderr.");
    const QCommandLineOption edition("edition", "Connect as edition E does: 2022 (Korvex, the default) or 2013 (Korvex2013; see above for why a line of that edition needs it).", "E");
    // An option declared above takes effect only once it is in this list; left out, it would be
    // refused as unknown. The order is also that of the help text.
    parser.addOptions({help, version, port, module, target, edition, force, trace, verify, noVerify, word2, base, fill,
                       format, skipSame, attempts, jobs, report, junit, retryFailed, lineWorker});
    parser.addPositionalArgument("COMMAND", "write-app, read-data, write-data or info.");
    parser.addPositionalArgument("FILE", "The file the command reads or creates (for info, the image to compare with).");

    // Unlike process(), parse() returns on an unknown option or a missing value and leaves the
    // message to the caller. It comes before the help check, so "--help --bogus" is an error.
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    // Answered before the command is looked at, so --help and --version work without one.
    if (parser.isSet(help))
        return {std::nullopt, parser.helpText(), false};
    if (parser.isSet(version))
        return {std::nullopt, QStringLiteral("korvex-cli %1").arg(QCoreApplication::applicationVersion()), false};

    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return usageError(QStringLiteral("Expected a command and a file."));
    TCliOptions options;
    options.Arguments = arguments;
    const auto command = parseCommand(positional[0]);
    if (!command)
        return usageError(QStringLiteral("Unknown command '%1'.").arg(positional[0]));
    options.Command = *command;
    const bool fileOptional = options.Command == TCliCommand::Info;
    // The command itself is counted: two items are a command and its file, and only info may come
    // with one.
    if (positional.size() > 2 || (positional.size() < 2 && !fileOptional))
        return usageError(fileOptional ? QStringLiteral("info takes at most one file, the image to compare with.")
                                       : QStringLiteral("Expected a command and a file."));
    // Empty when info was given no file; value() allows the missing index where operator[] would
    // not.
    options.FileName = positional.value(1);
    if (parser.isSet(port)) {
        // value() gives the last occurrence, so "--port 7 --port 8" means port 8 alone; several
        // ports go into one list.
        const std::variant<QList<int>, QString> parsed = parsePorts(parser.value(port));
        if (const QString *problem = std::get_if<QString>(&parsed))
            return usageError(*problem);
        options.Ports = std::get<QList<int>>(parsed);
    }
    if (parser.isSet(module)) {
        const auto modules = parseModules(parser.value(module));
        if (!modules)
            return usageError(QStringLiteral("--module takes %1.").arg(ModulesUsage));
        options.Modules = *modules;
    }
    if (parser.isSet(target)) {
        if (parser.isSet(port) || parser.isSet(module))
            return usageError(QStringLiteral("--target names each line with its modules; give it in place of --port and --module, not beside them."));
        // values() gives every occurrence, which is what lets --target be repeated.
        const std::variant<QList<TLineModules>, QString> parsed = parseTargets(parser.values(target));
        if (const QString *problem = std::get_if<QString>(&parsed))
            return usageError(*problem);
        options.Lines = std::get<QList<TLineModules>>(parsed);
    }
    if (parser.isSet(edition)) {
        const QString name = parser.value(edition);
        // "2022" sets nothing, so the starting value of Edition in TCliOptions has to stay the
        // 2022 edition.
        if (name == QLatin1String("2013"))
            options.Edition = TCliEdition::Korvex2013;
        else if (name != QLatin1String("2022"))
            return usageError(QStringLiteral("--edition takes 2022 or 2013."));
    }
    if (parser.isSet(attempts)) {
        const auto count = parseBounded(parser.value(attempts), 1, MaxAttempts);
        if (!count)
            return usageError(QStringLiteral("--attempts takes a number from 1 to %1.").arg(MaxAttempts));
        options.Attempts = *count;
    }
    if (parser.isSet(jobs)) {
        const auto count = parseBounded(parser.value(jobs), 1, MaxJobs);
        if (!count)
            return usageError(QStringLiteral("--jobs takes a number from 1 to %1.").arg(MaxJobs));
        options.Jobs = *count;
    }
    // An empty name has to be refused here, because IsProductionRun takes an empty ReportFile,
    // JUnitFile or RetryReport to mean the option was not given, and the request would be dropped
    // without a word.
    for (const QCommandLineOption *named : {&report, &junit, &retryFailed})
        if (parser.isSet(*named) && parser.value(*named).isEmpty())
            return usageError(QStringLiteral("--%1 takes a file name, and was given an empty one.").arg(named->names().first()));
    options.Force = parser.isSet(force);
    options.SkipSame = parser.isSet(skipSame);
    // Keeps an option that was not given apart from one given an empty value; value() alone
    // returns an empty text for both.
    const auto valueOf = [&parser](const QCommandLineOption &option) {
        return parser.isSet(option) ? std::optional<QString>(parser.value(option)) : std::nullopt;
    };
    // Filled by position: the order has to follow the members of TFirmwareArgumentTexts, and as
    // all four have one type a swap would still compile.
    options.FirmwareTexts = {valueOf(word2), valueOf(base), valueOf(fill), valueOf(format)};
    // The values are checked before the command is, so a bad --fill beside read-data is reported
    // as a bad value first.
    const TFirmwareArguments firmware = ParseFirmwareArguments(options.FirmwareTexts);
    if (!firmware.Problem.isEmpty())
        return usageError(firmware.Problem + QLatin1Char('.'));
    options.Word2 = firmware.Word2;
    options.Firmware = firmware.Firmware;
    if (options.FirmwareOptionsGiven() && options.Command != TCliCommand::WriteApplication && options.Command != TCliCommand::Info)
        return usageError(QStringLiteral("--word2, --base, --fill and --format make firmware into an image: they go with write-app and info."));
    if (options.SkipSame && options.Command != TCliCommand::WriteApplication)
        return usageError(QStringLiteral("--skip-same goes with write-app."));
    options.Trace = parser.isSet(trace);
    // Each of these is empty when its option is absent, which is how the rest of the options code
    // reads "not asked for".
    options.ReportFile = parser.value(report);
    options.JUnitFile = parser.value(junit);
    options.RetryReport = parser.value(retryFailed);
    if (parser.isSet(retryFailed) && (parser.isSet(port) || parser.isSet(module) || parser.isSet(target)))
        return usageError(QStringLiteral("--retry-failed takes its targets from %1; leave out --port, --module and --target.").arg(options.RetryReport));
    options.LineWorker = parser.isSet(lineWorker);
    // The port must be named, since neither the default port nor --target fills Ports. The count
    // is taken after duplicates are dropped, so "7,COM7" passes as one.
    if (options.LineWorker && options.Ports.size() != 1)
        return usageError(QStringLiteral("A line worker runs one line: give it one --port."));
    // Giving --verify only matters for this conflict; the value below comes from --no-verify
    // alone.
    if (parser.isSet(verify) && parser.isSet(noVerify))
        return usageError(QStringLiteral("--verify and --no-verify exclude each other."));
    options.Verify = !parser.isSet(noVerify);
    return {options, {}, false};
}
