// korvex-mkimage: makes an application image file (.xml) from firmware as a build produces it
// (Intel HEX, S-records, an ELF executable or a raw binary), the way Korvex expects it, so
// images can be produced and tried (with korvex-sim) without other tools; and shows what an
// image holds.

#include "platform/files/Console.h"
#include "platform/files/NumberText.h"
#include "firmware/FirmwareArguments.h"
#include "tools/korvex-mkimage/MkImageCommands.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <optional>

namespace {

// Reasons go to stderr because stdout may be carrying the image when OUTPUT is "-". The status is
// returned instead of exiting here, so callers end with "return refuse(...)" and main unwinds
// normally.
int refuse(const QString &reason)
{
    QTextStream(stderr) << "korvex-mkimage: " << reason << "\nTry 'korvex-mkimage --help'.\n";
    return ExitRefused;
}

// One object holds the definitions, so the options registered with the parser in main are the same
// ones later looked up by isSet and value.
struct TMkImageOptions {
    QCommandLineOption Help{{"h", "help"}, "Show this help and exit."};
    QCommandLineOption Force{"force", "Replace OUTPUT if it exists."};
    QCommandLineOption Word2{"word2", "Header word 2, the data segment size the firmware expects (required).", "N"};
    QCommandLineOption Base{"base", "The address where the program segment starts (default: the lowest holding data).",
                            "ADDR"};
    QCommandLineOption Fill{"fill", "The byte that fills the gaps (default 0xFF).", "BYTE"};
    QCommandLineOption Format{"format", "Take INPUT as hex, srec, elf or bin (default: told from its content).", "FORMAT"};
    TFirmwareSelectionOptions Selection;
    QCommandLineOption Info{"info", "Show an image's header and whether it is sound; make nothing."};
};

// main replaces %1 with the grouped body limit through QString::arg, so another percent sign
// followed by a digit in this text would be taken as a placeholder too.
constexpr char Description[] =
    "Makes a Korvex application image (.xml) from firmware: Intel HEX, Motorola\n"
    "S-records, an ELF executable or a raw binary, told apart by their content; the\n"
    "body is at most %1 bytes. With --info, shows an image's header instead.\n"
    "\n"
    "Exit status: 0 done (--info: the image is sound), 1 --info found the image\n"
    "unsound, 2 arguments or input refused.\n"
    "\n"
    "See korvex-mkimage(1) for every option, the formats and what is refused\n"
    "(man korvex-mkimage).";

// Each option's value, or the refusal that says what it takes.
struct TParsedRequest {
    // Empty exactly when Problem holds a reason; main tests this field, not the text.
    std::optional<TMakeImageRequest> Request;
    QString Problem;
};

// Keeps an option left out apart from one given an empty value; value() alone returns an empty
// string for both, since no option here has a default.
std::optional<QString> valueOf(const QCommandLineParser &parser, const QCommandLineOption &option)
{
    return parser.isSet(option) ? std::optional<QString>(parser.value(option)) : std::nullopt;
}

// Checks the number of files, then that word 2 is there, then the values, and reports only the
// first problem met.
TParsedRequest makeRequest(const QCommandLineParser &parser, const TMkImageOptions &options, const QStringList &files)
{
    if (files.size() != 2)
        return {{}, QStringLiteral("expected INPUT and OUTPUT, got %1 file name(s)").arg(files.size())};
    if (!parser.isSet(options.Word2))
        return {{}, Word2RequiredText()};
    // The order of these values matters: the first four have the same type, so two swapped by
    // mistake would still compile. An option read with value() counts as last given, while
    // values() keeps every repeat of the selection options.
    const TFirmwareArguments firmware = ParseFirmwareArguments(
        {valueOf(parser, options.Word2), valueOf(parser, options.Base), valueOf(parser, options.Fill),
         valueOf(parser, options.Format), parser.values(options.Selection.Section),
         parser.values(options.Selection.RemoveSection), parser.values(options.Selection.Range)});
    if (!firmware.Problem.isEmpty())
        return {{}, firmware.Problem};
    // Dereferencing Word2 relies on both earlier checks: the option was given and parsing reported
    // no problem.
    return {TMakeImageRequest{files[0], files[1], parser.isSet(options.Force), *firmware.Word2, firmware.Firmware}, {}};
}

int showInfo(const QCommandLineParser &parser, const TMkImageOptions &options, const QStringList &files)
{
    // Options that only matter when making an image are refused, not ignored. With --info --force
    // --base 0x100 the message names --base, which comes first in this list. A new option for
    // making images belongs here as well.
    for (const QCommandLineOption *making : {&options.Word2, &options.Base, &options.Fill, &options.Format, &options.Force,
                                             &options.Selection.Section, &options.Selection.RemoveSection,
                                             &options.Selection.Range}) {
        if (parser.isSet(*making))
            return refuse(QStringLiteral("--info makes no image, so --%1 has nothing to do").arg(making->names().constFirst()));
    }
    if (files.size() != 1)
        return refuse(QStringLiteral("--info takes one image file, got %1 file name(s)").arg(files.size()));
    QTextStream out(stdout), err(stderr);
    return ShowImageInfo(files[0], out, err);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Looks at the raw argv, because arguments() holds text already decoded, in which a byte that
    // could not be decoded no longer names the same file.
    if (const QString odd = ArgumentNotValidText(argc, argv); !odd.isEmpty())
        return refuse(QStringLiteral("'%1' is not valid text in this system's encoding, so no file can be named "
                                     "by it exactly; rename the file").arg(odd));
    QCoreApplication::setApplicationVersion(QStringLiteral(KORVEX_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(Description).arg(GroupedCount(MaxImageBodySize)));
    // Qt's own help option also offers --help-all, whose Qt options mean nothing here.
    const TMkImageOptions options;
    parser.addOption(options.Help);
    const QCommandLineOption version = parser.addVersionOption();
    parser.addOptions({options.Force, options.Word2, options.Base, options.Fill, options.Format});
    parser.addOptions(options.Selection.All());
    parser.addOption(options.Info);
    parser.addPositionalArgument("INPUT", "The firmware: Intel HEX, S-records, an ELF executable or a raw binary.");
    parser.addPositionalArgument("OUTPUT", "The image file to write; - for standard output.");
    // parse() returns on a bad option, where process() would end the program with status 1, which
    // here means an unsound image; refuse gives 2 instead.
    if (!parser.parse(QCoreApplication::arguments()))
        return refuse(parser.errorText());
    // Handled by hand because the option was added by hand. It comes before the file checks, so
    // --help needs no file names, but an unknown option beside it has already been refused.
    if (parser.isSet(options.Help)) {
        QTextStream(stdout) << parser.helpText();
        return ExitDone;
    }
    // showVersion() prints and ends the process itself, so nothing below runs.
    if (parser.isSet(version))
        parser.showVersion();

    const QStringList files = parser.positionalArguments();
    // Branches before makeRequest, which would insist on two files and word 2.
    if (parser.isSet(options.Info))
        return showInfo(parser, options, files);
    const TParsedRequest parsed = makeRequest(parser, options, files);
    if (!parsed.Request)
        return refuse(parsed.Problem);
    // Only stderr is wrapped in a stream here, as stdout may be the image's destination. The
    // result of MakeImage becomes the exit status.
    QTextStream err(stderr);
    return MakeImage(*parsed.Request, err);
}
