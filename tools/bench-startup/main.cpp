// korvex-bench-startup: how long Korvex takes from the start of its process until its window
// is painted, and how much memory it holds by then, set beside a bare Qt window holding the
// same kinds of controls (labels, buttons, a combo box, a line edit, a check box) measured in
// the same way in the same run. Goals: Korvex's time at most 1.3 times the bare window's, its
// memory at most 1.1 times (and, in absolute terms, within 300 ms and under 60 MB).
//
// Without arguments it starts itself with --child korvex and --child bare in turn, several
// times each, in an empty current folder (no Config.xml), and times each child from its start
// to the line the child writes when its window has been painted. A Korvex child runs the
// program's own start-up (application object, model, main window with its three panels,
// overlays), reports and ends like a closed window.

#include "editions/Korvex/KorvexEdition.h"
#include "platform/process/ProcessUsage.h"
#include "shell/Application.h"
#include "shell/Main.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

constexpr int Runs = 9;
constexpr double GoalTimeRatio = 1.3;
constexpr double GoalMemoryRatio = 1.1;
constexpr double GoalMs = 300;
constexpr double GoalMiB = 60;

// The most memory the process has held so far (in KiB), and the processor time it has used
// (in microseconds).
QString UsageSoFar()
{
    const TProcessUsage usage = OwnUsage();
    return QStringLiteral("%1 %2").arg(QString::number(usage.PeakResidentKiB), QString::number(qint64(usage.ProcessorMs * 1000)));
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
                QTextStream(stdout) << "shown " << UsageSoFar() << Qt::endl;
                Window->close();
            });
        }
        return false;
    }

private:
    QWidget *Window;
    bool Reported = false;
};

int RunKorvexChild(int argc, char *argv[])
{
    TKorvexApplication application(argc, argv, QStringLiteral("Korvex"));
    const TKorvexProgram program(KorvexEdition());
    TFirstPaint firstPaint(&program.MainWindow());
    program.MainWindow().show();
    return application.exec();
}

// The same kinds of controls as Korvex's Load panel shows, on a window of the same size.
int RunBareChild(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.setFixedSize(TdlgMain::ClientWidth, TdlgMain::ClientHeight);
    new QLabel(QStringLiteral("Load"), &window);
    auto *modules = new QComboBox(&window);
    modules->addItems({QStringLiteral("MAIN"), QStringLiteral("ID #1"), QStringLiteral("ID #2")});
    modules->move(96, 56);
    (new QCheckBox(QStringLiteral("Holded Port"), &window))->move(232, 24);
    (new QPushButton(QStringLiteral("Connect"), &window))->move(232, 56);
    (new QPushButton(QStringLiteral("Write"), &window))->move(462, 180);
    (new QLineEdit(&window))->setGeometry(96, 152, 433, 22);
    TFirstPaint firstPaint(&window);
    window.show();
    return application.exec();
}

struct TRun {
    double Ms = 0;
    double CpuMs = 0;
    double MiB = 0;
};

bool RunOnce(const QString &kind, const QString &folder, TRun &run, QTextStream &err)
{
    QProcess child;
    child.setWorkingDirectory(folder);
    QElapsedTimer clock;
    clock.start();
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), kind});
    while (!child.canReadLine() && child.waitForReadyRead(30000)) {
    }
    run.Ms = double(clock.nsecsElapsed()) / 1e6;
    const QByteArray line = child.readLine().trimmed();
    child.waitForFinished(30000);
    if (!line.startsWith("shown ")) {
        err << "The " << kind << " window was not reported: " << child.readAllStandardError() << '\n';
        return false;
    }
    const QList<QByteArray> figures = line.mid(6).split(' ');
    run.MiB = double(figures.value(0).toLong()) / 1024.0;
    run.CpuMs = double(figures.value(1).toLongLong()) / 1000.0;
    return true;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct TFigures {
    std::vector<double> Times;
    std::vector<double> CpuTimes;
    std::vector<double> Memory;

    void Add(const TRun &run)
    {
        Times.push_back(run.Ms);
        CpuTimes.push_back(run.CpuMs);
        Memory.push_back(run.MiB);
    }
    QString Summary() const
    {
        return QStringLiteral("median %1 ms (fastest %2, slowest %3), processor time median %4 ms, resident "
                              "median %5 MiB")
            .arg(QString::number(Median(Times), 'f', 1),
                 QString::number(*std::min_element(Times.begin(), Times.end()), 'f', 1),
                 QString::number(*std::max_element(Times.begin(), Times.end()), 'f', 1),
                 QString::number(Median(CpuTimes), 'f', 1), QString::number(Median(Memory), 'f', 1));
    }
};

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 3 && qstrcmp(argv[1], "--child") == 0)
        return qstrcmp(argv[2], "bare") == 0 ? RunBareChild(argc, argv) : RunKorvexChild(argc, argv);

    // The window needs no display to be measured; a platform chosen by the caller is respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QTemporaryDir folder;   // no Config.xml: the first start of a fresh installation

    TFigures korvex, bare;
    out << "Korvex start-up against a bare Qt window, " << Runs << " starts each, in turn (platform "
        << qgetenv("QT_QPA_PLATFORM") << ")\n";
    for (int i = 0; i < Runs; ++i) {
        TRun korvexRun, bareRun;
        if (!RunOnce(QStringLiteral("korvex"), folder.path(), korvexRun, err)
            || !RunOnce(QStringLiteral("bare"), folder.path(), bareRun, err))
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
