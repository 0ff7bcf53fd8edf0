// korvex-cli on lines on the network, end to end over loopback: the real program against the
// simulated module behind the simulator's listener (raw TCP and RFC 2217) and, where it is
// installed, behind Debian's ser2net in front of the module's terminal. Bodies full of 0xFF and
// 0xFF 0xFF pairs must arrive byte for byte; failures must say why, naming the address.

#include "devicelink/ApplicationImage.h"
#include "platform/files/FileIo.h"
#include "platform/network/NetworkAddress.h"
#include "platform/served/NetworkListener.h"
#include "simulator/PtyModuleServer.h"
#include "simulator/SimulatedModule.h"
#include "tests/support/HostileServer.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/ProgramRun.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUdpSocket>

namespace {

// A port nothing listens on right now, for a listener to take next.
quint16 freePort(const QHostAddress &host = QHostAddress::LocalHost)
{
    QTcpServer probe;
    return probe.listen(host, 0) ? probe.serverPort() : 0;
}

// Whether the process has the file open: one of its descriptors leads to it (Linux's /proc).
bool HoldsOpen(qint64 pid, const QString &fileName)
{
    const QString file = QFileInfo(fileName).canonicalFilePath();
    QDirIterator descriptors(QStringLiteral("/proc/%1/fd").arg(pid), QDir::System | QDir::NoDotAndDotDot);
    while (descriptors.hasNext())
        if (QFileInfo(descriptors.next()).symLinkTarget() == file)
            return true;
    return false;
}

// 0xFF alone and in pairs, with other bytes between, and the carriage returns and line feeds a
// Telnet end that is not in binary mode would change.
QByteArray escapeHeavy(int size)
{
    static const QByteArray pattern = QByteArray::fromHex("ffffff00ffff7eff0d0a0d00ff0d");
    QByteArray bytes;
    while (bytes.size() < size)
        bytes += pattern;
    return bytes.left(size);
}

// An image whose stored body, the bytes on the line, is `stored`: the plain body is lowered by
// the offset the header gives, so word 2 is chosen until the header gives the offset assumed.
TApplicationImage imageStoring(const QByteArray &stored)
{
    constexpr quint8 offset = 0x10;
    const QByteArray plain = PlainImageBody(stored, offset);
    for (quint32 word2 = 0; word2 <= 0xFFFF; ++word2) {
        const TApplicationImage image = BuildApplicationImage(plain, quint16(word2));
        if (ImageBodyOffset(ImageBytes(image.Header)) == offset)
            return image;
    }
    return {};
}

struct NetworkModule {
    TSimulatedModule module;
    TPtyModuleServer server{module};

    // Listens at `scheme`://`host`:<a free port>; the address to give korvex-cli.
    QString start(const QString &scheme, const QString &host = QStringLiteral("127.0.0.1"))
    {
        const QHostAddress numeric(host);
        const quint16 port = freePort(numeric.isNull() ? QHostAddress(QHostAddress::LocalHost) : numeric);
        const std::variant<TNetworkAddress, QString> address =
            ParseNetworkAddress(QStringLiteral("%1://%2:%3").arg(scheme, host.contains(':') ? '[' + host + ']' : host,
                                                                  QString::number(port)));
        server.Listen = std::get<TNetworkAddress>(address);
        return server.Start() ? server.DevicePath() : QString();
    }
};

} // namespace

class NetworkLinesTest : public QObject {
    Q_OBJECT

    QTemporaryDir FHome;

    QString file(const QString &name) const { return FHome.filePath(name); }
    QString ports() const { return FHome.filePath("korvex/ports"); }

    TProgramRun cli(const QStringList &arguments) const
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", FHome.path());
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(FHome.path());
        process.start(QStringLiteral(KORVEX_CLI_PATH), arguments);
        return FinishedRun(process);
    }

    // write-data, read-data and write-app on `line`, each byte for byte; the application last,
    // as its word 2 sets the data segment's size.
    void transfersByteForByte(const QString &line, TSimulatedModule &module)
    {
        const QByteArray data = escapeHeavy(TSimulatedModule::DefaultDataSegmentSize);
        ReplaceFileContent(file("ff.bin"), data);
        const TProgramRun written = cli({"--port", line, "write-data", file("ff.bin")});
        QVERIFY2(written.ExitCode == 0 && written.Out.contains("read back"), qPrintable(written.Err));
        QCOMPARE(module.Memory(0).DataSegment, data);

        QFile::remove(file("back.bin"));
        const TProgramRun read = cli({"--port", line, "read-data", file("back.bin")});
        QVERIFY2(read.ExitCode == 0, qPrintable(read.Err));
        QCOMPARE(ReadWholeFile(file("back.bin")), data);

        const TApplicationImage image = imageStoring(escapeHeavy(600));
        QVERIFY(!image.Header.isEmpty());
        WriteImageFile(file("ff.xml"), image);
        const TProgramRun app = cli({"--port", line, "write-app", file("ff.xml")});
        QVERIFY2(app.ExitCode == 0, qPrintable(app.Err));
        QCOMPARE(module.Memory(0).Application, image.StoredBody);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(FHome.isValid() && QDir().mkpath(ports())); }

    void behindTheSimulatorsListener_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("host");
        QTest::newRow("raw") << "tcp" << "127.0.0.1";
        QTest::newRow("RFC 2217") << "rfc2217" << "127.0.0.1";
        QTest::newRow("RFC 2217 on IPv6") << "rfc2217" << "::1";
        QTest::newRow("raw, by host name") << "tcp" << "localhost";
    }

    void behindTheSimulatorsListener()
    {
        QFETCH(QString, scheme);
        QFETCH(QString, host);
        NetworkModule network;
        const QString address = network.start(scheme, host);
        QVERIFY2(!address.isEmpty(), qPrintable(network.server.ErrorString()));
        transfersByteForByte(address, network.module);
    }

    // A comN file names the network line; the run names it as COMn.
    void aPortFileMakesANetworkLineACom()
    {
        NetworkModule network;
        const QString address = network.start("rfc2217");
        QVERIFY(!address.isEmpty());
        ReplaceFileContent(ports() + "/com77", (address + "\n").toUtf8());
        const TProgramRun info = cli({"--port", "77", "info"});
        QVERIFY2(info.ExitCode == 0 && info.Out.startsWith("COM77 module 0: the bootloader answered"), qPrintable(info.Out + info.Err));
        QFile::remove(ports() + "/com77");
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("portFile");   // com78's content, when set
        QTest::addColumn<QString>("said");          // %port: the free port
        const QString free = QString::number(freePort());
        QTest::newRow("nothing listening") << QStringList{"--port", "tcp://127.0.0.1:" + free, "info"} << QByteArray()
                                           << "Cannot open tcp://127.0.0.1:" + free + "\nopen: tcp://127.0.0.1:" + free
                                                  + " cannot be opened: nothing listens there";
        QTest::newRow("unknown host") << QStringList{"--port", "rfc2217://no-such-host.invalid:4001", "info"} << QByteArray()
                                      << "open: rfc2217://no-such-host.invalid:4001 cannot be opened: the host "
                                         "no-such-host.invalid is unknown";
        QTest::newRow("malformed address") << QStringList{"--port", "rfc2217://bench", "info"} << QByteArray()
                                           << "--port: rfc2217://bench is no network address: it needs a TCP port";
        QTest::newRow("malformed port file") << QStringList{"--port", "78", "info"} << QByteArray("rfc2217://bench:99999\n")
                                             << "open: COM78: the network line file " + ports() + "/com78 holds no usable address";
    }

    void refusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, portFile);
        QFETCH(QString, said);
        if (!portFile.isNull())
            ReplaceFileContent(ports() + "/com78", portFile);
        QElapsedTimer clock;
        clock.start();
        const TProgramRun run = cli(arguments);
        QCOMPARE(run.ExitCode, 2);
        QVERIFY2(run.Err.contains(said), qPrintable(run.Err));
        QVERIFY(clock.elapsed() < 10000);   // generous; the open itself gives up after 3 s at most
        QFile::remove(ports() + "/com78");
    }

    // A name service that never answers: the open says so within its own time, and the program
    // ends then, with the lookup still under way. The program runs in a mount namespace of its
    // own, whose /etc/resolv.conf names a socket here that takes every question and answers none.
    void aSilentNameServiceIsToldWithinTheOpen()
    {
        if (::geteuid() != 0 || QStandardPaths::findExecutable("unshare").isEmpty())
            QSKIP("needs root and unshare, to give the program a name service of its own");
        QUdpSocket silent;
        QVERIFY(silent.bind(QHostAddress("127.0.0.77"), 53));
        ReplaceFileContent(file("resolv.conf"), "nameserver 127.0.0.77\noptions timeout:30 attempts:1\n");
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", FHome.path());
        process.setProcessEnvironment(environment);
        process.start("unshare", {"-m", "sh", "-c", "mount --bind \"$0\" /etc/resolv.conf && exec \"$@\"",
                                  file("resolv.conf"), KORVEX_CLI_PATH, "--port", "rfc2217://bench.example:4001", "info"});
        QElapsedTimer clock;
        clock.start();
        const TProgramRun run = FinishedRun(process);
        QCOMPARE(run.ExitCode, 2);
        QVERIFY2(run.Err.contains("the name bench.example was not resolved in time"), qPrintable(run.Err));
        QVERIFY(clock.elapsed() < 10000);   // generous; the resolver alone would take 30 s
    }

    void aServerWithoutRfc2217IsTold()
    {
        THostileServer telnet({{.Words = QByteArray::fromHex("fffe2c")}});
        const QString address = "rfc2217://127.0.0.1:" + QString::number(telnet.Port);
        const TProgramRun run = cli({"--port", address, "info"});
        QCOMPARE(run.ExitCode, 2);
        QVERIFY2(run.Err.contains(address + " cannot be opened: the server refuses the COM-port option of RFC 2217")
                     && run.Err.contains("use tcp://127.0.0.1:"),
                 qPrintable(run.Err));
    }

    // What the host says, worked out by hand: WILL and DO BINARY, WILL COM-PORT-OPTION; once the
    // server has taken them, the line's settings (19200 = 00 00 4B 00, 8 bits, no parity, 1 stop
    // bit, no flow control, DTR and RTS on); then PURGE-DATA (both buffers) before the Connect
    // frame, whose data bytes follow.
    void hostNegotiatesSetsUpAndPurgesBeforeConnect()
    {
        THostileServer telnet({{.Words = QByteArray::fromHex("fffd00fffb00fffd2c")}});
        const TProgramRun run = cli({"--port", "rfc2217://127.0.0.1:" + QString::number(telnet.Port), "info"});
        QCOMPARE(run.ExitCode, 1);   // the silent module, behind a server that may be at fault as well
        QVERIFY2(run.Err.contains("no reply from the module within 1 s to the Connect frame; check that the serial "
                                  "server at rfc2217://127.0.0.1:" + QString::number(telnet.Port) + " serves the module's line")
                     && run.Err.contains("wired to that server's port"),
                 qPrintable(run.Err));
        const QByteArray expected = QByteArray::fromHex("fffb00fffd00fffb2c"
                                                        "fffa2c0100004b00fff0" "fffa2c0208fff0" "fffa2c0301fff0"
                                                        "fffa2c0401fff0" "fffa2c0501fff0" "fffa2c0508fff0"
                                                        "fffa2c050bfff0"
                                                        "fffa2c0c03fff0");
        QTRY_VERIFY(telnet.HostGone());
        const QByteArray received = telnet.Received();
        QVERIFY2(received.startsWith(expected), received.toHex(' ').constData());
        QVERIFY(received.size() > expected.size());   // the Connect frame came after the purge
        QVERIFY(!received.mid(expected.size()).startsWith(char(0xFF)));
    }

    // A raw line to a Telnet server (ser2net's first words, then a silent module): told to use
    // the server's rfc2217:// address, in place of a module that does not answer.
    void aTelnetServerOnARawLineIsTold()
    {
        THostileServer telnet({{.Words = QByteArray::fromHex("fffb03fffd03fffb01fffe01fffd00fffb00fffd2c")}});
        const QString port = QString::number(telnet.Port);
        const TProgramRun run = cli({"--port", "tcp://127.0.0.1:" + port, "info"});
        QCOMPARE(run.ExitCode, 1);
        QVERIFY2(run.Err.contains("the reply to the Connect frame came through Telnet, which a raw line does not "
                                  "speak: this server speaks Telnet; use rfc2217://127.0.0.1:" + port),
                 qPrintable(run.Err));
    }

    // The simulator's RFC 2217 listener opens with its negotiation as ser2net does, so a raw
    // line to it is told at the Connect frame; the module, whose descriptor holds 0xFF words that
    // Telnet doubles, is never asked.
    void theSimulatorsTelnetListenerOnARawLineIsTold()
    {
        NetworkModule network;
        const QString address = network.start("rfc2217");
        QVERIFY2(!address.isEmpty(), qPrintable(network.server.ErrorString()));
        const TProgramRun run = cli({"--port", QString(address).replace("rfc2217://", "tcp://"), "info"});
        QCOMPARE(run.ExitCode, 1);
        QVERIFY2(run.Err.contains("this server speaks Telnet; use " + address), qPrintable(run.Err));
    }

    // The listener stops answering mid-write (the line cut at the fourth frame, a body frame):
    // the write fails there, naming the address, with the module left incomplete.
    void serverGoneMidWrite()
    {
        NetworkModule network;
        TFaultPlan faults;
        faults.GoneFrom = 4;
        network.module.SetFaults(faults);
        const QString address = network.start("rfc2217");
        WriteSampleImageFile(file("app.xml"), 400, 0x0100);
        const TProgramRun run = cli({"--port", address, "write-app", file("app.xml")});
        QCOMPARE(run.ExitCode, 1);
        QVERIFY2(run.Err.contains("the server closed the connection to " + address + " during body frame")
                     && run.Err.contains("The application of module 0 on " + address
                                         + " is incomplete and must be written again."),
                 qPrintable(run.Err));
        QVERIFY(network.module.Memory(0).Application.size() < 400);
    }

    // What the module sent (here the start of a Connect reply) is never quoted as the server's
    // words, however readable it is: a server that closes the connection during a run is told
    // so, by where and by its address.
    void aCloseDuringARunQuotesNoReplyBytes()
    {
        THostileServer server({{.After = 1, .Words = "KVX-SIM", .HangUp = true}});
        const QString address = "tcp://127.0.0.1:" + QString::number(server.Port);
        const TProgramRun run = cli({"--port", address, "info"});
        QCOMPARE(run.ExitCode, 1);
        QVERIFY2(run.Err.contains("the server closed the connection to " + address + " during the Connect frame; "
                                  "check that the serial server still runs")
                     && !run.Err.contains("said"),
                 qPrintable(run.Err));
    }

    // A second program on a line in use is turned away, and told so.
    void aLineInUseIsSaidSo()
    {
        NetworkModule network;
        const QString address = network.start("tcp");
        const TNetworkAddress held = std::get<TNetworkAddress>(ParseNetworkAddress(address));
        QTcpSocket first;
        first.connectToHost(held.Host, held.Port);
        QVERIFY(first.waitForConnected(5000));
        const TProgramRun second = cli({"--port", address, "info"});
        QCOMPARE(second.ExitCode, 2);
        QVERIFY2(second.Err.contains("the server closed the connection at once (it said \"Port already in use\")\n"),
                 qPrintable(second.Err));
    }

    // A server that turns the host away is quoted, also on Telnet, where ser2net takes the
    // options before it says why (the bytes as ser2net 4.3 sends them to a second program). One
    // that says nothing is told as what it did, with no guess at why.
    void aServerThatTurnsTheHostAwayIsQuoted_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("said");
        const QByteArray words = "Port already in use\r\n";
        const QByteArray ser2netOptions = QByteArray::fromHex("fffb03fffd03fffb01fffe01fffd00fffb00fffd2c");
        const QString quoted = "the server closed the connection at once (it said \"Port already in use\")\n";
        const QString wordless = "the server took the connection and closed it at once, without a word; its own "
                                 "log says why\n";
        QTest::newRow("raw") << "tcp" << words << quoted;
        QTest::newRow("RFC 2217, as ser2net") << "rfc2217" << ser2netOptions + words << quoted;
        QTest::newRow("raw, without a word") << "tcp" << QByteArray() << wordless;
        QTest::newRow("RFC 2217, without a word") << "rfc2217" << ser2netOptions << wordless;
    }

    void aServerThatTurnsTheHostAwayIsQuoted()
    {
        QFETCH(QString, scheme);
        QFETCH(QByteArray, answer);
        QFETCH(QString, said);
        THostileServer server({{.Words = answer, .HangUp = true}});
        const QString address = scheme + "://127.0.0.1:" + QString::number(server.Port);
        const TProgramRun run = cli({"--port", address, "info"});
        QCOMPARE(run.ExitCode, 2);
        QVERIFY2(run.Err.contains(address + " cannot be opened: " + said) && !run.Err.contains("another program"),
                 qPrintable(run.Err));
    }

    // Three network lines at once, one module each; the report and JUnit name each line by its
    // address.
    void productionRunOverThreeLines()
    {
        NetworkModule lines[3];
        QStringList arguments, addresses;
        for (NetworkModule &line : lines) {
            addresses << line.start(addresses.size() == 1 ? "tcp" : "rfc2217");
            QVERIFY(!addresses.last().isEmpty());
            arguments << "--target" << addresses.last() + ":0";
        }
        const TApplicationImage image = WriteSampleImageFile(file("app.xml"), 300, 0x0040);
        QFile::remove(file("run.json"));
        QFile::remove(file("run.xml"));
        const TProgramRun run = cli(arguments + QStringList{"--report", file("run.json"), "--junit", file("run.xml"),
                                                            "write-app", file("app.xml")});
        QVERIFY2(run.ExitCode == 0, qPrintable(run.Err));
        for (NetworkModule &line : lines)
            QCOMPARE(line.module.Memory(0).Application, image.StoredBody);
        const QJsonArray targets = QJsonDocument::fromJson(ReadWholeFile(file("run.json"))).object().value("targets").toArray();
        QStringList reported;
        for (const QJsonValue &target : targets)
            reported << target.toObject().value("port").toString();
        QCOMPARE(reported, addresses);
        const QString junit = QString::fromUtf8(ReadWholeFile(file("run.xml")));
        for (const QString &address : addresses)
            QVERIFY2(junit.contains("name=\"" + address + " module 0\""), qPrintable(junit));
    }

    // korvex-sim --listen refuses what it cannot serve, saying why, before serving anything.
    void simulatorListenRefusals_data()
    {
        QTest::addColumn<QStringList>("arguments");   // %taken: an address something listens on
        QTest::addColumn<QString>("said");
        QTest::newRow("malformed") << QStringList{"--listen", "tcp://127.0.0.1"}
                                   << "korvex-sim: --listen: tcp://127.0.0.1 is no network address: it needs a TCP port";
        QTest::newRow("with --com") << QStringList{"--com", "9", "--listen", "tcp://127.0.0.1:4001"}
                                    << "korvex-sim: --listen serves the module on the network; leave out --com and --device";
        QTest::newRow("address in use") << QStringList{"--listen", "%taken"}
                                        << "korvex-sim: %taken cannot be listened on: Address already in use";
    }

    void simulatorListenRefusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, said);
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
        const QString taken = "tcp://127.0.0.1:" + QString::number(holder.serverPort());
        arguments.replaceInStrings("%taken", taken);
        QProcess simulator;
        simulator.start(QStringLiteral(KORVEX_SIM_PATH), arguments);
        const TProgramRun run = FinishedRun(simulator, 10000);
        QCOMPARE(run.ExitCode, 2);
        QVERIFY2(run.Err.startsWith(QString(said).replace("%taken", taken)), qPrintable(run.Err));
    }

    // --retry-failed reads a network line back from the report by its address.
    void retryFailedRunsTheNetworkLineAgain()
    {
        NetworkModule served;
        const QString good = served.start("rfc2217");
        const QString free = QString::number(freePort());
        const QString missing = "tcp://localhost:" + free;   // the report shows it as the line tcp://127.0.0.1
        WriteSampleImageFile(file("app.xml"), 100, 0x0040);
        QFile::remove(file("first.json"));
        const TProgramRun first = cli({"--port", good + "," + missing, "--report", file("first.json"), "write-app",
                                       file("app.xml")});
        QCOMPARE(first.ExitCode, 1);
        QFile::remove(file("again.json"));
        const TProgramRun again = cli({"--retry-failed", file("first.json"), "--report", file("again.json"),
                                       "write-app", file("app.xml")});
        QCOMPARE(again.ExitCode, 1);
        const QJsonArray targets = QJsonDocument::fromJson(ReadWholeFile(file("again.json"))).object().value("targets").toArray();
        QCOMPARE(targets.size(), 1);
        QCOMPARE(targets.at(0).toObject().value("port").toString(), missing);
        QCOMPARE(targets.at(0).toObject().value("line").toString(), "tcp://127.0.0.1:" + free);
        QVERIFY2(again.Err.contains(missing) && !again.Err.contains(good), qPrintable(again.Err));
    }

    // Debian's ser2net in front of the module's pseudo-terminal, both ways it offers a line; and
    // a raw line to its Telnet accepter, where the Connect frame's reply passes by luck, told at
    // once (before a write could leave the module half-written).
    void behindSer2net_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("accepter");
        QTest::addColumn<QString>("told");   // empty: every transfer byte for byte
        QTest::newRow("raw") << "tcp" << "tcp" << QString();
        QTest::newRow("RFC 2217") << "rfc2217" << "telnet(rfc2217),tcp" << QString();
        QTest::newRow("raw to Telnet") << "tcp" << "telnet(rfc2217),tcp"
                                       << "connect: the reply to the Connect frame came through Telnet, which a raw line "
                                          "does not speak: this server speaks Telnet; use rfc2217://127.0.0.1:%port";
    }

    void behindSer2net()
    {
        QFETCH(QString, scheme);
        QFETCH(QString, accepter);
        QFETCH(QString, told);
        const QString ser2net = QStandardPaths::findExecutable("ser2net", {"/usr/sbin", "/usr/bin"});
        if (ser2net.isEmpty())
            QSKIP("ser2net is not installed (tools/install-deps.sh installs it)");
        TSimulatedModule module;
        TPtyModuleServer terminal(module);
        QVERIFY(terminal.Start());
        const QString port = QString::number(freePort());
        const QString configuration = QStringLiteral("connection: &sim\n"
                                                     "  accepter: %1,127.0.0.1,%2\n"
                                                     "  connector: serialdev,%3,19200n81,local\n")
                                          .arg(accepter, port, terminal.DevicePath());
        ReplaceFileContent(file("ser2net.yaml"), configuration.toUtf8());
        QProcess server;
        server.start(ser2net, {"-n", "-u", "-P", file("ser2net.pid"), "-c", file("ser2net.yaml")});
        QVERIFY(server.waitForStarted());
        QTcpSocket probe;
        for (int i = 0; i < 500 && probe.state() != QAbstractSocket::ConnectedState; ++i) {
            probe.connectToHost("127.0.0.1", port.toUShort());
            if (!probe.waitForConnected(100))
                QThread::msleep(10);
        }
        QVERIFY2(probe.state() == QAbstractSocket::ConnectedState, qPrintable(server.readAllStandardError()));
        // ser2net opens the line for the probe and lets it go once the probe has left.
        QTRY_VERIFY_WITH_TIMEOUT(HoldsOpen(server.processId(), terminal.DevicePath()), 10000);
        probe.abort();
        QTRY_VERIFY_WITH_TIMEOUT(!HoldsOpen(server.processId(), terminal.DevicePath()), 10000);
        if (told.isEmpty()) {
            transfersByteForByte(scheme + "://127.0.0.1:" + port, module);
        } else {
            const TProgramRun info = cli({"--port", scheme + "://127.0.0.1:" + port, "info"});
            QCOMPARE(info.ExitCode, 1);
            QVERIFY2(info.Err.contains(told.replace("%port", port)), qPrintable(info.Err));
        }
        server.terminate();
        server.waitForFinished(10000);
    }
};

QTEST_GUILESS_MAIN(NetworkLinesTest)
#include "tst_NetworkLines.moc"
