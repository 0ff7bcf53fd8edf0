// Links to pseudo-terminals and the claims that make them safe to follow: a link whose
// simulator has ended must never be opened, since its terminal may belong to someone else.

#include "platform/serial/ComPortClaim.h"
#include "platform/serial/ComPortNames.h"
#include "tests/support/SessionTerminal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class ComPortClaimTest : public QObject {
    Q_OBJECT

    QTemporaryDir FConfigHome;

    static QString link(int port) { return ComPortDirectory() + "/com" + QString::number(port); }

    static bool writeFile(const QString &name, const QString &content)
    {
        QFile file(name);
        return QDir().mkpath(ComPortDirectory()) && file.open(QIODevice::WriteOnly)
               && file.write(content.toLocal8Bit()) == content.toLocal8Bit().size();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FConfigHome.isValid());
        qputenv("XDG_CONFIG_HOME", FConfigHome.path().toLocal8Bit());
    }

    void cleanup() { QDir(ComPortDirectory()).removeRecursively(); }

    void pseudoTerminalPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("pseudoTerminal");
        QTest::newRow("pts") << "/dev/pts/3" << true;
        QTest::newRow("pts, untidy") << "/dev//pts/12" << true;
        QTest::newRow("pts folder") << "/dev/pts" << false;
        QTest::newRow("ptmx") << "/dev/ptmx" << false;
        QTest::newRow("serial") << "/dev/ttyS0" << false;
        QTest::newRow("relative") << "pts/3" << false;
    }

    void pseudoTerminalPaths()
    {
        QFETCH(QString, path);
        QFETCH(bool, pseudoTerminal);
        QCOMPARE(IsPseudoTerminalPath(path), pseudoTerminal);
    }

    void aLiveClaimIsFollowedAndEndsWithItsLink()
    {
        TComPortClaim claim;
        QVERIFY2(claim.Claim(5, "/dev/pts/77"), qPrintable(claim.ErrorString()));
        QCOMPARE(claim.LinkPath(), link(5));
        const TComPortDevice device = ResolveComPort("COM5");
        QCOMPARE(device.Path, QString("/dev/pts/77"));
        QVERIFY2(device.Refusal.isEmpty(), qPrintable(device.Refusal));
        const std::optional<TComPortClaimHolder> holder = LiveComPortClaim(5);
        QVERIFY(holder);
        QCOMPARE(holder->ProcessId, QCoreApplication::applicationPid());
        QCOMPARE(holder->Device, QString("/dev/pts/77"));

        claim.Release();
        QVERIFY(!QFileInfo(link(5)).isSymLink());
        QVERIFY(!LiveComPortClaim(5));
    }

    // A simulator that was killed leaves its link, and its claim file with its note, behind.
    void aLinkWithoutALiveClaimIsRefused_data()
    {
        QTest::addColumn<QString>("note");   // null: no claim file at all
        QTest::newRow("no claim file") << QString();
        QTest::newRow("claim of an ended program") << "999999 %1\n";
    }

    void aLinkWithoutALiveClaimIsRefused()
    {
        QFETCH(QString, note);
        TSessionTerminal shell;   // the ended simulator's terminal went to a shell
        QVERIFY(shell.Start());
        QVERIFY(QDir().mkpath(ComPortDirectory()));
        QVERIFY(QFile::link(shell.DevicePath(), link(6)));
        if (!note.isNull()) {
            QFile claimFile(ComPortClaimFile(6));
            QVERIFY(claimFile.open(QIODevice::WriteOnly));
            claimFile.write(note.arg(shell.DevicePath()).toLocal8Bit());
        }
        const TComPortDevice device = ResolveComPort("COM6");
        QVERIFY2(device.Refusal.contains(shell.DevicePath() + ", which a running program (a shell or a terminal window) "
                                         "has as its terminal"), qPrintable(device.Refusal));
        QVERIFY(device.Refusal.contains("korvex-sim --com 6"));
        QVERIFY(!LiveComPortClaim(6));

        // The next simulator takes the name over.
        TComPortClaim claim;
        QVERIFY2(claim.Claim(6, "/dev/pts/79"), qPrintable(claim.ErrorString()));
        QVERIFY(ResolveComPort("COM6").Refusal.isEmpty());
        QCOMPARE(ResolveComPort("COM6").Path, QString("/dev/pts/79"));
    }

    // The claim vouches for the terminal it linked, not for whatever the link says later.
    void aLinkMovedUnderALiveClaimIsRefused()
    {
        TSessionTerminal shell;
        QVERIFY(shell.Start());
        TComPortClaim claim;
        QVERIFY(claim.Claim(7, "/dev/pts/80"));
        QVERIFY(QFile::remove(link(7)));
        QVERIFY(QFile::link(shell.DevicePath(), link(7)));
        QVERIFY(!ResolveComPort("COM7").Refusal.isEmpty());
    }

    // An emulator's or socat's terminal, linked by hand with no claim, is nobody's session.
    void aHandMadeLinkToAFreeTerminalIsFollowed()
    {
        TPseudoTerminal line;
        QVERIFY(line.IsOpen());
        QVERIFY(!IsControllingTerminalInUse(line.SlavePath()));
        QVERIFY(QDir().mkpath(ComPortDirectory()));
        QVERIFY(QFile::link(line.SlavePath(), link(11)));
        const TComPortDevice device = ResolveComPort("COM11");
        QVERIFY2(device.Refusal.isEmpty(), qPrintable(device.Refusal));
        QCOMPARE(device.Path, line.SlavePath());
    }

    // A simulator killed on /dev/pts/N left com13 behind; the system hands /dev/pts/N to the
    // next simulator, whose own terminal it now is, whatever the left-over lock file says.
    void aStaleLinkToTheClaimedTerminalIsReplaced_data()
    {
        QTest::addColumn<QString>("note");   // null: no lock file left
        QTest::newRow("no lock file") << QString();
        QTest::newRow("a note naming another terminal") << "999999 /dev/pts/999\n";
    }

    void aStaleLinkToTheClaimedTerminalIsReplaced()
    {
        QFETCH(QString, note);
        TPseudoTerminal own;
        QVERIFY(QDir().mkpath(ComPortDirectory()));
        QVERIFY(QFile::link(own.SlavePath(), link(13)));
        if (!note.isNull())
            QVERIFY(writeFile(ComPortClaimFile(13), note));
        TComPortClaim claim;
        QVERIFY2(claim.Claim(13, own.SlavePath()), qPrintable(claim.ErrorString()));
        QCOMPARE(LiveComPortClaim(13)->Device, own.SlavePath());
    }

    // The lock file goes with its claim, also one a killed program left, which the next claim
    // of the port takes over; a live holder's file stays while it holds it.
    void lockFilesGoWithTheirClaims()
    {
        TComPortClaim claim;
        QVERIFY(claim.Claim(14, "/dev/pts/90"));
        QVERIFY(QFileInfo::exists(ComPortClaimFile(14)));
        TComPortClaim refused;
        QVERIFY(!refused.Claim(14, "/dev/pts/91"));
        QVERIFY(QFileInfo::exists(ComPortClaimFile(14)));
        claim.Release();
        QVERIFY(!QFileInfo::exists(ComPortClaimFile(14)));
        QVERIFY(!QFileInfo(link(14)).isSymLink());

        QVERIFY(writeFile(ComPortClaimFile(15), "999999 /dev/pts/92\n"));   // left by a killed simulator
        QVERIFY(claim.Claim(15, "/dev/pts/93"));
        QCOMPARE(LiveComPortClaim(15)->Device, QString("/dev/pts/93"));
        claim.Release();
        QCOMPARE(QDir(ComPortDirectory()).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot), QStringList());

        // Refused for a file of the user's own, the claim leaves no lock file behind either.
        QVERIFY(writeFile(link(16), ""));
        QVERIFY(writeFile(ComPortClaimFile(16), "999999 /dev/pts/94\n"));
        QVERIFY(!claim.Claim(16, "/dev/pts/95"));
        QVERIFY(!QFileInfo::exists(ComPortClaimFile(16)));
        QVERIFY(QFileInfo(link(16)).isFile());
    }

    void aLiveClaimIsNotTakenOver()
    {
        TComPortClaim first;
        QVERIFY(first.Claim(8, "/dev/pts/82"));
        TComPortClaim second;
        QVERIFY(!second.Claim(8, "/dev/pts/83"));
        QVERIFY2(second.ErrorString().contains("held by a running simulator"), qPrintable(second.ErrorString()));
        QVERIFY(second.ErrorString().contains(QString::number(QCoreApplication::applicationPid())));
        // The refused claim leaves the holder's link and note alone.
        QCOMPARE(QFileInfo(link(8)).symLinkTarget(), QString("/dev/pts/82"));
        QCOMPARE(LiveComPortClaim(8)->Device, QString("/dev/pts/82"));
    }

    // A user's own link to a device, or a file, is never replaced or removed.
    void theUsersOwnEntryIsKept()
    {
        QVERIFY(QDir().mkpath(ComPortDirectory()));
        QVERIFY(QFile::link("/dev/ttyUSB0", link(9)));
        TComPortClaim claim;
        QVERIFY(!claim.Claim(9, "/dev/pts/84"));
        QVERIFY(claim.ErrorString().contains("/dev/ttyUSB0"));
        QCOMPARE(QFileInfo(link(9)).symLinkTarget(), QString("/dev/ttyUSB0"));

        QFile file(link(10));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(!claim.Claim(10, "/dev/pts/84"));
        QVERIFY(QFileInfo(link(10)).isFile());
        QVERIFY(!LiveComPortClaim(9));
        QVERIFY(!LiveComPortClaim(10));

        TPseudoTerminal socatLine;   // another program's line, linked by hand
        QVERIFY(QFile::link(socatLine.SlavePath(), link(12)));
        QVERIFY(!claim.Claim(12, "/dev/pts/84"));
        QVERIFY2(claim.ErrorString().contains("a terminal that another program serves"), qPrintable(claim.ErrorString()));
        QCOMPARE(QFileInfo(link(12)).symLinkTarget(), socatLine.SlavePath());
    }
};

QTEST_GUILESS_MAIN(ComPortClaimTest)
#include "tst_ComPortClaim.moc"
