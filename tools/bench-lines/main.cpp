// korvex-bench-lines: whether the lines of a production run truly run side by side, and what the
// host spends on them. korvex-cli writes and verifies an application image into the five
// modules of 1, 2 and 4 lines at once; every line is a simulated module behind a pseudo-terminal
// that answers at the pace of a 19200-baud line (request and reply), as a real one would. Each
// run's wall time is set against one line's alone, and the CPU time of korvex-cli and its line
// workers against the wire time. A run of one line without verification shows what the
// read-back costs.
//
// Usage: korvex-bench-lines [BODY_BYTES]   (default 1000)

#include "platform/serial/ComPortClaim.h"
#include "platform/files/FileIo.h"
#include "platform/process/ProcessUsage.h"
#include "tools/bench-common/ApplicationWireTime.h"
#include "devicelink/ApplicationImage.h"
#include "devicelink/CPPCommands.h"
#include "storage/ApplicationImageWriter.h"
#include "simulator/PtyModuleServer.h"
#include "simulator/SimulatedModule.h"
#include "simulator/SimulatedTraffic.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

using namespace ApplicationWireTime;

namespace {

constexpr int LineSpeed = 19200;
constexpr int ModulesPerLine = 5;
constexpr int FirstPort = 81;

struct TLine {
    TSimulatedModule Module;
    TPtyModuleServer Server{Module};
    TComPortClaim Claim;
};

struct TRunFigures {
    double WallSeconds = 0;
    double CpuSeconds = 0;
    bool Succeeded = false;
};

double childrenCpuSeconds() { return EndedChildrenUsage().ProcessorMs / 1e3; }

TRunFigures runLines(int lines, const QString &image, const QString &home, bool verify)
{
    QStringList ports;
    for (int i = 0; i < lines; ++i)
        ports << QString::number(FirstPort + i);
    QStringList arguments{"--port", ports.join(','), "--module", "all", "write-app", image};
    if (!verify)
        arguments << "--no-verify";
    QProcess cli;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", home);
    cli.setProcessEnvironment(environment);
    const double cpuBefore = childrenCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    cli.start(QStringLiteral(KORVEX_CLI_PATH), arguments);
    cli.waitForFinished(-1);
    TRunFigures figures;
    figures.WallSeconds = double(clock.nsecsElapsed()) / 1e9;
    figures.CpuSeconds = childrenCpuSeconds() - cpuBefore;
    figures.Succeeded = cli.exitStatus() == QProcess::NormalExit && cli.exitCode() == 0;
    if (!figures.Succeeded)
        std::fprintf(stderr, "%s", cli.readAllStandardOutput().constData());
    return figures;
}

// One target on the wire: Connect, the write, the descriptor read-back when verifying, Disconnect.
double targetWireSeconds(int bodySize, bool verify)
{
    const double bytes = ExchangeBytes(FrameData, TCPPCommandConnect::ReplyLength) + ExchangeBytes(0, ShortReply);
    return WireSeconds(bodySize) + bytes * SecondsPerByte + (verify ? ReadBackSeconds(DescriptorSize) : 0.0);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int bodySize = argc > 1 ? qBound(1, QByteArray(argv[1]).toInt(), 65535) : 1000;
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
    std::vector<std::unique_ptr<TLine>> lines;
    for (int i = 0; i < 4; ++i) {
        lines.push_back(std::make_unique<TLine>());
        TLine &line = *lines.back();
        line.Server.LineSpeed = LineSpeed;
        if (!line.Server.Start() || !line.Claim.Claim(FirstPort + i, line.Server.DevicePath())) {
            std::fprintf(stderr, "cannot set up simulated line COM%d\n", FirstPort + i);
            return 1;
        }
    }
    const TApplicationImage image = BuildApplicationImage(SampleBody(bodySize), 0x0200);
    const QString imageFile = dir.filePath("fw.xml");
    ReplaceFileContent(imageFile, ApplicationImageXml(image.Header, image.StoredBody));

    const double lineWire = ModulesPerLine * targetWireSeconds(bodySize, true);
    std::printf("write-app of a %d-byte body to %d modules per line, simulated lines paced at %d baud\n",
                bodySize, ModulesPerLine, LineSpeed);
    std::printf("wire time of one line: %.2f s (verification's descriptor reads: %.3f s of it)\n", lineWire,
                ModulesPerLine * ReadBackSeconds(8));
    std::printf("%-6s %10s %14s %10s %22s\n", "lines", "wall (s)", "vs one line", "CPU (s)", "CPU / wire per line");
    double oneLine = 0;
    for (int count : {1, 2, 4}) {
        const TRunFigures figures = runLines(count, imageFile, dir.path(), true);
        if (!figures.Succeeded) {
            std::fprintf(stderr, "the run of %d lines failed\n", count);
            return 1;
        }
        if (count == 1)
            oneLine = figures.WallSeconds;
        std::printf("%-6d %10.2f %13.2fx %10.3f %21.2f%%\n", count, figures.WallSeconds, figures.WallSeconds / oneLine,
                    figures.CpuSeconds, 100.0 * figures.CpuSeconds / (count * lineWire));
    }
    const TRunFigures unverified = runLines(1, imageFile, dir.path(), false);
    std::printf("one line without verification: %.2f s; verification adds %.2f s\n", unverified.WallSeconds,
                oneLine - unverified.WallSeconds);
    std::printf("a data-segment read-back of the default %d-byte segment would add %.3f s per module\n",
                TSimulatedModule::DefaultDataSegmentSize, ReadBackSeconds(TSimulatedModule::DefaultDataSegmentSize));
    for (const auto &line : lines)
        line->Claim.Release();
    return 0;
}
