// korvex-bench-network: what a serial server on the network costs a write. The simulated module
// answers at the pace of a 19200-baud line, once behind a local pseudo-terminal and once behind
// its RFC 2217 listener on loopback; the programmer writes the same image to each (without the
// read-back) and the median times are set side by side. Goal: the network write takes at most
// 1.1 times the local one.
//
// Usage: korvex-bench-network [ROUNDS [BODY]]   (default 3 rounds of a 4,000-byte body)

#include "devicelink/ApplicationImage.h"
#include "devicelink/ComPortProgrammator.h"
#include "platform/serial/ComPortClaim.h"
#include "platform/serial/CommPortDriver.h"
#include "platform/files/FileIo.h"
#include "simulator/PtyModuleServer.h"
#include "simulator/SimulatedModule.h"
#include "simulator/SimulatedTraffic.h"
#include "storage/ApplicationImageWriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int LineSpeed = 19200;

// The median seconds of `rounds` writes of `imageFile` through COM`port`; empty on a failure.
std::optional<double> MedianWrite(int port, const QString &imageFile, int rounds)
{
    TComPortProgrammator programmator;
    programmator.VerifyWrites = false;
    if (!programmator.OpenPort(port) || !programmator.Connect(port)) {
        std::fprintf(stderr, "COM%d: %s\n", port, qPrintable(programmator.LastFailure.Text));
        return std::nullopt;
    }
    std::vector<double> seconds;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        if (!programmator.WriteApplication(imageFile)) {
            std::fprintf(stderr, "COM%d: %s\n", port, qPrintable(programmator.LastFailure.Text));
            return std::nullopt;
        }
        seconds.push_back(double(clock.nsecsElapsed()) / 1e9);
    }
    programmator.Disconnect();
    programmator.ClosePort();
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2];
}

QString FreeLoopbackAddress()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return QStringLiteral("rfc2217://127.0.0.1:%1").arg(probe.serverPort());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 3;
    const int bodySize = argc > 2 ? qBound(1, QByteArray(argv[2]).toInt(), 65535) : 4000;

    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
    const TApplicationImage image = BuildApplicationImage(SampleBody(bodySize), 0x0200);
    const QString imageFile = dir.filePath("app.xml");
    ReplaceFileContent(imageFile, ApplicationImageXml(image.Header, image.StoredBody));

    // COM90: the local terminal; COM91: a comN file naming the listener.
    TSimulatedModule localModule, networkModule;
    TPtyModuleServer local(localModule), network(networkModule);
    local.LineSpeed = network.LineSpeed = LineSpeed;
    const QString address = FreeLoopbackAddress();
    network.Listen = std::get<TNetworkAddress>(ParseNetworkAddress(address));
    TComPortClaim claim;
    if (!local.Start() || !network.Start() || !claim.Claim(90, local.DevicePath())) {
        std::fprintf(stderr, "cannot start the simulated modules: %s%s\n", qPrintable(local.ErrorString()),
                     qPrintable(network.ErrorString()));
        return 1;
    }
    ReplaceFileContent(dir.filePath("korvex/ports/com91"), address.toUtf8());

    const std::optional<double> onTerminal = MedianWrite(90, imageFile, rounds);
    const std::optional<double> onNetwork = MedianWrite(91, imageFile, rounds);
    if (!onTerminal || !onNetwork || networkModule.Memory(0).Application != image.StoredBody)
        return 1;
    std::printf("application write, %d-byte body, at %d baud, median of %d rounds\n", bodySize, LineSpeed, rounds);
    std::printf("local pseudo-terminal:     %.3f s\n", *onTerminal);
    std::printf("RFC 2217 on loopback:      %.3f s\n", *onNetwork);
    std::printf("network / local:           %.3f (goal: at most 1.1)\n", *onNetwork / *onTerminal);
    return *onNetwork <= 1.1 * *onTerminal ? 0 : 2;
}
