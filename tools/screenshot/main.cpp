// korvex-screenshot: renders the program's forms in their typical states to PNG files, without
// a display, so that their look can be checked against the designed layout.
// Usage: korvex-screenshot <output folder>   (see --help)

#include "tools/screenshot/LoadingShots.h"
#include "tools/screenshot/OverlayShots.h"
#include "tools/screenshot/ShellShots.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTextStream>

namespace {

constexpr int UsageError = 2;

int refuse(QTextStream &err, const QString &reason)
{
    err << "korvex-screenshot: " << reason << "\nUsage: korvex-screenshot <output folder>\n"
        << "Try 'korvex-screenshot --help'.\n";
    return UsageError;
}

TShotList AllShots()
{
    TShotList shots;
    for (TShotList form : {LoadingShots(), OverlayShots(), ShellShots()})
        std::move(form.begin(), form.end(), std::back_inserter(shots));
    return shots;
}

bool Take(const TShot &shot, const QDir &folder, QTextStream &err)
{
    const std::unique_ptr<QWidget> form = shot.Stage();
    form->show();
    QCoreApplication::processEvents();
    const QString path = folder.filePath(shot.FileName);
    if (!form->grab().save(path)) {
        err << "Cannot write " << QDir::toNativeSeparators(path) << '\n';
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // Pictures need no display; a platform chosen by the caller is still respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Renders the forms of Korvex and Korvex2013 in their typical states to PNG files in FOLDER "
                       "(made when missing), without a display. A folder whose name starts with a dash "
                       "follows --."));
    // Qt's own help option also offers --help-all, whose Qt options mean nothing here.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    parser.addOption(help);
    parser.addPositionalArgument(QStringLiteral("FOLDER"), QStringLiteral("The folder the pictures go into."));
    if (!parser.parse(QCoreApplication::arguments()))
        return refuse(err, parser.errorText());
    if (parser.isSet(help)) {
        out << parser.helpText();
        return 0;
    }
    const QStringList arguments = parser.positionalArguments();
    if (arguments.size() != 1)
        return refuse(err, QStringLiteral("expected one output folder, got %1").arg(arguments.size()));
    const QDir folder(arguments.first());
    if (!folder.mkpath(QStringLiteral("."))) {
        err << "Cannot create the folder " << QDir::toNativeSeparators(folder.path()) << '\n';
        return 1;
    }

    int failed = 0;
    for (const TShot &shot : AllShots()) {
        if (Take(shot, folder, err))
            out << QDir::toNativeSeparators(folder.filePath(shot.FileName)) << '\n';
        else
            ++failed;
    }
    return failed == 0 ? 0 : 1;
}
