// korvex-mkimage: makes an application image file (.xml) from a plain firmware binary, the way
// Korvex expects it, so images can be produced and tried (with korvex-sim) without other tools.

#include "ApplicationImageWriter.h"
#include "FileIo.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(KORVEX_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription("Makes a Korvex application image (.xml) from a plain firmware binary.");
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption word2("word2", "Header word 2, passed to the module unchanged; modules take it as the size of their data segment (default 0).", "N", "0");
    parser.addOption(word2);
    parser.addPositionalArgument("INPUT", "The plain firmware body, at most 65535 bytes.");
    parser.addPositionalArgument("OUTPUT", "The image file to write.");
    parser.process(app);

    QTextStream err(stderr);
    const QStringList files = parser.positionalArguments();
    bool word2Ok = false;
    const uint word2Value = parser.value(word2).toUInt(&word2Ok, 0);
    if (files.size() != 2 || !word2Ok || word2Value > 0xFFFF) {
        err << "Usage: korvex-mkimage [--word2 N] INPUT OUTPUT\n";
        return 2;
    }
    try {
        const QByteArray body = ReadWholeFile(files[0]);
        if (body.size() > 0xFFFF) {
            err << files[0] << " is " << body.size() << " bytes; an image body holds at most 65535.\n";
            return 2;
        }
        const TApplicationImage image = BuildApplicationImage(body, quint16(word2Value));
        ReplaceFileContent(files[1], ApplicationImageXml(image.Header, image.StoredBody));
    } catch (const EInOutError &e) {
        err << e.message() << '\n';
        return 2;
    }
    return 0;
}
