// Windows port names and the devices they reach on this system: the per-user port directory
// first, then the fixed COM ranges.

#include "platform/serial/ComPortNames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class ComPortNamesTest : public QObject {
    Q_OBJECT

    QTemporaryDir FConfigHome;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FConfigHome.isValid());
        qputenv("XDG_CONFIG_HOME", FConfigHome.path().toLocal8Bit());
        QCOMPARE(ComPortDirectory(), FConfigHome.path() + "/korvex/ports");
    }

    void cleanup() { QDir(ComPortDirectory()).removeRecursively(); }

    void portNumbers_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("number");   // 0: not a COM name
        QTest::newRow("plain") << "COM7" << 7;
        QTest::newRow("lower case") << "com12" << 12;
        QTest::newRow("device namespace") << R"(\\.\COM3)" << 3;
        QTest::newRow("namespace, mixed case") << R"(\\.\cOm255)" << 255;
        QTest::newRow("zero") << "COM0" << 0;
        QTest::newRow("leading zero") << "COM07" << 0;
        QTest::newRow("no number") << "COM" << 0;
        QTest::newRow("negative") << "COM-1" << 0;
        QTest::newRow("trailing text") << "COM1x" << 0;
        QTest::newRow("leading space") << " COM1" << 0;
        QTest::newRow("half a prefix") << R"(\\COM1)" << 0;
        QTest::newRow("other device") << "LPT1" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("huge") << "COM99999999999" << 0;
    }

    void portNumbers()
    {
        QFETCH(QString, name);
        QFETCH(int, number);
        QCOMPARE(ComPortNumber(name).value_or(0), number);
    }

    void standardDevices_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("device");
        QTest::newRow("COM1") << "COM1" << "/dev/ttyS0";
        QTest::newRow("COM32") << R"(\\.\COM32)" << "/dev/ttyS31";
        QTest::newRow("COM33") << "COM33" << "/dev/ttyUSB0";
        QTest::newRow("COM64") << "com64" << "/dev/ttyUSB31";
        QTest::newRow("COM65") << "COM65" << "/dev/ttyACM0";
        QTest::newRow("COM96") << "COM96" << "/dev/ttyACM31";
        QTest::newRow("COM97: none") << "COM97" << "";
        QTest::newRow("COM255: none") << "COM255" << "";
        QTest::newRow("COM0: none") << "COM0" << "";
        QTest::newRow("not a COM name") << "ttyS0" << "";
        QTest::newRow("absolute path") << "/dev/ttyS5" << "/dev/ttyS5";
    }

    void standardDevices()
    {
        QFETCH(QString, name);
        QFETCH(QString, device);
        const TComPortDevice resolved = ResolveComPort(name);
        QCOMPARE(resolved.Path, device);
        QVERIFY(resolved.Link.isEmpty());
        QVERIFY(resolved.Refusal.isEmpty());
    }

    // The user's entry wins, for any number, and even when it points nowhere: opening then
    // fails with that reason instead of quietly reaching another device. The device behind
    // the link is opened, so that programs locking it by name agree on the name.
    void userEntryWins()
    {
        const QString directory = ComPortDirectory();
        QVERIFY(QDir().mkpath(directory));
        QVERIFY(QFile::link("/dev/null", directory + "/com3"));
        QVERIFY(QFile::link(directory + "/gone", directory + "/com200"));
        const TComPortDevice com3 = ResolveComPort(R"(\\.\COM3)");
        QCOMPARE(com3.Path, QString("/dev/null"));
        QCOMPARE(com3.Link, directory + "/com3");
        QCOMPARE(ResolveComPort("com200").Path, directory + "/gone");
        QCOMPARE(ResolveComPort("COM4").Path, QString("/dev/ttyS3"));
        QCOMPARE(DescribeComPort(R"(\\.\COM3)", com3), QString("COM3 (/dev/null, linked as com3)"));
        QCOMPARE(DescribeComPort("COM4", ResolveComPort("COM4")), QString("COM4 (/dev/ttyS3)"));
    }

    // Only comN entries, in number order; the claim files beside them are no ports.
    // A comN file is one printable line, an address, with or without its line ending; anything
    // else is refused, and the refusal shows what the file holds with its unshowable bytes
    // written out.
    void networkLineFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("said");   // empty: taken, as rfc2217://bench:4001
        QTest::newRow("with its line ending") << QByteArray("rfc2217://bench:4001\n") << "";
        QTest::newRow("with a carriage return") << QByteArray("rfc2217://bench:4001\r\n") << "";
        QTest::newRow("without a line ending") << QByteArray("rfc2217://bench:4001") << "";
        QTest::newRow("an address, a NUL and junk") << QByteArray("rfc2217://bench:4001\0junk", 25)
                                                    << "and nothing else; it holds \"rfc2217://bench:4001\\x00junk\"";
        QTest::newRow("NULs alone") << QByteArray(1000, '\0') << "it holds \"" + QString("\\x00").repeated(10) + QChar(0x2026);
        QTest::newRow("two lines") << QByteArray("rfc2217://bench:4001\ntcp://bench:4002\n") << "\\x0atcp://";
        QTest::newRow("a tab after it") << QByteArray("rfc2217://bench:4001\t\n") << "rfc2217://bench:4001\\x09";
        QTest::newRow("a space after it") << QByteArray("rfc2217://bench:4001 \n") << "in digits alone";
        QTest::newRow("empty") << QByteArray("\n") << "is empty";
    }

    void networkLineFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, said);
        QVERIFY(QDir().mkpath(ComPortDirectory()));
        QFile file(ComPortDirectory() + "/com9");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        const TComPortDevice device = ResolveComPort("COM9");
        if (said.isEmpty()) {
            QVERIFY2(device.Refusal.isEmpty(), qPrintable(device.Refusal));
            QCOMPARE(device.Network->Text(), QStringLiteral("rfc2217://bench:4001"));
            return;
        }
        QVERIFY(!device.Network);
        QVERIFY2(device.Refusal.startsWith("the network line file " + file.fileName()), qPrintable(device.Refusal));
        QVERIFY2(device.Refusal.contains(said), qPrintable(device.Refusal));
        QVERIFY(!device.Refusal.contains(QChar(0)) && device.Refusal.size() < 300);
    }

    void linksAreListedInNumberOrder()
    {
        const QString directory = ComPortDirectory();
        QVERIFY(QDir().mkpath(directory));
        for (const char *name : {"com12", "com3", "com3.lock", "notes", "com0", "COM4"})
            QVERIFY(QFile::link("/dev/null", directory + "/" + name));
        QCOMPARE(ComPortLinks(), QStringList({"com3", "com12"}));
    }

    // How to name a device: the comN entry that leads to it, else its fixed number. A fixed
    // device whose number an entry has taken has no name.
    void comNumberOfADevice_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("number");   // 0: none
        QTest::newRow("linked") << "/dev/null" << 9;
        QTest::newRow("fixed ttyS") << "/dev/ttyS4" << 5;
        QTest::newRow("fixed ttyUSB") << "/dev/ttyUSB0" << 33;
        QTest::newRow("fixed ttyACM") << "/dev/ttyACM31" << 96;
        QTest::newRow("number taken by an entry") << "/dev/ttyS8" << 0;
        QTest::newRow("out of range") << "/dev/ttyS32" << 0;
        QTest::newRow("leading zero") << "/dev/ttyS04" << 0;
        QTest::newRow("unknown") << "/dev/korvex-nothing" << 0;
    }

    void comNumberOfADevice()
    {
        QFETCH(QString, device);
        QFETCH(int, number);
        const QString directory = ComPortDirectory();
        QVERIFY(QDir().mkpath(directory));
        QVERIFY(QFile::link("/dev/null", directory + "/com9"));
        QCOMPARE(ComPortOfDevice(device).value_or(0), number);
    }

    // A name is put into the advice in one step: a % in it stays as it is.
    void namingAdviceKeepsTheName()
    {
        const QString directory = ComPortDirectory();
        QVERIFY(QDir().mkpath(directory));
        QVERIFY(QFile::link("/dev/null", directory + "/com9"));
        const QString device = QDir(directory).filePath("null%2%1");
        QVERIFY(QFile::link("/dev/null", device));
        QCOMPARE(ComPortNamingAdvice(device), device + " is COM9");
    }
};

QTEST_GUILESS_MAIN(ComPortNamesTest)
#include "tst_ComPortNames.moc"
