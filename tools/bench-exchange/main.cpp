// korvex-bench-exchange: how fast the host side of the protocol is. It runs bootloader
// exchanges against the simulated module over a real pseudo-terminal (the serial layer exactly
// as with hardware, minus the wire) and in-process (the protocol code alone), and sets the time
// per exchange against the time the same bytes need on a 19200-baud line.
//
// Usage: korvex-bench-exchange [EXCHANGES]   (per round, 5 rounds; default 2000)

#include "devicelink/CPPCommands.h"
#include "platform/serial/CommPortDriver.h"
#include "simulator/PtyModuleServer.h"
#include "simulator/SimulatedModule.h"
#include "simulator/SimulatedPortDriver.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

constexpr double BitsPerByte = 10;   // start bit, 8 data bits, stop bit
constexpr double BaudRate = 19200;

double WireMicroseconds(int bytes)
{
    return bytes * BitsPerByte / BaudRate * 1e6;
}

struct TRun {
    const char *Line;
    const char *Exchange;
    int FrameBytes;
    int ReplyBytes;
    double MicrosecondsEach;
};

// Times `count` executions of `command` in each of several rounds and keeps the median
// round, so one burst of other work on the machine does not decide the figure.
bool Time(TCPPCommand &command, int count, double &microsecondsEach)
{
    constexpr int Rounds = 5;
    for (int i = 0; i < 100; ++i)   // warm-up: page faults, first allocations
        command.Execute();
    std::array<double, Rounds> rounds{};
    for (double &round : rounds) {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < count; ++i) {
            if (!command.Execute())
                return false;
        }
        round = double(clock.nsecsElapsed()) / 1000.0 / count;
    }
    std::sort(rounds.begin(), rounds.end());
    microsecondsEach = rounds[Rounds / 2];
    return true;
}

bool Measure(const char *line, TCommPortDriver &port, TSimulatedModule &module, int count,
             std::vector<TRun> &runs)
{
    TCPPCommandFlashWrite write(&port);
    write.Count = TCPPCommand::MaxDataLength;
    for (int i = 0; i < write.Count; ++i)
        write.SetByte(i, quint8(i));
    TCPPCommandDisconnect disconnect(&port);
    TCPPCommandFlashInit init(&port);
    init.SetMode(TCPPCommandFlashInit::ModeApplication);
    if (!init.Execute())
        return false;

    TRun big{line, "FlashWrite, 50 data bytes", 54, 4, 0};
    TRun small{line, "Disconnect, no data", 4, 4, 0};
    const bool ok = Time(write, count, big.MicrosecondsEach) && Time(disconnect, count, small.MicrosecondsEach);
    module.ClearFrames();
    runs.push_back(big);
    runs.push_back(small);
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 2000;
    std::vector<TRun> runs;

    TSimulatedModule module;
    TPtyModuleServer server(module);
    TCommPortDriver port;
    if (!server.Start()) {
        std::fprintf(stderr, "no pseudo-terminal: %s\n", qPrintable(server.ErrorString()));
        return 1;
    }
    port.SetPortName(server.DevicePath());
    if (!port.Connect()) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(server.DevicePath()), qPrintable(port.ErrorString()));
        return 1;
    }
    TSimulatedPortDriver inProcess(module);
    inProcess.Connect();
    if (!Measure("pseudo-terminal", port, module, count, runs) || !Measure("in-process", inProcess, module, count, runs)) {
        std::fprintf(stderr, "an exchange failed\n");
        return 1;
    }

    std::printf("%d exchanges per round, median of 5 rounds, against the simulated module\n\n", count);
    std::printf("%-16s %-27s %12s %14s %12s %11s\n", "line", "exchange", "us/exchange", "exchanges/s",
                "wire at 19200", "host share");
    for (const TRun &run : runs) {
        const double wire = WireMicroseconds(run.FrameBytes + run.ReplyBytes);
        std::printf("%-16s %-27s %12.1f %14.0f %10.1f ms %10.3f%%\n", run.Line, run.Exchange, run.MicrosecondsEach,
                    1e6 / run.MicrosecondsEach, wire / 1000.0, 100.0 * run.MicrosecondsEach / wire);
    }
    return 0;
}
