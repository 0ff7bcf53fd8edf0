// korvex-bench-startup: how long Korvex takes from the start of its process until its window
// is painted, and how much memory it holds by then. Goal: within 300 ms and under 60 MB.
//
// Without arguments it starts itself several times with --child, in an empty current folder
// (no Config.xml), and times each child from its start to the line the child writes when the
// main window has been painted. A child runs the program's own start-up (application object,
// model, main window with its three panels, overlays), reports and ends like a closed window.

#include "editions/Korvex/KorvexEdition.h"
#include "shell/Application.h"
#include "shell/Main.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr int Runs = 7;
constexpr double GoalMs = 300;
constexpr double GoalMiB = 60;

// The most memory the process has held so far, in KiB on Linux.
long peakMemoryKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Reports once, after the first paint of the window has been handled, then closes it.
class TFirstPaint : public QObject {
public:
    explicit TFirstPaint(QWidget *window) : Window(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == Window && event->type() == QEvent::Paint && !Reported) {
            Reported = true;
            QTimer::singleShot(0, Window, [this] {
                QTextStream(stdout) << "shown " << peakMemoryKiB() << Qt::endl;
                Window->close();
            });
        }
        return false;
    }

private:
    QWidget *Window;
    bool Reported = false;
};

int RunChild(int argc, char *argv[])
{
    TKorvexApplication application(argc, argv, QStringLiteral("Korvex"));
    const TKorvexProgram program(KorvexEdition());
    TFirstPaint firstPaint(&program.MainWindow());
    program.MainWindow().show();
    return application.exec();
}

struct TRun {
    double Ms = 0;
    double MiB = 0;
};

bool RunOnce(const QString &program, const QString &folder, TRun &run, QTextStream &err)
{
    QProcess child;
    child.setWorkingDirectory(folder);
    QElapsedTimer clock;
    clock.start();
    child.start(program, {QStringLiteral("--child")});
    while (!child.canReadLine() && child.waitForReadyRead(30000)) {
    }
    run.Ms = clock.nsecsElapsed() / 1e6;
    const QByteArray line = child.readLine().trimmed();
    child.waitForFinished(30000);
    if (!line.startsWith("shown ")) {
        err << "The program did not report its window: " << child.readAllStandardError() << '\n';
        return false;
    }
    run.MiB = line.mid(6).toLong() / 1024.0;
    return true;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 2 && qstrcmp(argv[1], "--child") == 0)
        return RunChild(argc, argv);

    // The window needs no display to be measured; a platform chosen by the caller is respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QTemporaryDir folder;   // no Config.xml: the first start of a fresh installation

    std::vector<double> times, memory;
    out << "Korvex start-up, " << Runs << " runs (platform " << qgetenv("QT_QPA_PLATFORM") << ")\n";
    for (int i = 0; i < Runs; ++i) {
        TRun run;
        if (!RunOnce(QCoreApplication::applicationFilePath(), folder.path(), run, err))
            return 1;
        out << QStringLiteral("  run %1: window shown after %2 ms, %3 MiB resident\n")
                   .arg(i + 1)
                   .arg(run.Ms, 0, 'f', 1)
                   .arg(run.MiB, 0, 'f', 1);
        times.push_back(run.Ms);
        memory.push_back(run.MiB);
    }
    const double medianMs = Median(times);
    const double worstMiB = *std::max_element(memory.begin(), memory.end());
    out << QStringLiteral("median %1 ms (fastest %2, slowest %3; goal < %4 ms), resident at most %5 MiB (goal < %6 MB)\n")
               .arg(medianMs, 0, 'f', 1)
               .arg(*std::min_element(times.begin(), times.end()), 0, 'f', 1)
               .arg(*std::max_element(times.begin(), times.end()), 0, 'f', 1)
               .arg(GoalMs)
               .arg(worstMiB, 0, 'f', 1)
               .arg(GoalMiB);
    return 0;
}
