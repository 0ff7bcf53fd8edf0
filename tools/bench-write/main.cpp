// korvex-bench-write: what the host adds to a whole application write. It writes an image with
// a 65,535-byte body (the largest an image holds) through the programmer to the simulated
// module over a real pseudo-terminal, whose replies come at once, and sets the time against the
// wire time of the same frames at 19200 baud.
//
// Usage: korvex-bench-write [ROUNDS]   (default 3; the median round is reported)

#include "devicelink/ComPortProgrammator.h"
#include "platform/ComPortClaim.h"
#include "platform/CommPortDriver.h"
#include "platform/FileIo.h"
#include "tools/bench-write/ApplicationWireTime.h"
#include "tools/korvex-mkimage/ApplicationImageWriter.h"
#include "tools/simulator/PtyModuleServer.h"
#include "tools/simulator/SimulatedModule.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int BodySize = 65535;

} // namespace

using namespace ApplicationWireTime;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 3;

    TSimulatedModule module;
    TPtyModuleServer server(module);
    if (!server.Start()) {
        std::fprintf(stderr, "no pseudo-terminal: %s\n", qPrintable(server.ErrorString()));
        return 1;
    }
    QTemporaryDir dir;
    QByteArray body(BodySize, Qt::Uninitialized);
    for (int i = 0; i < BodySize; ++i)
        body[i] = char(i * 31 + 7);
    const TApplicationImage image = BuildApplicationImage(body, 0x0200);
    const QString imageFile = dir.filePath("big.xml");
    ReplaceFileContent(imageFile, ApplicationImageXml(image.Header, image.StoredBody));

    // COM90 is linked to the simulator's pseudo-terminal in a private port directory.
    qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
    TComPortClaim claim;
    if (!claim.Claim(90, server.DevicePath())) {
        std::fprintf(stderr, "cannot link the simulated module: %s\n", qPrintable(claim.ErrorString()));
        return 1;
    }

    TComPortProgrammator programmator;
    if (!programmator.OpenPort(90) || !programmator.Connect(90)) {
        std::fprintf(stderr, "cannot reach the simulated module: %s\n",
                     qPrintable(programmator.PortDriver->ErrorString()));
        return 1;
    }
    std::vector<double> seconds;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        if (!programmator.WriteApplication(imageFile)) {
            std::fprintf(stderr, "the write failed\n");
            return 1;
        }
        seconds.push_back(double(clock.nsecsElapsed()) / 1e9);
    }
    if (module.Memory(0).Application != image.StoredBody) {
        std::fprintf(stderr, "the module did not receive the body intact\n");
        return 1;
    }
    std::sort(seconds.begin(), seconds.end());
    const double host = seconds[seconds.size() / 2];
    const double wire = WireSeconds(BodySize);
    const int exchanges = Exchanges(BodySize);
    std::printf("application write, %d-byte body, %d exchanges, median of %d rounds, pseudo-terminal\n",
                BodySize, exchanges, rounds);
    std::printf("host time (load, decode, check, all exchanges): %.3f s, %.1f us per exchange\n",
                host, host * 1e6 / exchanges);
    std::printf("wire time at 19200 baud: %.1f s; host adds %.2f%% to it\n", wire, 100.0 * host / wire);
    return 0;
}
