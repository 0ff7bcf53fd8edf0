// korvex-mkimage: makes an application image file (.xml) from a plain firmware binary, the way
// Korvex expects it, so images can be produced and tried (with korvex-sim) without other tools.

#include "platform/Console.h"
#include "platform/FileIo.h"
#include "tools/korvex-mkimage/ApplicationImageWriter.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <optional>

namespace {

constexpr int UsageError = 2;
constexpr qsizetype MaxBodySize = 0xFFFF;

int refuse(const QString &reason)
{
    QTextStream(stderr) << "korvex-mkimage: " << reason << "\nTry 'korvex-mkimage --help'.\n";
    return UsageError;
}

// Decimal, or hex with 0x, as C writes numbers.
std::optional<quint16> parseWord(const QString &text)
{
    bool ok = false;
    const uint value = text.toUInt(&ok, 0);
    return ok && value <= 0xFFFF ? std::optional<quint16>(quint16(value)) : std::nullopt;
}

QString headerWords(const QByteArray &header)
{
    QStringList words;
    for (int i = 0; i + 1 < header.size(); i += 2)
        words << QStringLiteral("0x%1").arg((uchar(header[i]) << 8) | uchar(header[i + 1]), 4, 16, QLatin1Char('0'));
    return words.join(QLatin1Char(' '));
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
    parser.setApplicationDescription("Makes a Korvex application image (.xml) from a plain firmware binary.");
    // Qt's own help option also offers --help-all, whose Qt options mean nothing here.
    const QCommandLineOption help({"h", "help"}, "Show this help and exit.");
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption force("force", "Replace OUTPUT if it exists.");
    parser.addOption(force);
    const QCommandLineOption word2("word2", "Header word 2, passed to the module unchanged; modules take it as the size of their data segment. Required: 0 to 65535, decimal or 0x hex.", "N");
    parser.addOption(word2);
    parser.addPositionalArgument("INPUT", "The plain firmware body, at most 65535 bytes.");
    parser.addPositionalArgument("OUTPUT", "The image file to write.");
    if (!parser.parse(QCoreApplication::arguments()))
        return refuse(parser.errorText());
    if (parser.isSet(help)) {
        QTextStream(stdout) << parser.helpText();
        return 0;
    }
    if (parser.isSet(version))
        parser.showVersion();

    const QStringList files = parser.positionalArguments();
    if (files.size() != 2)
        return refuse(QStringLiteral("expected INPUT and OUTPUT, got %1 file name(s)").arg(files.size()));
    // A silent default would be wrong for most firmware: a module that reads word 2 as its data
    // segment's size would be left with none.
    if (!parser.isSet(word2))
        return refuse(QStringLiteral("--word2 is required: modules take header word 2 as the size of their data "
                                     "segment, so give the size the firmware expects (for example --word2 512)"));
    const std::optional<quint16> word2Value = parseWord(parser.value(word2));
    if (!word2Value)
        return refuse(QStringLiteral("--word2 takes a number from 0 to 65535 (decimal, or hex as 0x200), not '%1'")
                          .arg(parser.value(word2)));

    if (const QString problem = WriteDestinationProblem(files[1], parser.isSet(force),
                                                        {true, QStringLiteral("use --force to replace it")});
        !problem.isEmpty()) {
        QTextStream(stderr) << "korvex-mkimage: " << problem << '\n';
        return UsageError;
    }

    QTextStream err(stderr);
    try {
        const QByteArray body = ReadWholeFile(files[0]);
        if (body.size() > MaxBodySize) {
            err << "korvex-mkimage: " << files[0] << " is " << body.size()
                << " bytes; an image body holds at most 65535.\n";
            return UsageError;
        }
        const TApplicationImage image = BuildApplicationImage(body, *word2Value);
        ReplaceFileContent(files[1], ApplicationImageXml(image.Header, image.StoredBody));
        // On stderr, so that an image written to standard output stays clean.
        err << "korvex-mkimage: wrote " << files[1] << ": body " << body.size() << " bytes, header words "
            << headerWords(image.Header) << '\n';
    } catch (const EInOutError &e) {
        err << "korvex-mkimage: " << e.message() << '\n';
        return UsageError;
    }
    return 0;
}
