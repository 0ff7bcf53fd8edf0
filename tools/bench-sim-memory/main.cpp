// korvex-bench-sim-memory: whether korvex-sim keeps flat memory however long it serves. It
// starts the real korvex-sim (printing each frame, then with --quiet), writes the largest
// application image (a 65,535-byte body, 1,314 frames) through the programmer to it again and
// again, and reads the simulator's resident memory after each write. Goal: no growth from
// write to write once the first few writes are done.
//
// Usage: korvex-bench-sim-memory [WRITES [SIMULATOR]]   (default 40 writes, the korvex-sim built
// beside it; name another build's korvex-sim to compare)

#include "devicelink/ComPortProgrammator.h"
#include "platform/files/FileIo.h"
#include "devicelink/ApplicationImage.h"
#include "storage/ApplicationImageWriter.h"
#include "storage/ImageBodyLimit.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

constexpr int BodySize = int(MaxImageBodySize);
constexpr int Port = 91;
// The first writes fill what the process keeps anyway (the kept frames, allocator pools); the
// growth is measured from here on.
constexpr int SettlingWrites = 5;

// The process's resident memory in KiB, from /proc; 0 when it cannot be read.
long residentKiB(qint64 process)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(process));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

struct TRun {
    QString Simulator;
    QString ImageFile;
    int Writes = 0;
};

bool startSimulator(QProcess &simulator, const QString &program, const QTemporaryDir &dir, const QStringList &arguments)
{
    simulator.setStandardOutputFile(dir.filePath("simulator.out"));
    simulator.start(program, arguments);
    if (!simulator.waitForStarted())
        return false;
    QFile said(dir.filePath("simulator.out"));
    for (int i = 0; i < 1000 && simulator.state() == QProcess::Running; ++i) {
        if (said.open(QIODevice::ReadOnly) && said.readAll().contains("stop with Ctrl+C"))
            return true;
        said.close();
        QThread::msleep(10);
    }
    return false;
}

// Writes the image `writes` times and prints the simulator's resident memory as it goes.
bool measure(const QString &label, const QStringList &arguments, const TRun &run, const QTemporaryDir &dir)
{
    QProcess simulator;
    if (!startSimulator(simulator, run.Simulator, dir, arguments)) {
        std::fprintf(stderr, "korvex-sim did not start: %s\n", simulator.readAllStandardError().constData());
        return false;
    }
    TComPortProgrammator programmator;
    if (!programmator.OpenPort(Port) || !programmator.Connect(Port)) {
        std::fprintf(stderr, "cannot reach the simulator: %s\n", qPrintable(programmator.LastFailure.Text));
        return false;
    }
    long settled = 0, last = 0;
    for (int write = 1; write <= run.Writes; ++write) {
        if (!programmator.WriteApplication(run.ImageFile)) {
            std::fprintf(stderr, "write %d failed: %s\n", write, qPrintable(programmator.LastFailure.Text));
            return false;
        }
        last = residentKiB(simulator.processId());
        if (write == SettlingWrites)
            settled = last;
    }
    programmator.Disconnect();
    programmator.ClosePort();
    simulator.terminate();
    simulator.waitForFinished();
    const double perWrite = double(last - settled) / (run.Writes - SettlingWrites);
    std::printf("%-22s resident after write %d: %ld KiB, after write %d: %ld KiB; %+.1f KiB per write\n",
                qPrintable(label), SettlingWrites, settled, run.Writes, last, perWrite);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    TRun run;
    run.Writes = argc > 1 ? qMax(SettlingWrites + 1, QByteArray(argv[1]).toInt()) : 40;
    run.Simulator = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(KORVEX_SIM_PATH);
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
    QByteArray body(BodySize, Qt::Uninitialized);
    for (int i = 0; i < BodySize; ++i)
        body[i] = char(i * 31 + 7);
    const TApplicationImage image = BuildApplicationImage(body, 0x0200);
    run.ImageFile = dir.filePath("big.xml");
    ReplaceFileContent(run.ImageFile, ApplicationImageXml(image.Header, image.StoredBody));

    std::printf("%s serving %d application writes of a %d-byte body (1,314 frames each)\n", qPrintable(run.Simulator),
                run.Writes, BodySize);
    const QStringList com{QStringLiteral("--com"), QString::number(Port)};
    const bool measured = measure(QStringLiteral("printing every frame:"), com, run, dir)
                          && measure(QStringLiteral("--quiet:"), com + QStringList{QStringLiteral("--quiet")}, run, dir);
    return measured ? 0 : 1;
}
