// korvex-bench-write: what the host adds to a whole write, and what reading it back adds. It
// writes an image with a 65,535-byte body (the largest an image holds) through the programmer to
// the simulated module over a real pseudo-terminal, whose replies come at once, and sets the
// time against the wire time of the same frames at 19200 baud. Then it writes the same image,
// and data segments of 512 and 65,535 bytes, with and without the read-back that follows every
// write, and shows what the read-back costs on the host and on the wire.
//
// Usage: korvex-bench-write [ROUNDS]   (default 3; the median round is reported)

#include "devicelink/ComPortProgrammator.h"
#include "platform/serial/ComPortClaim.h"
#include "platform/serial/CommPortDriver.h"
#include "platform/files/FileIo.h"
#include "tools/bench-common/ApplicationWireTime.h"
#include "devicelink/ApplicationImage.h"
#include "storage/ApplicationImageWriter.h"
#include "storage/ImageBodyLimit.h"
#include "simulator/PtyModuleServer.h"
#include "simulator/SimulatedModule.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

namespace {

constexpr int BodySize = int(MaxImageBodySize);
constexpr int DescriptorReply = 8;

QByteArray Pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 31 + 7);
    return bytes;
}

// The median time of `rounds` runs of `write`; empty when one of them fails.
std::optional<double> MedianSeconds(int rounds, const std::function<bool()> &write)
{
    std::vector<double> seconds;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        if (!write())
            return std::nullopt;
        seconds.push_back(double(clock.nsecsElapsed()) / 1e9);
    }
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2];
}

// One kind of write, timed without and with the read-back.
struct TReadBackCost {
    const char *Name;
    double WriteWire;      // the write's own frames at 19200 baud
    double ReadBackWire;   // the read-back's exchange
    std::function<void()> Prepare;   // makes the module ready for it
    std::function<bool()> Write;
};

using namespace ApplicationWireTime;

// The whole write of the largest image without its read-back, against its wire time; false,
// having said why, when it failed.
bool timeApplicationWrite(TComPortProgrammator &programmator, const TSimulatedModule &module,
                          const TApplicationImage &image, const std::function<bool()> &writeImage, int rounds)
{
    programmator.VerifyWrites = false;
    const std::optional<double> host = MedianSeconds(rounds, writeImage);
    if (!host || module.Memory(0).Application != image.StoredBody) {
        std::fprintf(stderr, "the write failed, or the module did not receive the body intact\n");
        return false;
    }
    const double wire = WireSeconds(BodySize);
    const int exchanges = Exchanges(BodySize);
    std::printf("application write, %d-byte body, %d exchanges, median of %d rounds, pseudo-terminal\n",
                BodySize, exchanges, rounds);
    std::printf("host time (load, decode, check, all exchanges): %.3f s, %.1f us per exchange\n",
                *host, *host * 1e6 / exchanges);
    std::printf("wire time at 19200 baud: %.1f s; host adds %.2f%% to it\n\n", wire, 100.0 * *host / wire);
    return true;
}

// Each kind of write timed without and with its read-back; false, having said why, when one failed.
bool timeReadBacks(TComPortProgrammator &programmator, const QList<TReadBackCost> &costs, int rounds)
{
    std::printf("what the read-back after a write adds (median of %d rounds each)\n", rounds);
    std::printf("%-30s %12s %12s %12s %14s %12s\n", "write", "host without", "host with", "host adds",
                "wire of write", "wire adds");
    for (const TReadBackCost &cost : costs) {
        cost.Prepare();
        programmator.VerifyWrites = false;
        const std::optional<double> without = MedianSeconds(rounds, cost.Write);
        programmator.VerifyWrites = true;
        const std::optional<double> with = MedianSeconds(rounds, cost.Write);
        if (!without || !with) {
            std::fflush(stdout);
            std::fprintf(stderr, "%s failed: %s\n", cost.Name, qPrintable(programmator.LastFailure.Text));
            return false;
        }
        std::printf("%-30s %10.3f s %10.3f s %9.1f ms %12.2f s %9.3f s (%.2f%%)\n", cost.Name, *without, *with,
                    (*with - *without) * 1e3, cost.WriteWire, cost.ReadBackWire,
                    100.0 * cost.ReadBackWire / cost.WriteWire);
    }
    return true;
}

} // namespace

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
    const TApplicationImage image = BuildApplicationImage(Pattern(BodySize), 0x0200);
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
    const auto writeImage = [&] { return programmator.WriteApplication(imageFile); };
    if (!timeApplicationWrite(programmator, module, image, writeImage, rounds))
        return 1;

    // A data write is P (the segment's size), F, then the file in frames of 50; its read-back
    // asks for the whole segment, which the module sends whatever the file's length.
    const auto dataFile = [&](int size) {
        const QString file = dir.filePath(QStringLiteral("data-%1.bin").arg(size));
        ReplaceFileContent(file, Pattern(size));
        return file;
    };
    const auto segmentOf = [&module](int size) { return [&module, size] { module.SetDataSegment(0, QByteArray(size, '\0')); }; };
    const auto dataWrite = [&programmator](const QString &file) { return [&programmator, file] { return programmator.WriteData(file); }; };
    const QList<TReadBackCost> costs{
        {"application, 65,535-byte body", WireSeconds(BodySize), ReadBackSeconds(DescriptorReply), [] {}, writeImage},
        {"data segment of 512 bytes", DataWireSeconds(512), ReadBackSeconds(512), segmentOf(512),
         dataWrite(dataFile(512))},
        {"data segment of 65,535 bytes", DataWireSeconds(65535), ReadBackSeconds(65535), segmentOf(65535),
         dataWrite(dataFile(65535))},
    };
    return timeReadBacks(programmator, costs, rounds) ? 0 : 1;
}
