// The line that tells the user where a COM number leads: a link in the port directory (alive,
// dangling or refused), an entry that is not a link, a standard device, and a number with no
// device.

#include "platform/serial/ComPortClaim.h"
#include "platform/serial/ComPortDescription.h"
#include "platform/serial/ComPortNames.h"
#include "platform/served/PseudoTerminal.h"
#include "tests/support/SessionTerminal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class ComPortDescriptionTest : public QObject {
    Q_OBJECT

    QTemporaryDir FConfigHome;

    QString Entry(int port) const { return ComPortDirectory() + QStringLiteral("/com%1").arg(port); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FConfigHome.isValid());
        qputenv("XDG_CONFIG_HOME", FConfigHome.path().toLocal8Bit());
        QVERIFY(QDir().mkpath(ComPortDirectory()));
    }

    void linkedPorts()
    {
        // A device node stands for the adapter: a link to a regular file names a network line.
        const QString device = QStringLiteral("/dev/null");
        QVERIFY(QFile::link(device, Entry(7)));
        QCOMPARE(ComPortDescription(7), "COM7 is the link com7 to " + device);

        // Points nowhere: still what an open would use. Its name's "%1" and "%2" stay as they are.
        const QString gone = FConfigHome.filePath("unplugged%1%2");
        QVERIFY(QFile::link(gone, Entry(12)));
        QCOMPARE(ComPortDescription(12), "COM12 is the link com12 to " + gone + ": not present");
    }

    // A link left behind by a simulator that ended would lead into whatever terminal got its
    // number since: the open refuses it, and the line says why.
    void linkToAnUnclaimedPseudoTerminal()
    {
        TSessionTerminal shell;
        QVERIFY(shell.Start());
        QVERIFY(QFile::link(shell.DevicePath(), Entry(9)));
        const QString description = ComPortDescription(9);
        QVERIFY2(description.startsWith("COM9: " + Entry(9) + " leads to the pseudo-terminal " + shell.DevicePath()),
                 qPrintable(description));
        QVERIFY2(description.contains("has as its terminal"), qPrintable(description));
    }

    // A file in place of a link names a network line; one that names none says so.
    void entryThatIsNotALink()
    {
        QFile file(Entry(5));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QCOMPARE(ComPortDescription(5), "COM5: the network line file " + Entry(5)
                                            + " is empty; it must hold one printable line, an address such as "
                                              "rfc2217://bench-host:4001");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("rfc2217://bench:4001\n");
        file.close();
        QCOMPARE(ComPortDescription(5), "COM5 is the network line rfc2217://bench:4001 (from the file " + Entry(5) + ")");
        const QList<TPresentComPort> present = PresentComPorts(5);
        QVERIFY(!present.isEmpty());
        QCOMPARE(present.last().Number, 5);
        QCOMPARE(present.last().Description, QStringLiteral("network line rfc2217://bench:4001"));
        QFile::remove(Entry(5));
    }

    void standardDeviceThatIsMissing()
    {
        if (QFileInfo::exists("/dev/ttyACM31"))
            QSKIP("this machine has /dev/ttyACM31");
        QCOMPARE(ComPortDescription(96), QStringLiteral("COM96 is /dev/ttyACM31 here: not present"));
    }

    // Only ports with a device behind them now are marked: a running simulator's terminal is, a
    // plain file, a dangling link and a left-over link to a terminal are not.
    void presentPortsAreTheOnesWithADevice()
    {
        TPseudoTerminal terminal;
        QVERIFY(terminal.IsOpen());
        TComPortClaim claim;
        QVERIFY2(claim.Claim(17, terminal.SlavePath()), qPrintable(claim.ErrorString()));
        QFile plain(FConfigHome.filePath("plain-file"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        QVERIFY(QFile::link(plain.fileName(), Entry(18)));
        QVERIFY(QFile::link("/dev/pts/998", Entry(19)));

        QList<int> numbers;
        QString description;
        for (const TPresentComPort &port : PresentComPorts(255)) {
            numbers << port.Number;
            if (port.Number == 17)
                description = port.Description;
        }
        QVERIFY(numbers.contains(17));
        QCOMPARE(description, "pseudo-terminal " + terminal.SlavePath() + " (a simulated module)");
        QVERIFY(!numbers.contains(18) && !numbers.contains(19));
        QVERIFY(std::is_sorted(numbers.begin(), numbers.end()));
    }

    void numberWithoutDevice()
    {
        QCOMPARE(ComPortDescription(200),
                 "COM200 has no device here; a link com200 in " + ComPortDirectory() + " gives it one");
    }
};

QTEST_GUILESS_MAIN(ComPortDescriptionTest)
#include "tst_ComPortDescription.moc"
