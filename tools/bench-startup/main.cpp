// korvex-bench-startup: how long Korvex takes from the start of its process until its window
// is painted, and how much memory it holds by then, set beside a bare Qt window holding the
// same kinds of controls (labels, buttons, a combo box, a line edit, a check box): the program
// korvex-bare-window, which links Qt Widgets and nothing else. Both are measured in the same
// way in the same run. Goals: Korvex's time at most 1.3 times the bare window's, its memory at
// most 1.1 times (and, in absolute terms, within 300 ms and under 60 MB).
//
// Without arguments it starts itself with --child (Korvex's own start-up: application object,
// model, main window with its three panels, overlays) and korvex-bare-window in turn, several
// times each, in an empty current folder (no Config.xml). Each child writes a line once its
// window has been painted and then waits; meanwhile this program reads the child's memory as it
// stands (its peak so far, and what each mapping holds), then lets it end. Where Korvex holds
// more than the bare window is printed mapping by mapping.

#include "editions/Korvex/KorvexEdition.h"
#include "platform/process/MemoryMappings.h"
#include "shell/Application.h"
#include "shell/Main.h"
#include "tools/bench-common/FirstPaint.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

constexpr int Runs = 9;
constexpr double GoalTimeRatio = 1.3;
constexpr double GoalMemoryRatio = 1.1;
constexpr double GoalMs = 300;
constexpr double GoalMiB = 60;
constexpr int MappingsShown = 16;

int RunKorvexChild(int argc, char *argv[])
{
    TKorvexApplication application(argc, argv, QStringLiteral("Korvex"));
    const TKorvexProgram program(KorvexEdition());
    TFirstPaint firstPaint(&program.MainWindow());
    program.MainWindow().show();
    return application.exec();
}

struct TRun {
    double Ms = 0;
    double CpuMs = 0;
    double MiB = 0;
    QList<TMapping> Mappings;
};

// Starts `program` and measures it at its first paint; false, with the reason on `err`, when
// it never reports one.
bool RunOnce(const QString &program, const QStringList &arguments, const QString &folder, TRun &run, QTextStream &err)
{
    QProcess child;
    child.setWorkingDirectory(folder);
    QElapsedTimer clock;
    clock.start();
    child.start(program, arguments);
    while (!child.canReadLine() && child.waitForReadyRead(30000)) {
    }
    run.Ms = double(clock.nsecsElapsed()) / 1e6;
    const QByteArray line = child.readLine().trimmed();
    if (line.startsWith("shown ")) {
        run.CpuMs = line.mid(6).toDouble() / 1000.0;
        run.MiB = double(PeakResidentKiB(child.processId())) / 1024.0;
        run.Mappings = MemoryMappings(child.processId());
        for (TMapping &mapping : run.Mappings)   // the two programs' own code, as one row
            if (mapping.Name == QFileInfo(program).canonicalFilePath())
                mapping.Name = QStringLiteral("(the program itself)");
    }
    child.write("\n");
    child.closeWriteChannel();
    child.waitForFinished(30000);
    if (!line.startsWith("shown ")) {
        err << QFileInfo(program).fileName() << "'s window was not reported: " << child.readAllStandardError() << '\n';
        return false;
    }
    return true;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A mapping's name as a reader knows it: a file by its name alone.
QString ShortName(const QString &name) { return name.startsWith(QLatin1Char('/')) ? QFileInfo(name).fileName() : name; }

struct TFigures {
    std::vector<double> Times;
    std::vector<double> CpuTimes;
    std::vector<double> Memory;
    QHash<QString, qint64> ResidentKiB;   // by mapping, over all runs

    void Add(const TRun &run)
    {
        Times.push_back(run.Ms);
        CpuTimes.push_back(run.CpuMs);
        Memory.push_back(run.MiB);
        for (const TMapping &mapping : run.Mappings)
            ResidentKiB[ShortName(mapping.Name)] += mapping.ResidentKiB;
    }
    double MeanKiB(const QString &name) const { return double(ResidentKiB.value(name)) / double(Times.size()); }
    QString Summary() const
    {
        return QStringLiteral("median %1 ms (fastest %2, slowest %3), processor time median %4 ms, peak resident "
                              "median %5 MiB")
            .arg(QString::number(Median(Times), 'f', 1),
                 QString::number(*std::min_element(Times.begin(), Times.end()), 'f', 1),
                 QString::number(*std::max_element(Times.begin(), Times.end()), 'f', 1),
                 QString::number(Median(CpuTimes), 'f', 1), QString::number(Median(Memory), 'f', 1));
    }
};

// The mappings where Korvex holds the most more than the bare window, mean resident KiB of a start.
void PrintWhereTheMemoryGoes(const TFigures &korvex, const TFigures &bare, QTextStream &out)
{
    QStringList names = korvex.ResidentKiB.keys();
    for (const QString &name : bare.ResidentKiB.keys())
        if (!korvex.ResidentKiB.contains(name))
            names << name;
    const auto more = [&](const QString &name) { return korvex.MeanKiB(name) - bare.MeanKiB(name); };
    std::sort(names.begin(), names.end(), [&](const QString &a, const QString &b) { return more(a) > more(b); });
    double total = 0;
    for (const QString &name : names)
        total += more(name);
    out << QStringLiteral("resident at the first paint, Korvex against the bare window, by mapping (KiB, mean "
                          "of a start; %1 KiB more in all):\n")
               .arg(QString::number(total, 'f', 0));
    for (const QString &name : names.mid(0, MappingsShown))
        out << QStringLiteral("  %1 %2 %3  %4\n")
                   .arg(QString::number(more(name), 'f', 0).rightJustified(7), QString::number(korvex.MeanKiB(name), 'f', 0).rightJustified(7),
                        QString::number(bare.MeanKiB(name), 'f', 0).rightJustified(7), name);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 2 && qstrcmp(argv[1], "--child") == 0)
        return RunKorvexChild(argc, argv);

    // The window needs no display to be measured; a platform chosen by the caller is respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QTemporaryDir folder;   // no Config.xml: the first start of a fresh installation
    const QString self = QCoreApplication::applicationFilePath();
    const QString bareWindow = QStringLiteral(KORVEX_BARE_WINDOW_PATH);
    const QStringList bareSize{QString::number(TdlgMain::ClientWidth), QString::number(TdlgMain::ClientHeight)};

    TFigures korvex, bare;
    out << "Korvex start-up against a bare Qt window, " << Runs << " starts each, in turn (platform "
        << qgetenv("QT_QPA_PLATFORM") << ")\n";
    for (int i = 0; i < Runs; ++i) {
        TRun korvexRun, bareRun;
        if (!RunOnce(self, {QStringLiteral("--child")}, folder.path(), korvexRun, err)
            || !RunOnce(bareWindow, bareSize, folder.path(), bareRun, err))
            return 1;
        out << QStringLiteral("  start %1: Korvex %2 ms (processor %3 ms), %4 MiB; bare window %5 ms (processor %6 "
                              "ms), %7 MiB\n")
                   .arg(QString::number(i + 1), QString::number(korvexRun.Ms, 'f', 1),
                        QString::number(korvexRun.CpuMs, 'f', 1), QString::number(korvexRun.MiB, 'f', 1),
                        QString::number(bareRun.Ms, 'f', 1), QString::number(bareRun.CpuMs, 'f', 1),
                        QString::number(bareRun.MiB, 'f', 1));
        korvex.Add(korvexRun);
        bare.Add(bareRun);
    }
    out << "Korvex:       " << korvex.Summary() << '\n';
    out << "bare window:  " << bare.Summary() << '\n';
    PrintWhereTheMemoryGoes(korvex, bare, out);
    out << QStringLiteral("ratio: time %1, processor time %2 (goal at most %3), memory %4 (goal at most %5); "
                          "Korvex goals < %6 ms, < %7 MB\n")
               .arg(QString::number(Median(korvex.Times) / Median(bare.Times), 'f', 2),
                    QString::number(Median(korvex.CpuTimes) / Median(bare.CpuTimes), 'f', 2),
                    QString::number(GoalTimeRatio, 'f', 1),
                    QString::number(Median(korvex.Memory) / Median(bare.Memory), 'f', 2),
                    QString::number(GoalMemoryRatio, 'f', 1), QString::number(GoalMs),
                    QString::number(GoalMiB));
    return 0;
}
