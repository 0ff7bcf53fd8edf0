// korvex-bench-network: what a serial server on the network costs a write. The simulated module
// answers at the pace of a 19200-baud line, behind a local pseudo-terminal (the floor), behind its
// own RFC 2217 listener on loopback and, where Debian's ser2net is installed, behind ser2net in
// front of the module's terminal, as a technician sets a line up. The programmer writes the same
// image to each (without the read-back) and the median times are set beside the local one.
// Goals: the simulator's listener within 1.1 times the local write; ser2net with `chardelay:
// false` and its default Nagle setting within 1.05 times. ser2net's defaults (chardelay on) are
// measured too, to say what the server itself adds; they have no goal, as Korvex cannot change them.
//
// Usage: korvex-bench-network [ROUNDS [BODY]]   (default 3 rounds of a 4,000-byte body)

#include "devicelink/ApplicationImage.h"
#include "devicelink/ComPortProgrammator.h"
#include "platform/files/FileIo.h"
#include "platform/serial/ComPortClaim.h"
#include "platform/serial/CommPortDriver.h"
#include "simulator/PtyModuleServer.h"
#include "simulator/SimulatedModule.h"
#include "simulator/SimulatedTraffic.h"
#include "storage/ApplicationImageWriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <optional>
#include <vector>

namespace {

constexpr int LineSpeed = 19200;
constexpr int LocalPort = 90;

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

quint16 FreeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A way of serving the module on the network, and how close to the local write it must come.
struct TServedLine {
    const char *Name;
    const char *Scheme;     // of the address Korvex is given
    const char *Accepter;   // ser2net's accepter, %1 the port; empty: the simulator's own listener
    const char *Options;    // ser2net's options for the connection
    double Goal;            // at most this times the local write; 0: measured only
};

const TServedLine ServedLines[] = {
    {"simulator's RFC 2217 listener", "rfc2217", "", "", 1.1},
    {"ser2net raw, chardelay: false", "tcp", "tcp,127.0.0.1,%1", "chardelay: false", 1.05},
    {"ser2net RFC 2217, chardelay: false", "rfc2217", "telnet(rfc2217),tcp,127.0.0.1,%1", "chardelay: false", 1.05},
    {"ser2net raw, its defaults", "tcp", "tcp,127.0.0.1,%1", "", 0},
    {"ser2net raw, nodelay, no chardelay", "tcp", "tcp(nodelay=true),127.0.0.1,%1", "chardelay: false", 0},
};

struct TServedModule {
    TSimulatedModule module;
    TPtyModuleServer server{module};
    int Port = 0;          // COMn
    quint16 TcpPort = 0;   // where it listens, or ser2net listens for it
    const TServedLine *Line = nullptr;
};

QString Ser2netConnection(const TServedModule &served)
{
    const QString accepter = QString::fromLatin1(served.Line->Accepter).arg(served.TcpPort);
    QString connection = QStringLiteral("connection: &com%1\n"
                                        "  accepter: %2\n"
                                        "  connector: serialdev,%3,19200n81,local\n")
                             .arg(QString::number(served.Port), accepter, served.server.DevicePath());
    if (*served.Line->Options)
        connection += QStringLiteral("  options:\n    %1\n").arg(QString::fromLatin1(served.Line->Options));
    return connection;
}

// ser2net opens a line's device only for a connection; one probe shows it listens, and the
// pause lets it give the device up again before the programmer comes.
bool WaitForListening(quint16 port)
{
    QTcpSocket probe;
    for (int attempt = 0; attempt < 500; ++attempt) {
        probe.connectToHost(QHostAddress::LocalHost, port);
        if (probe.waitForConnected(100)) {
            probe.abort();
            QThread::msleep(300);
            return true;
        }
        probe.abort();
        QThread::msleep(10);
    }
    return false;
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

    TSimulatedModule localModule;
    TPtyModuleServer local(localModule);
    local.LineSpeed = LineSpeed;
    TComPortClaim claim;
    if (!local.Start() || !claim.Claim(LocalPort, local.DevicePath())) {
        std::fprintf(stderr, "cannot start the local simulated module: %s\n", qPrintable(local.ErrorString()));
        return 1;
    }

    // COM91 on: one module each, behind the simulator's listener or behind ser2net.
    const QString ser2net = QStandardPaths::findExecutable("ser2net", {"/usr/sbin", "/usr/bin"});
    std::deque<TServedModule> served;
    QString ser2netConfiguration;
    for (const TServedLine &line : ServedLines) {
        const bool behindSer2net = *line.Accepter;
        if (behindSer2net && ser2net.isEmpty())
            continue;
        TServedModule &module = served.emplace_back();
        module.Port = LocalPort + int(served.size());
        module.Line = &line;
        module.server.LineSpeed = LineSpeed;
        module.TcpPort = FreeLoopbackPort();
        const QString address =
            QStringLiteral("%1://127.0.0.1:%2").arg(QString::fromLatin1(line.Scheme), QString::number(module.TcpPort));
        if (!behindSer2net)
            module.server.Listen = std::get<TNetworkAddress>(ParseNetworkAddress(address));
        if (!module.server.Start()) {
            std::fprintf(stderr, "cannot start the simulated module: %s\n", qPrintable(module.server.ErrorString()));
            return 1;
        }
        if (behindSer2net)
            ser2netConfiguration += Ser2netConnection(module);
        ReplaceFileContent(dir.filePath(QStringLiteral("korvex/ports/com%1").arg(module.Port)), address.toUtf8());
    }
    QProcess server;
    if (!ser2netConfiguration.isEmpty()) {
        ReplaceFileContent(dir.filePath("ser2net.yaml"), ser2netConfiguration.toUtf8());
        server.start(ser2net, {"-n", "-u", "-P", dir.filePath("ser2net.pid"), "-c", dir.filePath("ser2net.yaml")});
        for (const TServedModule &module : served) {
            if (*module.Line->Accepter && !WaitForListening(module.TcpPort)) {
                std::fprintf(stderr, "ser2net does not listen: %s\n", server.readAllStandardError().constData());
                return 1;
            }
        }
    }

    const std::optional<double> onTerminal = MedianWrite(LocalPort, imageFile, rounds);
    if (!onTerminal)
        return 1;
    std::printf("application write, %d-byte body, at %d baud, median of %d rounds\n", bodySize, LineSpeed, rounds);
    std::printf("%-38s %.3f s\n", "local pseudo-terminal:", *onTerminal);
    bool met = true;
    for (TServedModule &module : served) {
        const std::optional<double> seconds = MedianWrite(module.Port, imageFile, rounds);
        if (!seconds || module.module.Memory(0).Application != image.StoredBody)
            return 1;
        const double ratio = *seconds / *onTerminal;
        const QString goal = module.Line->Goal > 0 ? QStringLiteral("goal: at most %1").arg(module.Line->Goal) : QStringLiteral("no goal");
        std::printf("%-38s %.3f s  %.3f x local (%s)\n", qPrintable(QString::fromLatin1(module.Line->Name) + ':'), *seconds,
                    ratio, qPrintable(goal));
        met = met && (module.Line->Goal == 0 || ratio <= module.Line->Goal);
    }
    if (ser2net.isEmpty())
        std::printf("ser2net is not installed: its lines were left out (tools/install-deps.sh installs it)\n");
    server.terminate();
    server.waitForFinished(5000);
    return met ? 0 : 2;
}
