/*
 * Turns the command line into a TCliOptions, and that into the plan of a run. ParseCliArguments
 * sends the parsed options through five readers in a fixed order, and the first problem one
 * returns becomes a usage error. PlanOf then works out the lines and, with --retry-failed, reads
 * the earlier report. When that option stands without a command, the recorded run is put together
 * as a command line and goes through ParseCliArguments a second time, so that typed and recorded
 * runs meet the same checks.
 */
#include "tools/korvex-cli/CliOptions.h"

#include "platform/files/QuotedText.h"
#include "platform/network/NetworkAddress.h"
#include "platform/serial/ComPortNames.h"
#include "production/RetryReport.h"
#include "releases/ConfigFolders.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <variant>

namespace {

constexpr int MaxAttempts = 100;
constexpr int MaxJobs = 255;

// AddTo reads this as Latin-1 and puts the machine's configuration folder in place of %1, so keep
// the text to plain ASCII and use %1 for nothing else.
const char *const Description =
    "Flashes the modules on Korvex serial bootloader lines.\n"
    "\n"
    "Commands:\n"
    "  write-app FILE    write an application image (.xml), or firmware with --word2,\n"
    "                    into the program segment\n"
    "  read-data FILE    read the data segment into FILE (.bin; - is standard output)\n"
    "  write-data FILE   write FILE (.bin) into the data segment\n"
    "  info [FILE]       say what the module holds, and whether it is FILE\n"
    "  keys              list the keys trusted to sign releases, and who requires them\n"
    "  forget            clear this computer's record of an unfinished write\n"
    "\n"
    "On a line of the earlier edition use --edition 2013: its modules answer a\n"
    "current-edition Connect as the main module, whatever module was asked for.\n"
    "\n"
    "Exit status: 0 success; 1 the module failed or did not read back what was\n"
    "written; 2 usage or local problem; 3 info: the module holds something else, or\n"
    "its last write did not finish; 129, 130, 143 stopped by SIGHUP, SIGINT, SIGTERM.\n"
    "\n"
    "write-app checks FILE.minisig, a minisign signature, against the trusted keys\n"
    "(%1/trusted-keys and $XDG_CONFIG_HOME/korvex/trusted-keys) before any port opens.\n"
    "\n"
    "See korvex-cli(1) for the commands, production runs, every option, the exit\n"
    "statuses and the files (man korvex-cli).";

std::optional<int> parseBounded(const QString &text, int low, int high)
{
    // The flag is needed because toInt gives 0 for text that is no number, and 0 is a valid
    // module. Both bounds are allowed values.
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

// "0,2,4", "1-4", "all" or any mix of them, each module once, in the order given.
std::optional<QList<int>> parseModules(const QString &text)
{
    QList<int> modules;
    const auto add = [&modules](int module) {
        // The first mention settles a module's place: "2,0-3" gives 2, 0, 1, 3.
        if (!modules.contains(module))
            modules << module;
    };
    // Empty items are kept by the split and then fail as numbers, so "0,,2" and an empty text are
    // both refused. A list that is returned thus holds at least one module.
    for (const QString &item : text.split(QLatin1Char(','))) {
        if (item == QLatin1String("all")) {
            for (int module = 0; module <= 4; ++module)
                add(module);
            continue;
        }
        const QStringList range = item.split(QLatin1Char('-'));
        const auto low = parseBounded(range.first(), 0, 4);
        // A single number is a range of one: "3" runs from 3 to 3. With more than two parts, as in
        // "1-2-3", this also falls back to low, and the size test below is what refuses it.
        const auto high = range.size() == 2 ? parseBounded(range.last(), 0, 4) : low;
        // The order counts: both ends must be known to exist before they are compared. "3-1" is
        // refused, not turned round, and "-1" fails on its empty first part.
        if (range.size() > 2 || !low || !high || *low > *high)
            return std::nullopt;
        for (int module = *low; module <= *high; ++module)
            add(module);
    }
    return modules;
}

// Has no full stop, since it is put into the middle of messages that end with their own.
const QString ModulesUsage =
    QStringLiteral("modules from 0 to 4: a number, a list and ranges (0,2,4 or 1-4), or all");

TCliParse usageError(const QString &message)
{
    // The last value tells a usage error from the texts of --help and --version, which also come
    // back without options but with false there.
    return {std::nullopt, message + QStringLiteral("\nTry 'korvex-cli --help'."), true};
}

// "7", "COM7", "com7", "\\.\COM7" or a network line's address. A device path is refused with
// the name that reaches it.
std::variant<TNamedLine, QString> parsePort(const QString &text)
{
    // Tried first, so that a text that looks like a network address gets the problem of that
    // address instead of advice on COM ports.
    if (LooksLikeNetworkAddress(text)) {
        const std::variant<TNetworkAddress, QString> address = ParseNetworkAddress(text);
        if (const QString *problem = std::get_if<QString>(&address))
            return QStringLiteral("--port: %1.").arg(*problem);
        return TNamedLine(std::get<TNetworkAddress>(address));
    }
    const QString range = QStringLiteral("--port takes a COM port from 1 to 255 (7, COM7 or \\\\.\\COM7) or a "
                                         "network line (tcp://HOST:PORT, rfc2217://HOST:PORT)");
    // An absolute path is still fine when ComPortNumber finds a port in it; other paths, such as
    // /dev/ttyS0, get the advice.
    if (QDir::isAbsolutePath(text) && !ComPortNumber(text))
        return QStringLiteral("%1, not a device: %2.").arg(range, ComPortNamingAdvice(text));
    const std::optional<int> named = ComPortNumber(text);
    const std::optional<int> port = named ? named : parseBounded(text, 1, 255);
    // A bare number has been held to 1 to 255 already. One taken from a COM name has had no upper
    // limit here, hence the second test.
    if (!port || *port > 255)
        return range + QLatin1Char('.');
    return TNamedLine(*port);
}

// "7,8,9", each item spelled as one port may be; each port once, in the order given.
std::variant<QList<TNamedLine>, QString> parsePorts(const QString &text)
{
    QList<TNamedLine> ports;
    for (const QString &item : text.split(QLatin1Char(','))) {
        // Trimmed, so that a quoted list may have spaces after its commas: "7, 8".
        const std::variant<TNamedLine, QString> parsed = parsePort(item.trimmed());
        if (const QString *problem = std::get_if<QString>(&parsed))
            return *problem;
        // Compared after parsing, not as text, so 7 and COM7 are one line.
        if (!ports.contains(std::get<TNamedLine>(parsed)))
            ports << std::get<TNamedLine>(parsed);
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
            return QStringLiteral("--target takes PORT:MODULES, e.g. 7:0-2 or COM8:4; '%1' names no modules.")
                .arg(PrintableText(value));
        const std::variant<TNamedLine, QString> port = parsePort(value.left(colon).trimmed());
        if (const QString *problem = std::get_if<QString>(&port))
            return QStringLiteral("--target %1: %2").arg(PrintableText(value), *problem);
        // Unlike the port, this part is not trimmed before it is parsed.
        const auto modules = parseModules(value.mid(colon + 1));
        if (!modules)
            return QStringLiteral("--target %1: the part after the colon takes %2.").arg(PrintableText(value), ModulesUsage);
        for (int module : *modules)
            AddLineTarget(lines, std::get<TNamedLine>(port), module);
    }
    return lines;
}

} // namespace

QList<TLineModules> TCliOptions::TargetLines() const
{
    // Lines from --target already carry their modules. readTargets refuses --target next to --port
    // or --module, so nothing typed is lost by returning early.
    if (!Run.Lines.isEmpty())
        return Run.Lines;
    QList<TLineModules> lines;
    // All ports get the same modules: ports 7 and 8 with modules 0 and 2 make two lines of two.
    // When Ports is empty so is the result; no default port is put in here.
    for (const TNamedLine &port : Ports)
        lines << TLineModules{port, Modules};
    return lines;
}

bool TCliOptions::IsProductionRun() const
{
    qsizetype targets = 0;
    if (!Run.Lines.isEmpty()) {
        for (const TLineModules &line : Run.Lines)
            targets += line.Modules.size();
    } else {
        // No port named still means one line, the default one, so modules 0 and 2 alone make 1 * 2
        // = 2 targets.
        targets = qMax(qsizetype(1), Ports.size()) * Modules.size();
    }
    // A single target counts as a production run as well once a report is to be written or
    // retried.
    return targets > 1 || !Run.ReportFile.isEmpty() || !Run.JUnitFile.isEmpty() || !Run.RetryReport.isEmpty();
}

namespace {

// Every option korvex-cli takes, with its help text.
struct TCliOptionSet {
    // A third text, such as "N", makes an option take a value; those without it are plain
    // switches. A new option must also go into the list in AddTo, or the parser does not know it
    // and isSet finds it unset.
    const QCommandLineOption Help{{"h", "help"}, "Show this help and exit."};
    const QCommandLineOption Version{"version", "Show the version and exit."};
    // The help text is built before anything is parsed, so the file it names is that of the
    // default edition, whatever --edition says.
    const QCommandLineOption Port{
        "port",
        QStringLiteral("COM port 1 to 255 (7, COM7), tcp://HOST:PORT or rfc2217://HOST:PORT, or a list (7,8,9) "
                       "(default: the port stored in %1, else COM1).")
            .arg(RunEditionLink(TRunEdition::Korvex).ConfigurationFile),
        "N"};
    const QCommandLineOption Module{"module", "Module 0 (the main module, the default) to 4, or a list and ranges (0,2,4, 1-4, all).", "M"};
    const QCommandLineOption Target{"target", "One line and its modules (7:0-2), in place of --port and --module; repeat it for each line.", "PORT:M"};
    const QCommandLineOption Verify{"verify", "Read each write back (the default)."};
    const QCommandLineOption NoVerify{"no-verify", "Do not read the writes back."};
    const QCommandLineOption Word2{"word2", "Firmware: header word 2, the data segment size the application expects (required for firmware).", "N"};
    const QCommandLineOption Base{"base", "Firmware: the address where the program segment starts (default: the lowest holding data).", "ADDR"};
    const QCommandLineOption Fill{"fill", "Firmware: the byte that fills the gaps (default 0xFF).", "BYTE"};
    const QCommandLineOption Format{"format", "Take FILE as hex, srec, elf or bin firmware (default: told from its content).", "FORMAT"};
    // Brings its own options, which AddTo registers through All().
    const TFirmwareSelectionOptions Selection;
    const QCommandLineOption SkipSame{"skip-same", "write-app: leave a module that already holds the image as it is."};
    const QCommandLineOption Attempts{"attempts", "Try a target that fails at the module up to N times in all (default 1).", "N"};
    const QCommandLineOption Jobs{"jobs", "Run at most N lines at once (default: every line, up to 16).", "N"};
    const QCommandLineOption Report{"report", "Write the run's targets as JSON to FILE (- for standard output).", "FILE"};
    const QCommandLineOption JUnit{"junit", "Write the run's targets as JUnit XML to FILE.", "FILE"};
    const QCommandLineOption RetryFailed{"retry-failed", "Run again the targets that did not succeed in REPORT, an earlier --report.", "REPORT"};
    const QCommandLineOption RequireSigned{"require-signed", "write-app: refuse a file without a valid signature (FILE.minisig) by a trusted key."};
    const QCommandLineOption Releases{"releases", "info: name the release a module holds from the signed images in DIR.", "DIR"};
    const QCommandLineOption Force{"force", "Let read-data replace an existing file."};
    const QCommandLineOption Trace{"trace", "Print every frame sent and reply received, in hex, on stderr."};
    const QCommandLineOption Edition{"edition", "Connect as edition 2022 (Korvex, the default) or 2013 (Korvex2013) does.", "E"};

    void AddTo(QCommandLineParser &parser)
    {
        parser.setApplicationDescription(QString::fromLatin1(Description).arg(MachineConfigFolder()));
        parser.addOptions({Help, Version, Port, Module, Target, Edition, Force, Trace, Verify, NoVerify, Word2, Base, Fill,
                           Format, SkipSame, RequireSigned, Releases, Attempts, Jobs, Report, JUnit, RetryFailed});
        parser.addOptions(Selection.All());
        // Positional arguments are declared for the help text alone; the parser does not enforce
        // them. readCommandAndFile does the checking.
        parser.addPositionalArgument("COMMAND", "write-app, read-data, write-data, info, keys or forget.");
        parser.addPositionalArgument("FILE", "The file the command reads or creates (for info, the image to compare with).");
    }
};

// What --retry-failed alone takes from the report's run, which the command line must then leave
// to it.
QString retryAloneProblem(const QCommandLineParser &parser, const TCliOptionSet &set)
{
    // These settle what is done to a module, and a retry on its own has to do the same as before.
    // An option not listed here, such as --jobs, is left to the later readers. With several given,
    // the message names the first in this order, not the first typed.
    for (const QCommandLineOption *option :
         {&set.Edition, &set.Word2, &set.Base, &set.Fill, &set.Format, &set.Selection.Section,
          &set.Selection.RemoveSection, &set.Selection.Range, &set.SkipSame, &set.Verify, &set.NoVerify, &set.Attempts})
        if (parser.isSet(*option))
            return QStringLiteral("--retry-failed without a command runs the failed targets as the report's run did, with "
                                  "its --%1 too; to give --%1, give the command and file as well.")
                .arg(option->names().first());
    return {};
}

// The command and its file; without them, --retry-failed takes those of the report's run.
QString readCommandAndFile(const QCommandLineParser &parser, const TCliOptionSet &set, TCliOptions &options)
{
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty() && parser.isSet(set.RetryFailed)) {
        // Set before the other readers run: readImageOptions then skips the checks that need a
        // command, and PlanOf knows to take the run from the report.
        options.TakesRunFromReport = true;
        return retryAloneProblem(parser, set);
    }
    // Reached without --retry-failed only, as the case above has returned.
    if (positional.isEmpty())
        return QStringLiteral("Expected a command and a file.");
    // The name is typed text, so the message shows it through PrintableText.
    const auto command = RunCommandNamed(positional[0]);
    if (!command)
        return QStringLiteral("Unknown command '%1'.").arg(PrintableText(positional[0]));
    options.Run.Command = *command;
    const bool fileOptional = options.Run.Command == TRunCommand::Info;
    if (options.Run.Command == TRunCommand::Forget && positional.size() > 1)
        return QStringLiteral("forget takes no file, only the targets (--port, --module, --target).");
    if (options.Run.Command == TRunCommand::Keys && positional.size() > 1)
        return QStringLiteral("keys takes no file: it lists the trusted keys of this computer.");
    // The list includes the command itself: the file commands need exactly 2 entries, while info
    // may have 1 or 2. forget and keys were held to 1 above.
    if (options.Run.Command != TRunCommand::Forget && options.Run.Command != TRunCommand::Keys
        && (positional.size() > 2 || (positional.size() < 2 && !fileOptional)))
        return fileOptional ? QStringLiteral("info takes at most one file, the image to compare with.")
                            : QStringLiteral("Expected a command and a file.");
    // Gives an empty name when there is no second entry, as with keys, forget or a bare info.
    options.Run.FileName = positional.value(1);
    return {};
}

// --port, --module and --target.
QString readTargets(const QCommandLineParser &parser, const TCliOptionSet &set, TCliOptions &options)
{
    if (parser.isSet(set.Port)) {
        // value gives the last of a repeated option, so of two --port the second counts; several
        // ports go into one list. --target uses values below and so gathers all its uses.
        const std::variant<QList<TNamedLine>, QString> parsed = parsePorts(parser.value(set.Port));
        if (const QString *problem = std::get_if<QString>(&parsed))
            return *problem;
        options.Ports = std::get<QList<TNamedLine>>(parsed);
    }
    if (parser.isSet(set.Module)) {
        const auto modules = parseModules(parser.value(set.Module));
        if (!modules)
            return QStringLiteral("--module takes %1.").arg(ModulesUsage);
        // Replaces the modules the options start with instead of adding to them.
        options.Modules = *modules;
    }
    if (parser.isSet(set.Target)) {
        // Without this the ports and modules would be silently ignored, because TargetLines goes
        // by Run.Lines alone once it is filled.
        if (parser.isSet(set.Port) || parser.isSet(set.Module))
            return QStringLiteral("--target names each line with its modules; give it in place of --port and --module, not beside them.");
        const std::variant<QList<TLineModules>, QString> parsed = parseTargets(parser.values(set.Target));
        if (const QString *problem = std::get_if<QString>(&parsed))
            return *problem;
        options.Run.Lines = std::get<QList<TLineModules>>(parsed);
    }
    return {};
}

// --edition, --attempts and --jobs.
QString readRunShape(const QCommandLineParser &parser, const TCliOptionSet &set, TCliOptions &options)
{
    if (parser.isSet(set.Edition)) {
        const QString name = parser.value(set.Edition);
        if (name == QLatin1String("2013"))
            options.Run.Edition = TRunEdition::Korvex2013;
        else if (name != QLatin1String("2022"))
            return QStringLiteral("--edition takes 2022 or 2013.");
    }
    // Without --attempts or --jobs the fields keep their starting values. When given, 0 is refused
    // for both.
    if (parser.isSet(set.Attempts)) {
        const auto count = parseBounded(parser.value(set.Attempts), 1, MaxAttempts);
        if (!count)
            return QStringLiteral("--attempts takes a number from 1 to %1.").arg(MaxAttempts);
        options.Run.Attempts = *count;
    }
    if (parser.isSet(set.Jobs)) {
        const auto count = parseBounded(parser.value(set.Jobs), 1, MaxJobs);
        if (!count)
            return QStringLiteral("--jobs takes a number from 1 to %1.").arg(MaxJobs);
        options.Run.Jobs = *count;
    }
    return {};
}

// --word2, --base, --fill, --format and --skip-same: how write-app makes and compares its image.
QString readImageOptions(const QCommandLineParser &parser, const TCliOptionSet &set, TCliOptions &options)
{
    options.Run.SkipSame = parser.isSet(set.SkipSame);
    options.Run.RequireSigned = parser.isSet(set.RequireSigned);
    // Empty when the option is not given. An empty folder typed by the user looks the same here,
    // which is why the check on --releases below asks isSet too.
    options.Run.ReleasesFolder = parser.value(set.Releases);
    // Keeps "not given" apart from "given as an empty text": --fill "" yields an optional that
    // holds an empty string, which the firmware parser gets to see.
    const auto valueOf = [&parser](const QCommandLineOption &option) {
        return parser.isSet(option) ? std::optional<QString>(parser.value(option)) : std::nullopt;
    };
    // Filled by position, so the order must follow the members of FirmwareTexts. The last three
    // may be repeated and go in as lists.
    options.Run.FirmwareTexts = {valueOf(set.Word2),
                             valueOf(set.Base),
                             valueOf(set.Fill),
                             valueOf(set.Format),
                             parser.values(set.Selection.Section),
                             parser.values(set.Selection.RemoveSection),
                             parser.values(set.Selection.Range)};
    // Comes before the checks on the command, so a malformed value is reported first, even with a
    // command that takes no firmware options.
    const TFirmwareArguments firmware = ParseFirmwareArguments(options.Run.FirmwareTexts);
    if (!firmware.Problem.isEmpty())
        return firmware.Problem + QLatin1Char('.');
    options.Run.Word2 = firmware.Word2;
    options.Run.Firmware = firmware.Firmware;
    // These checks are put off, not dropped: takeUpRecordedRun sends what was typed through here
    // again, together with the recorded command.
    if (options.TakesRunFromReport)
        return {};   // the report's run says which command these go with
    // info is let through because its FILE may be firmware that has to become an image before it
    // can be compared.
    if (options.Run.FirmwareOptionsGiven() && options.Run.Command != TRunCommand::WriteApplication && options.Run.Command != TRunCommand::Info)
        return QStringLiteral("--word2, --base, --fill, --format, --section, --remove-section and --range make firmware into an image: they go with write-app and info.");
    if (options.Run.SkipSame && options.Run.Command != TRunCommand::WriteApplication)
        return QStringLiteral("--skip-same goes with write-app.");
    if (options.Run.RequireSigned && options.Run.Command != TRunCommand::WriteApplication)
        return QStringLiteral("--require-signed goes with write-app.");
    if (parser.isSet(set.Releases) && (options.Run.Command != TRunCommand::Info || options.Run.ReleasesFolder.isEmpty()))
        return QStringLiteral("--releases goes with info, and takes a folder.");
    return {};
}

// --report, --junit, --retry-failed, --verify, --force and --trace.
QString readRecordsAndChecks(const QCommandLineParser &parser, const TCliOptionSet &set, TCliOptions &options)
{
    // An empty name has to be stopped here: IsProductionRun and PlanOf take an empty ReportFile,
    // JUnitFile or RetryReport to mean that the option was not given.
    for (const QCommandLineOption *named : {&set.Report, &set.JUnit, &set.RetryFailed})
        if (parser.isSet(*named) && parser.value(*named).isEmpty())
            return QStringLiteral("--%1 takes a file name, and was given an empty one.").arg(named->names().first());
    options.Run.Force = parser.isSet(set.Force);
    options.Run.Trace = parser.isSet(set.Trace);
    options.Run.ReportFile = parser.value(set.Report);
    options.Run.JUnitFile = parser.value(set.JUnit);
    options.Run.RetryReport = parser.value(set.RetryFailed);
    // The message uses RetryReport, so this has to stay below its assignment.
    if (parser.isSet(set.RetryFailed) && (parser.isSet(set.Port) || parser.isSet(set.Module) || parser.isSet(set.Target)))
        return QStringLiteral("--retry-failed takes its targets from %1; leave out --port, --module and --target.").arg(options.Run.RetryReport);
    // A switch has no order to go by once parsed, so the later of the two cannot simply win.
    if (parser.isSet(set.Verify) && parser.isSet(set.NoVerify))
        return QStringLiteral("--verify and --no-verify exclude each other.");
    // Reading back is the default. --verify itself changes nothing here; it matters for the clash
    // above and in retryAloneProblem.
    options.Run.Verify = !parser.isSet(set.NoVerify);
    return {};
}

} // namespace

TCliParse ParseCliArguments(const QStringList &arguments)
{
    QCommandLineParser parser;
    // The same option objects serve to register the options and to ask for them later, so the
    // readers get the set along with the parser.
    TCliOptionSet set;
    set.AddTo(parser);
    // parse reports a problem through its result, where process would print it and end the
    // program. The first argument must be the program's name, which the parser skips.
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    // Answered before the readers run, so --help works without a command. An unknown option next
    // to it is still an error, as parse has failed by then.
    if (parser.isSet(set.Help))
        return {std::nullopt, parser.helpText(), false};
    if (parser.isSet(set.Version))
        return {std::nullopt, QStringLiteral("korvex-cli %1").arg(QCoreApplication::applicationVersion()), false};
    TCliOptions options;
    // Kept as typed: takeUpRecordedRun builds its command line from these.
    options.Run.Arguments = arguments;
    // readCommandAndFile must come first, since readImageOptions depends on the command and on
    // TakesRunFromReport. The first problem ends the loop, so one mistake is reported at a time.
    for (const auto read : {readCommandAndFile, readTargets, readRunShape, readImageOptions, readRecordsAndChecks})
        if (const QString problem = read(parser, set, options); !problem.isEmpty())
            return usageError(problem);
    return {options, {}, false};
}

namespace {

// --retry-failed alone: `given` with the run the report records, checked as if it had been typed.
TCliPlan takeUpRecordedRun(const TCliOptions &given, const TRetrySource &source)
{
    // A run that cannot be read back from the report ends here with its own problem, before any
    // command line is built.
    const TRecordedRun recorded = RecordedRun(source);
    if (!recorded.Problem.isEmpty())
        return {std::nullopt, recorded.Problem};
    const QStringList &typed = given.Run.Arguments;
    // Program name, recorded options, typed options, recorded command. With "--attempts 3" and
    // "write-app a.xml" recorded, "korvex-cli --retry-failed r.json --jobs 2" becomes "korvex-cli
    // --attempts 3 --retry-failed r.json --jobs 2 write-app a.xml". Typed options come later, so
    // for one that takes a single value the typed value wins. With a command now present, the
    // readers treat it as an ordinary retry.
    const TCliParse parsed = ParseCliArguments(typed.mid(0, 1) + recorded.Options + typed.mid(1) + recorded.Command);
    // Keeps the first line of the output, which drops the hint about --help that usageError adds
    // on the second.
    if (!parsed.Options)
        return {std::nullopt, QStringLiteral("%1 records a run that cannot be taken up: %2")
                                  .arg(source.File, parsed.Output.section(QLatin1Char('\n'), 0, 0))};
    // Run is taken without Plan(), since --retry-failed allows no --port, --module or --target
    // from which lines could be worked out.
    TRunPlan plan = parsed.Options->Run;
    // The second parse stored the built command line; this puts back what the user typed.
    plan.Arguments = typed;
    return {plan, {}};
}

} // namespace

TRunPlan TCliOptions::Plan() const
{
    // Works on a copy, so the options stay as parsed and Lines is filled in the plan alone.
    TRunPlan plan = Run;
    plan.Lines = TargetLines();
    return plan;
}

TCliPlan PlanOf(const TCliOptions &options)
{
    TRunPlan plan = options.Plan();
    // Without --retry-failed the plan is complete, and no file is read here.
    if (plan.RetryReport.isEmpty())
        return {plan, {}};
    const TRetryReport read = ReadRetryReport(plan.RetryReport);
    // A report that cannot be read stops the run instead of letting it start with no targets to
    // retry.
    if (!read.Problem.isEmpty())
        return {std::nullopt, read.Problem};
    const TRetrySource source{plan.RetryReport, read.Report};
    // With a command typed, the plan made from the command line stands and the report adds just
    // its targets; without one, the whole run comes from the report.
    TCliPlan planned = options.TakesRunFromReport ? takeUpRecordedRun(options, source) : TCliPlan{plan, {}};
    // A recorded run that could not be taken up has no plan to attach the source to, and its
    // problem is passed on as it is.
    if (planned.Plan)
        planned.Plan->Retry = source;
    return planned;
}
