// What a line is, whatever it is called: pairs of names for one line and for two, resolved as
// every front end resolves them. A fixture folder stands in for /dev/serial/by-id, its links
// leading to a pseudo-terminal and to a file in place of an adapter's device.

#include "platform/serial/ComPortNames.h"
#include "platform/serial/LineIdentity.h"
#include "platform/served/PseudoTerminal.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

class LineIdentityTest : public QObject {
    Q_OBJECT

    QTemporaryDir FHome;
    TPseudoTerminal FTerminal;
    QString FAdapter;    // a link to /dev/null standing for /dev/ttyUSB3: a device, as no regular file is
    QString FStable;     // the folder standing for /dev/serial/by-id
    quint16 FPort = 0;   // free on loopback: nothing needs to listen to resolve a name

    QString ports() const { return FHome.filePath("korvex/ports"); }

    TLineResolution resolve(const QString &name) const
    {
        return ResolveLineIdentity(name, QDeadlineTimer(5000), FStable);
    }

    // %P in a name or file stands for FPort, %T for the terminal, %A for the adapter, %S for the
    // by-id folder, %H for the fixture folder.
    QString filled(QString text) const
    {
        return text.replace("%P", QString::number(FPort))
            .replace("%T", FTerminal.SlavePath())
            .replace("%A", FAdapter)
            .replace("%S", FStable)
            .replace("%H", FHome.path());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FHome.isValid() && FTerminal.IsOpen());
        qputenv("XDG_CONFIG_HOME", FHome.path().toLocal8Bit());
        QVERIFY(QDir().mkpath(ports()) && QDir().mkpath(FHome.filePath("by-id")) && QDir().mkpath(FHome.filePath("dev")));
        FStable = FHome.filePath("by-id");
        FAdapter = FHome.filePath("dev/ttyUSB3");
        QVERIFY(QFile::link("/dev/null", FAdapter));
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        FPort = probe.serverPort();
        // com61 holds an address (com66 links to a copy of it); com62 -> com63 -> the terminal, a chain of links; com64 -> the
        // adapter, which by-id knows by its serial number; com65 -> by-id's link to the terminal.
        QFile file(ports() + "/com61");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(filled("rfc2217://127.0.0.1:%P\n").toUtf8());
        file.close();
        // com66 -> a network line file kept outside the port directory.
        QVERIFY(file.copy(FHome.filePath("bench-line")));
        QVERIFY(QFile::link(FHome.filePath("bench-line"), ports() + "/com66"));
        QVERIFY(QFile::link(ports() + "/com63", ports() + "/com62"));
        QVERIFY(QFile::link(FTerminal.SlavePath(), ports() + "/com63"));
        QVERIFY(QFile::link(FAdapter, ports() + "/com64"));
        QVERIFY(QFile::link(FAdapter, FStable + "/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"));
        QVERIFY(QFile::link(FTerminal.SlavePath(), FStable + "/usb-Simulated_Module_0001-if00"));
        QVERIFY(QFile::link(FStable + "/usb-Simulated_Module_0001-if00", ports() + "/com65"));
    }

    void namesOfOneLineAndOfTwo_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("oneLine");
        QTest::addColumn<QString>("text");   // the line as both are known, when one
        QTest::newRow("localhost and 127.0.0.1") << "tcp://localhost:%P" << "tcp://127.0.0.1:%P" << true
                                                 << "tcp://127.0.0.1:%P";
        QTest::newRow("a comN file and its address") << "COM61" << "rfc2217://127.0.0.1:%P" << true
                                                     << "rfc2217://127.0.0.1:%P";
        QTest::newRow("a link to a network line file and its address") << "COM66" << "rfc2217://127.0.0.1:%P" << true
                                                                       << "rfc2217://127.0.0.1:%P";
        QTest::newRow("IPv4 written as IPv6") << "tcp://[::ffff:127.0.0.1]:%P" << "tcp://127.0.0.1:%P" << true
                                              << "tcp://127.0.0.1:%P";
        QTest::newRow("another scheme") << "tcp://127.0.0.1:%P" << "rfc2217://127.0.0.1:%P" << false << "";
        QTest::newRow("a link chain and its device") << "COM62" << "%T" << true << "%S/usb-Simulated_Module_0001-if00";
        QTest::newRow("two links to one terminal") << "COM62" << "COM65" << true << "%S/usb-Simulated_Module_0001-if00";
        QTest::newRow("a by-id link and its ttyUSBn") << "COM64" << "%S/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"
                                                      << true << "%S/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
        QTest::newRow("two devices") << "COM62" << "COM64" << false << "";
    }

    void namesOfOneLineAndOfTwo()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, oneLine);
        QFETCH(QString, text);
        const TLineResolution a = resolve(filled(first));
        const TLineResolution b = resolve(filled(second));
        QVERIFY2(a.Identity && b.Identity, qPrintable(a.Problem + b.Problem));
        QCOMPARE(*a.Identity == *b.Identity, oneLine);
        QCOMPARE(a.Identity->Key() == b.Identity->Key(), oneLine);
        if (oneLine)
            QCOMPARE(a.Identity->Text(), filled(text));
    }

    // Without a by-id folder that knows it, the terminal is known by its own path.
    void aDeviceWithoutAStableNameIsItself()
    {
        QCOMPARE(DeviceLineIdentity(ports() + "/com62", FHome.filePath("no-such-folder")).Text(), FTerminal.SlavePath());
    }

    void aNameForNoLineSaysWhy_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("why");
        QTest::newRow("unknown host") << "tcp://no-such-host.invalid:4001" << "the host no-such-host.invalid is unknown";
        QTest::newRow("malformed address") << "tcp://127.0.0.1:+4001" << "in digits alone";
        QTest::newRow("no COM name") << "bench" << "bench stands for no device here";
    }

    void aNameForNoLineSaysWhy()
    {
        QFETCH(QString, name);
        QFETCH(QString, why);
        const TLineResolution resolved = resolve(name);
        QVERIFY(!resolved.Identity);
        QVERIFY2(resolved.Problem.contains(why), qPrintable(resolved.Problem));
    }
};

QTEST_GUILESS_MAIN(LineIdentityTest)
#include "tst_LineIdentity.moc"
