// korvex-mkimage: makes an application image file (.xml) from firmware as a build produces it
// (Intel HEX, S-records, an ELF executable or a raw binary), the way Korvex expects it, so
// images can be produced and tried (with korvex-sim) without other tools; and shows what an
// image holds.

#include "platform/Console.h"
#include "tools/firmware/FirmwareInput.h"
#include "tools/korvex-mkimage/MkImageCommands.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <optional>

namespace {

int refuse(const QString &reason)
{
    QTextStream(stderr) << "korvex-mkimage: " << reason << "\nTry 'korvex-mkimage --help'.\n";
    return ExitRefused;
}

struct TMkImageOptions {
    QCommandLineOption Help{{"h", "help"}, "Show this help and exit."};
    QCommandLineOption Force{"force", "Replace OUTPUT if it exists."};
    QCommandLineOption Word2{"word2", "Header word 2, passed to the module unchanged; modules take it as the size of their "
                                      "data segment. Required: 0 to 65535, decimal or 0x hex.", "N"};
    QCommandLineOption Base{"base", "The address of the body's first byte, where the program segment starts (decimal or 0x "
                                    "hex). Default: the lowest address holding data. A raw binary is the body as it stands.",
                            "ADDR"};
    QCommandLineOption Fill{"fill", "The byte that fills the gaps between the data: 0 to 255, decimal or 0x hex. Default 0xFF.",
                            "BYTE"};
    QCommandLineOption Format{"format", "Take INPUT as hex (Intel HEX), srec (Motorola S-records), elf (an ELF executable) or "
                                        "bin (a raw binary, also when it looks like text). Default: told from the content.",
                              "FORMAT"};
    QCommandLineOption Info{"info", "Show the header of the image file given (korvex-mkimage --info IMAGE.xml) and whether "
                                    "it is sound; make nothing."};
};

constexpr char Description[] =
    "Makes a Korvex application image (.xml) from firmware: Intel HEX, Motorola S-records, an ELF executable or a "
    "raw binary, told apart by their content. The body is the bytes from the base address to the highest address "
    "holding data, gaps filled, at most 65535 bytes.\n"
    "With --info, shows an image's header instead.\n\n"
    "Exit status: 0 done (--info: the image is sound), 1 --info found the image unsound, 2 arguments or input refused.";

// Each option's value, or the refusal that says what it takes.
struct TParsedRequest {
    std::optional<TMakeImageRequest> Request;
    QString Problem;
};

TParsedRequest makeRequest(const QCommandLineParser &parser, const TMkImageOptions &options, const QStringList &files)
{
    if (files.size() != 2)
        return {{}, QStringLiteral("expected INPUT and OUTPUT, got %1 file name(s)").arg(files.size())};
    // A silent default would be wrong for most firmware: a module that reads word 2 as its data
    // segment's size would be left with none.
    if (!parser.isSet(options.Word2))
        return {{}, QStringLiteral("--word2 is required: modules take header word 2 as the size of their data segment, "
                                   "so give the size the firmware expects (for example --word2 512)")};
    TMakeImageRequest request{files[0], files[1], parser.isSet(options.Force), 0, {}};
    const std::optional<quint32> word2 = ParseFirmwareNumber(parser.value(options.Word2), 0xFFFF);
    if (!word2)
        return {{}, QStringLiteral("--word2 takes a number from 0 to 65535 (decimal, or hex as 0x200), not '%1'")
                        .arg(parser.value(options.Word2))};
    request.Word2 = quint16(*word2);
    if (parser.isSet(options.Base)) {
        request.Firmware.Base = ParseFirmwareNumber(parser.value(options.Base), 0xFFFFFFFF);
        if (!request.Firmware.Base)
            return {{}, QStringLiteral("--base takes an address from 0 to 0xFFFFFFFF (decimal, or hex as 0x8000), not '%1'")
                            .arg(parser.value(options.Base))};
    }
    if (parser.isSet(options.Fill)) {
        const std::optional<quint32> fill = ParseFirmwareNumber(parser.value(options.Fill), 0xFF);
        if (!fill)
            return {{}, QStringLiteral("--fill takes a byte from 0 to 255 (decimal, or hex as 0xFF), not '%1'")
                            .arg(parser.value(options.Fill))};
        request.Firmware.Fill = quint8(*fill);
    }
    if (parser.isSet(options.Format)) {
        request.Firmware.Format = ParseFirmwareFormat(parser.value(options.Format));
        if (!request.Firmware.Format)
            return {{}, QStringLiteral("--format takes hex, srec, elf or bin, not '%1'").arg(parser.value(options.Format))};
    }
    return {request, {}};
}

int showInfo(const QCommandLineParser &parser, const TMkImageOptions &options, const QStringList &files)
{
    for (const QCommandLineOption *making : {&options.Word2, &options.Base, &options.Fill, &options.Format, &options.Force}) {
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
    if (const QString odd = ArgumentNotValidText(argc, argv); !odd.isEmpty())
        return refuse(QStringLiteral("'%1' is not valid text in this system's encoding, so no file can be named "
                                     "by it exactly; rename the file").arg(odd));
    QCoreApplication::setApplicationVersion(QStringLiteral(KORVEX_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(Description));
    // Qt's own help option also offers --help-all, whose Qt options mean nothing here.
    const TMkImageOptions options;
    parser.addOption(options.Help);
    const QCommandLineOption version = parser.addVersionOption();
    parser.addOptions({options.Force, options.Word2, options.Base, options.Fill, options.Format, options.Info});
    parser.addPositionalArgument("INPUT", "The firmware: Intel HEX, S-records, an ELF executable or a raw binary.");
    parser.addPositionalArgument("OUTPUT", "The image file to write; - for standard output.");
    if (!parser.parse(QCoreApplication::arguments()))
        return refuse(parser.errorText());
    if (parser.isSet(options.Help)) {
        QTextStream(stdout) << parser.helpText();
        return ExitDone;
    }
    if (parser.isSet(version))
        parser.showVersion();

    const QStringList files = parser.positionalArguments();
    if (parser.isSet(options.Info))
        return showInfo(parser, options, files);
    const TParsedRequest parsed = makeRequest(parser, options, files);
    if (!parsed.Request)
        return refuse(parsed.Problem);
    QTextStream err(stderr);
    return MakeImage(*parsed.Request, err);
}
