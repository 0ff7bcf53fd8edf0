// korvex-sim: a simulated bootloader line (modules 0 to 4) behind a pseudo-terminal. With
// --com N it is linked as comN in the per-user port directory, so Korvex and korvex-cli reach
// it as COMN; the name stays claimed while it runs. With --device PATH it serves a line someone
// else made (socat's second terminal, an emulator's, an adapter wired back) instead; with
// --listen ADDRESS it serves on the network, as a serial server would. It prints
// every frame it receives and runs until stopped (Ctrl+C). With --dump DIR it writes what its
// modules hold into DIR when it ends and whenever SIGUSR1 asks.

#include "platform/serial/ComPortClaim.h"
#include "platform/serial/ComPortNames.h"
#include "platform/network/NetworkAddress.h"
#include "platform/files/NumberText.h"
#include "platform/signals/TerminationSignals.h"
#include "platform/signals/UserSignal.h"
#include "simulator/ModuleDump.h"
#include "simulator/PtyModuleServer.h"
#include "simulator/SimulatedModule.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

namespace {

constexpr int UsageError = 2;
constexpr int LineLost = 1;
constexpr int DumpFailed = 1;
// Enough for every frame one read of the line can bring (4,096 bytes of 4-byte frames), so
// that each is printed, and little enough that a simulator serving for days stays small.
constexpr int FramesKept = 1024;

struct TSimOptions {
    std::optional<int> Com;
    QString Device;
    std::optional<TNetworkAddress> Listen;
    QString DumpFolder;
    int DataSegmentSize = TSimulatedModule::DefaultDataSegmentSize;
    bool ConnectSelectsModule = true;
    bool Quiet = false;
    int LineSpeed = 0;
    TFaultPlan Faults;
};

void Print(const QString &line, std::FILE *stream = stdout)
{
    std::fprintf(stream, "%s\n", qPrintable(line));
    std::fflush(stream);
}

[[noreturn]] void Fail(const QString &message)
{
    Print(QStringLiteral("korvex-sim: ") + message, stderr);
    std::exit(UsageError);
}

int NumberOption(const QCommandLineParser &parser, const QString &name, int minimum, int maximum)
{
    bool ok = false;
    const int value = parser.value(name).toInt(&ok);
    if (!ok || value < minimum || value > maximum)
        Fail(QStringLiteral("--%1 wants a number from %2 to %3").arg(name, QString::number(minimum), QString::number(maximum)));
    return value;
}

void AddOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "Simulated Korvex bootloader line (modules 0 to 4) behind a pseudo-terminal, on\n"
        "an existing line (--device) or on the network (--listen). It prints every frame\n"
        "it receives, numbered from 0, and runs until stopped (Ctrl+C).\n"
        "\n"
        "See korvex-sim(1) for every option, the fault options' frames, --dump's files\n"
        "and the exit statuses (man korvex-sim)."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({
        {QStringLiteral("com"), QStringLiteral("Link the terminal as comN in the port directory, so COMN reaches it (1-255)."), QStringLiteral("N")},
        {QStringLiteral("device"), QStringLiteral("Serve this existing terminal or serial device instead."), QStringLiteral("PATH")},
        {QStringLiteral("listen"), QStringLiteral("Serve on the network at tcp://HOST:PORT or rfc2217://HOST:PORT instead."), QStringLiteral("ADDRESS")},
        {QStringLiteral("data-size"), QStringLiteral("Data segment size of every module (default 512)."), QStringLiteral("BYTES")},
        {QStringLiteral("select-frames-only"), QStringLiteral("Connect frames do not choose the module, only Select frames (earlier edition's bootloaders).")},
        {QStringLiteral("silent-from"), QStringLiteral("Answer nothing from frame K on."), QStringLiteral("K")},
        {QStringLiteral("corrupt-reply"), QStringLiteral("Invert the first byte of the reply to frame K."), QStringLiteral("K")},
        {QStringLiteral("short-reply"), QStringLiteral("Leave the last byte off the reply to frame K."), QStringLiteral("K")},
        {QStringLiteral("gone-from"), QStringLiteral("Cut the line when frame K arrives, as an adapter pulled out."), QStringLiteral("K")},
        {QStringLiteral("junk-after"), QStringLiteral("Send junk bytes after the reply to frame K."), QStringLiteral("K")},
        {QStringLiteral("trickle"), QStringLiteral("Pause MS milliseconds between the bytes sent."), QStringLiteral("MS")},
        {QStringLiteral("forget-writes"), QStringLiteral("Answer FlashWrite frames from frame K on, but store nothing."), QStringLiteral("K")},
        {QStringLiteral("pace"), QStringLiteral("Reply at the pace of a line of BAUD bits per second (e.g. 19200)."), QStringLiteral("BAUD")},
        {QStringLiteral("dump"), QStringLiteral("Write what each module holds into DIR on exit and on SIGUSR1."), QStringLiteral("DIR")},
        {QStringLiteral("quiet"), QStringLiteral("Do not print the frames received.")},
    });
}

void TakeFaultOptions(const QCommandLineParser &parser, TFaultPlan &faults)
{
    const auto frameOption = [&](const QString &name, int &target) {
        if (parser.isSet(name))
            target = NumberOption(parser, name, 0, std::numeric_limits<int>::max());
    };
    frameOption(QStringLiteral("silent-from"), faults.SilentFrom);
    frameOption(QStringLiteral("corrupt-reply"), faults.CorruptReplyTo);
    frameOption(QStringLiteral("short-reply"), faults.ShortReplyTo);
    frameOption(QStringLiteral("gone-from"), faults.GoneFrom);
    frameOption(QStringLiteral("junk-after"), faults.JunkAfterReplyTo);
    frameOption(QStringLiteral("forget-writes"), faults.ForgetWritesFrom);
    if (parser.isSet(QStringLiteral("trickle")))
        faults.TrickleGap = std::chrono::milliseconds(NumberOption(parser, QStringLiteral("trickle"), 0, 60000));
}

// A dump that could not be written at the end would be found out only then, after the work.
QString TakeDumpFolder(const QCommandLineParser &parser)
{
    if (!parser.isSet(QStringLiteral("dump")))
        return {};
    const QString folder = parser.value(QStringLiteral("dump"));
    if (folder.isEmpty())
        Fail(QStringLiteral("--dump wants a folder, e.g. --dump held"));
    if (const QString problem = ModuleDumpProblem(folder); !problem.isEmpty())
        Fail(QStringLiteral("--dump: ") + problem);
    return folder;
}

TSimOptions ParseOptions(const QCoreApplication &app)
{
    QCommandLineParser parser;
    AddOptions(parser);
    parser.process(app);
    if (!parser.positionalArguments().isEmpty())
        Fail(QStringLiteral("unexpected argument %1 (see --help)").arg(parser.positionalArguments().first()));

    TSimOptions options;
    if (parser.isSet(QStringLiteral("com")))
        options.Com = NumberOption(parser, QStringLiteral("com"), 1, 255);
    options.Device = parser.value(QStringLiteral("device"));
    if (parser.isSet(QStringLiteral("device")) && options.Device.isEmpty())
        Fail(QStringLiteral("--device wants the path of a terminal, e.g. --device /dev/pts/5"));
    // The host does not open the device the simulator serves but the other end of that line,
    // which only the user knows: a link made here would lead Korvex to the simulator's own end.
    if (options.Com && !options.Device.isEmpty())
        Fail(QStringLiteral("--com and --device do not go together: with --device, Korvex reaches the module "
                            "through the other end of your line, so link that end by hand "
                            "(ln -s /path/of/the/other/end %1/com%2)")
                 .arg(ComPortDirectory(), QString::number(*options.Com)));
    if (parser.isSet(QStringLiteral("listen"))) {
        const std::variant<TNetworkAddress, QString> address = ParseNetworkAddress(parser.value(QStringLiteral("listen")));
        if (const QString *problem = std::get_if<QString>(&address))
            Fail(QStringLiteral("--listen: ") + *problem);
        if (options.Com || !options.Device.isEmpty())
            Fail(QStringLiteral("--listen serves the module on the network; leave out --com and --device"));
        options.Listen = std::get<TNetworkAddress>(address);
    }
    if (parser.isSet(QStringLiteral("data-size")))
        options.DataSegmentSize = NumberOption(parser, QStringLiteral("data-size"), 0, 0xFFFF);
    options.ConnectSelectsModule = !parser.isSet(QStringLiteral("select-frames-only"));
    options.Quiet = parser.isSet(QStringLiteral("quiet"));
    TakeFaultOptions(parser, options.Faults);
    if (parser.isSet(QStringLiteral("pace")))
        options.LineSpeed = NumberOption(parser, QStringLiteral("pace"), 300, 4000000);
    options.DumpFolder = TakeDumpFolder(parser);
    return options;
}

QString DescribeFrame(const TReceivedFrame &frame)
{
    QString verdict;
    if (!frame.LengthValid)
        verdict = QStringLiteral("bad LEN, no reply");
    else if (!frame.CrcValid)
        verdict = QStringLiteral("bad CRC, no reply");
    else
        verdict = frame.Answered ? QStringLiteral("answered") : QStringLiteral("no reply");
    const QChar letter = frame.Code >= 0x20 && frame.Code < 0x7F ? QChar(frame.Code) : QChar('?');
    const QByteArray shown = frame.LengthValid ? frame.Data : frame.Raw;
    const QString bytes = shown.isEmpty() ? QStringLiteral("no data")
                                          : QStringLiteral("%1 byte(s) %2").arg(QString::number(shown.size()),
                                                                               QString::fromLatin1(shown.toHex(' ')));
    return QStringLiteral("#%1 %2 (%3) module %4, %5 -> %6")
        .arg(QString::number(frame.Number), letter, HexDigits(frame.Code, 2).toLower(),
             QString::number(frame.ModuleIndex), bytes, verdict);
}

// Where the simulator serves, as its first line says it.
QString ServedLine(const QString &device)
{
    const QString canonical = QFileInfo(device).canonicalFilePath();
    return canonical.isEmpty() || canonical == device ? device : QStringLiteral("%1 (%2)").arg(device, canonical);
}

// Writes what the modules hold and says where; false when a file could not be written.
bool Dump(const TSimulatedModule &module, const QString &folder)
{
    if (const QString problem = WriteModuleDump(module, folder); !problem.isEmpty()) {
        Print(QStringLiteral("korvex-sim: what the modules hold was not written: ") + problem, stderr);
        return false;
    }
    Print(QStringLiteral("korvex-sim: what the modules hold is in %1").arg(folder));
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("korvex-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KORVEX_VERSION));
    const TSimOptions options = ParseOptions(app);
    // From here on a stop ends the event loop, which cleans up; a stop before that loop runs
    // waits in the signal pipe until it does.
    QuitOnTerminationSignals();

    TSimulatedModule module(options.DataSegmentSize);
    module.SetConnectSelectsModule(options.ConnectSelectsModule);
    module.SetFaults(options.Faults);
    module.KeepRecentFrames(FramesKept);
    TPtyModuleServer server(module);
    server.LineSpeed = options.LineSpeed;
    server.ServedDevice = options.Device;
    server.Listen = options.Listen;
    if (!options.Quiet)
        server.OnFrame = [](const TReceivedFrame &frame) { Print(DescribeFrame(frame)); };
    bool lineLost = false;
    server.OnLineLost = [&lineLost] {
        lineLost = true;
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    };
    if (!options.DumpFolder.isEmpty())
        OnUserSignal([&module, &options] { Dump(module, options.DumpFolder); });
    if (!server.Start())
        Fail(options.Device.isEmpty() && !options.Listen ? QStringLiteral("no pseudo-terminal: ") + server.ErrorString()
                                                         : server.ErrorString());

    const QString device = server.DevicePath();
    Print(QStringLiteral("korvex-sim: simulated bootloader on %1 (data segment %2 bytes)")
              .arg(ServedLine(device), QString::number(options.DataSegmentSize)));
    TComPortClaim claim;
    if (options.Com) {
        if (!claim.Claim(*options.Com, device)) {
            server.Stop();
            Fail(claim.ErrorString());
        }
        Print(QStringLiteral("korvex-sim: linked as %1, so COM%2 reaches it").arg(claim.LinkPath(), QString::number(*options.Com)));
    }
    if (!options.DumpFolder.isEmpty())
        Print(QStringLiteral("korvex-sim: kill -USR1 %1 writes what the modules hold into %2, as does the end")
                  .arg(QString::number(QCoreApplication::applicationPid()), options.DumpFolder));
    Print(QStringLiteral("korvex-sim: stop with Ctrl+C"));
    app.exec();
    claim.Release();
    server.Stop();
    const bool dumped = options.DumpFolder.isEmpty() || Dump(module, options.DumpFolder);
    if (lineLost) {
        Print(QStringLiteral("korvex-sim: the line %1 went away (the program that made it ended, or the adapter "
                             "was unplugged); stopped")
                  .arg(device),
              stderr);
        return LineLost;
    }
    return dumped ? 0 : DumpFailed;
}
