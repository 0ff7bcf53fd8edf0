// korvex-screenshot: renders the program's forms in their typical states to PNG files, without
// a display, so that their look can be checked against the designed layout.
// Usage: korvex-screenshot <output folder>

#include "LoadingShots.h"
#include "OverlayShots.h"
#include "ShellShots.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>

namespace {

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

    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        err << "Usage: korvex-screenshot <output folder>\n";
        return 2;
    }
    const QDir folder(arguments.at(1));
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
