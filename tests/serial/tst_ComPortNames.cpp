// Windows port names and the devices they reach on this system: the per-user port directory
// first, then the fixed COM ranges.

#include "ComPortNames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Checks how a COM name becomes a number and then a device path, with a temporary configuration
// folder standing in for the user's. The folder is set up once before the first test, and the port
// directory in it is deleted after each test or data row. The table-driven device rows therefore
// see only the fixed ranges, while the last test creates links of its own to override them.
class ComPortNamesTest : public QObject {
    Q_OBJECT

    QTemporaryDir FConfigHome;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FConfigHome.isValid());
        qputenv("XDG_CONFIG_HOME", FConfigHome.path().toLocal8Bit());
        // Confirms the redirection took effect before cleanup() deletes this directory
        // recursively; otherwise the user's own port links would be at stake.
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
        // 99999999999 does not fit a 32-bit int.
        QTest::newRow("huge") << "COM99999999999" << 0;
    }

    void portNumbers()
    {
        QFETCH(QString, name);
        QFETCH(int, number);
        // An empty result becomes 0 here, so one int column covers both accepted and rejected
        // names.
        QCOMPARE(ComPortNumber(name).value_or(0), number);
    }

    void standardDevices_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("device");
        QTest::newRow("COM1") << "COM1" << "/dev/ttyS0";
        QTest::newRow("COM32") << R"(\\.\COM32)" << "/dev/ttyS31";
        // The second range starts again at device 0: 33 - 33 = 0, and COM64 gives 64 - 33 = 31.
        QTest::newRow("COM33") << "COM33" << "/dev/ttyUSB0";
        QTest::newRow("COM64") << "com64" << "/dev/ttyUSB31";
        QTest::newRow("COM65") << "COM65" << "/dev/ttyACM0";
        QTest::newRow("COM96") << "COM96" << "/dev/ttyACM31";
        // Numbers above 96 belong to no fixed range, although 255 still parses as a port number.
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
        QCOMPARE(ComPortDevicePath(name), device);
    }

    // The user's entry wins, for any number, and even when it points nowhere: opening then
    // fails with that reason instead of quietly reaching another device.
    void userEntryWins()
    {
        const QString directory = ComPortDirectory();
        QVERIFY(QDir().mkpath(directory));
        QVERIFY(QFile::link("/dev/null", directory + "/com3"));
        // A dangling link: QFile::exists() follows links and reports false for it. 200 is also
        // outside the fixed ranges, so only this entry can supply a path.
        QVERIFY(QFile::link(directory + "/gone", directory + "/com200"));
        // The link's own path is expected, not its target /dev/null.
        QCOMPARE(ComPortDevicePath(R"(\\.\COM3)"), directory + "/com3");
        QCOMPARE(ComPortDevicePath("com200"), directory + "/com200");
        // The directory exists but holds no com4, so the fixed range answers: 4 - 1 = 3.
        QCOMPARE(ComPortDevicePath("COM4"), QString("/dev/ttyS3"));
    }
};

QTEST_GUILESS_MAIN(ComPortNamesTest)
#include "tst_ComPortNames.moc"
