// korvex-cli and signed releases, in-process against the simulated module: who signed a file is
// told before it is written; a false signature is always refused, and under the machine's, the
// user's or the run's policy so is every file not signed by a trusted key; a refused file opens
// no port and sends nothing. And the keys command's listing.

#include "devicelink/ComPortProgrammator.h"
#include "tools/korvex-cli/CliOptions.h"
#include "tools/korvex-cli/CliSession.h"
#include "production/KeysListing.h"
#include "releases/ConfigFolders.h"
#include "devicelink/JournaledWrite.h"
#include "simulator/SimulatedModule.h"
#include "storage/WriteJournal.h"
#include "simulator/SimulatedPortDriver.h"
#include "tests/support/CurrentDirectory.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/Minisign.h"
#include "tests/support/SimulatedBench.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Creates the parent folders first, so a test can plant a file in a config folder that does not
// exist yet. A relative name lands in the directory init() entered. A failed QVERIFY here returns
// from this helper only; the calling test is marked failed but runs on.
void writeFile(const QString &fileName, const QByteArray &content)
{
    QVERIFY(QDir().mkpath(QFileInfo(fileName).path()));
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// Signed into app.xml by the write test. The expected lines there repeat this text in quotes, so
// change both together.
const QString Comment = QStringLiteral("release 1.4.2 for the blink board");

// Status stays -1 when the arguments do not parse; the parser's output is then in Err. No test
// expects -1, so a mistyped command line cannot pass for a refusal, which is 2.
struct TCliResult {
    int Status = -1;
    QString Out, Err;
};

// korvex-cli in-process on `module` as COM1; `openFailure`: the port would not open.
TCliResult runCli(TSimulatedModule &module, const QStringList &arguments, TPortError openFailure = TPortError::None)
{
    // The first entry stands where a program's own name would. Port 1 is fixed here because the
    // info test expects COM1 in the output and in its journal record.
    const TCliParse parsed = ParseCliArguments(QStringList{"korvex-cli", "--port", "1"} + arguments);
    if (!parsed.Options)
        return {-1, {}, parsed.Output};
    TSimulatedPortDriver *port = nullptr;
    const auto programmator = ProgrammerOver<TComPortProgrammator>(module, port);
    // Set before the session runs, so that it is in force when the session opens the port.
    port->OpenFailure = openFailure;
    TEditionLink link = RunEditionLink(TRunEdition::Korvex);
    link.ConnectPauseMs = 0;
    TCliResult result;
    // The streams write straight into the fields of result, which is therefore declared before
    // them and outlives them.
    QTextStream outStream(&result.Out), errStream(&result.Err);
    result.Status = RunCliSession(parsed.Options->Plan(), link, *programmator, {outStream, errStream, false, false});
    return result;
}

} // namespace

// The key pairs are made once and shared, while folders, policies and trusted keys are set up
// afresh for each data row. The machine's folder is one fixed path outside the temporary
// directory, so two runs of this test at the same time would disturb each other.
class TestSignedReleases : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(Keys.isValid());
        // The name given here comes back in parentheses after the key's id in the expected lines;
        // the stranger has none.
        const auto maker = MakeMinisignKeys(Keys.path(), "maker", "Blink board releases");
        const auto stranger = MakeMinisignKeys(Keys.path(), "stranger");
        QVERIFY(maker && stranger);
        Maker = *maker;
        Stranger = *stranger;
    }

    // Qt Test calls this before every data row, not just once for each test function.
    void init()
    {
        // A new Home does not clear this folder. Left in place, the policy of the row "signed, the
        // machine's policy" would make the next row, "not signed", exit with 2 instead of 0.
        QDir(MachineConfigFolder()).removeRecursively();
        // Assigning without this reset would construct the new directory object before destroying
        // the old one.
        Home.reset();   // back in the first directory before the next is entered
        Home = std::make_unique<TTemporaryCurrentDirectory>();
        qputenv("XDG_CONFIG_HOME", Home->filePath("config").toLocal8Bit());
        qputenv("XDG_STATE_HOME", Home->filePath("state").toLocal8Bit());
    }

    // init() clears only ahead of a row, so what the last row put in the machine's folder is
    // removed here.
    void cleanupTestCase() { QDir(MachineConfigFolder()).removeRecursively(); }

    void toldBeforeWritingAndRefusedWhereItMust_data()
    {
        QTest::addColumn<QString>("signing");   // maker, stranger, none, changed or unsound (after it was signed)
        QTest::addColumn<QString>("policy");    // where require-signed = yes is set; "relaxed": yes by the machine, no by the user
        // Also decides which stream is checked and whether the port is made to fail.
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("told");      // on standard output, or the refusal on standard error

        const QString signedLine = "app.xml: signed by key %1 (Blink board releases): \"release 1.4.2 for the blink board\"";
        QTest::newRow("signed") << "maker" << "" << 0 << signedLine;
        QTest::newRow("signed, the machine's policy") << "maker" << "machine" << 0 << signedLine;
        QTest::newRow("not signed") << "none" << "" << 0 << "app.xml: not signed (there is no app.xml.minisig)";
        // With no policy set, a sound signature by an unknown key is told but does not stop the
        // write.
        QTest::newRow("an unknown key") << "stranger" << "" << 0
                                        << "app.xml: signed by key %2, which is in no trusted-keys folder";
        // Refused with no policy at all: a false signature counts as worse than none.
        QTest::newRow("changed since signed") << "changed" << "" << 2
                                              << "app.xml is not written: the signature by key %1 (Blink board releases) "
                                                 "does not verify: the file is not the one that was signed.";
        // The closing newline matters because only the start of the output is compared: it pins
        // both reasons to one line with nothing after them.
        QTest::newRow("changed into an unsound image")
            << "unsound" << "" << 2
            << "app.xml is not written: the signature by key %1 (Blink board releases) does not verify: the file is not "
               "the one that was signed. app.xml is not a valid application image: the image header fails its CRC test.\n";
        QTest::newRow("not signed, the machine's policy")
            << "none" << "machine" << 2
            << "app.xml is not written: not signed (there is no app.xml.minisig), and the machine's policy (%3) requires "
               "a signature by a trusted key.";
        // The expected text stops at "the machine's", enough to show which of the two policies
        // decided.
        QTest::newRow("not signed, the machine's policy not relaxed by the user's")
            << "none" << "relaxed" << 2 << "app.xml is not written: not signed (there is no app.xml.minisig), and the machine's";
        QTest::newRow("an unknown key, the user's policy")
            << "stranger" << "user" << 2 << "app.xml is not written: signed by key %2, which is in no trusted-keys folder, "
                                            "and your policy (";
        QTest::newRow("not signed, --require-signed")
            << "none" << "option" << 2 << "app.xml is not written: not signed (there is no app.xml.minisig), and "
                                          "--require-signed requires a signature by a trusted key.";
    }

    void toldBeforeWritingAndRefusedWhereItMust()
    {
        QFETCH(QString, signing);
        QFETCH(QString, policy);
        QFETCH(int, exit);
        QFETCH(QString, told);
        const QString userFolder = UserConfigFolder();
        QVERIFY(QDir().mkpath(userFolder + "/trusted-keys"));
        // Only the maker's key becomes trusted. The stranger's signature is just as sound, but its
        // key is in no folder.
        QVERIFY(QFile::copy(Maker.PublicFile, userFolder + "/trusted-keys/maker.pub"));
        if (policy == "machine" || policy == "relaxed")
            writeFile(MachineConfigFolder() + "/policy.conf", "require-signed = yes\n");
        if (policy == "relaxed")
            writeFile(userFolder + "/policy.conf", "require-signed = no\n");
        if (policy == "user")
            writeFile(userFolder + "/policy.conf", "require-signed = yes\n");
        WriteSampleImageFile("app.xml", 100, 0x0100);
        // The rows "changed" and "unsound" are signed by the maker here, while the file is still
        // good. Signing has to come before the two overwrites below, or the signature would fit
        // the new content.
        if (signing != "none")
            QVERIFY(MinisignFile(Keys.path(), signing == "stranger" ? Stranger : Maker, Home->filePath("app.xml"), Comment));
        // 101 in place of 100 gives a different image under the same name, while app.xml.minisig
        // still belongs to the first one.
        if (signing == "changed")
            WriteSampleImageFile("app.xml", 101, 0x0100);
        if (signing == "unsound")
            writeFile("app.xml", "<config Application=\"TarselKorvex\" Version=\"1\"><Profile>0000FFFF00000000</Profile></config>");

        QStringList arguments{"write-app", "app.xml"};
        // Goes ahead of the command, giving: --port 1 --require-signed write-app app.xml.
        if (policy == "option")
            arguments.prepend("--require-signed");
        TSimulatedModule module;
        // A port opened before the refusal would say so in place of the refusal.
        const auto [status, out, err] = runCli(module, arguments, exit != 0 ? TPortError::Missing : TPortError::None);

        // Plain replacement, because QString::arg fills the lowest marker present first: in a row
        // that holds only %2 it would put the maker's id where the stranger's belongs.
        told.replace("%1", Maker.KeyId).replace("%2", Stranger.KeyId).replace("%3", MachineConfigFolder() + "/policy.conf");
        QCOMPARE(status, exit);
        if (exit == 0) {
            // The told line must be the very first output, ahead of the report that the file was
            // written.
            QVERIFY2(out.startsWith(told + "\n"), qPrintable(out));
            QVERIFY2(out.contains("Application app.xml written: every frame acknowledged, the descriptor read back."), qPrintable(out));
            QVERIFY(!module.Frames().empty());
        } else {
            // This is what proves the order: the port could not have opened in this branch, so the
            // empty frame list alone would not show that the refusal came first.
            QVERIFY2(err.startsWith(told), qPrintable(err));
            QVERIFY(out.isEmpty());
            QVERIFY(module.Frames().empty());
        }
    }

    // info names the release a module holds from the signed images of the releases folder, all
    // that match; an image that is not a release is named and never matched, and a key or a note
    // beside the releases is no candidate and not named; a module whose last
    // write did not finish is said so, and named as holding nothing.
    void infoNamesTheReleaseAModuleHolds_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("told");   // the line after the module's account

        QTest::newRow("one match") << "one" << "It holds blink-1.4.2.xml, signed by key %1 (Blink board releases): \"release 1.4.2\".";
        QTest::newRow("two matches") << "two" << "It holds blink-1.4.2.xml, signed by key %1 (Blink board releases): "
                                                 "\"release 1.4.2\"; and blink-copy.xml, signed by key %1 (Blink board "
                                                 "releases): \"the same image\".";
        QTest::newRow("none") << "none" << "It matches no release in releases.";
        // Left empty because the test returns before comparing it.
        QTest::newRow("a standing journal record") << "journal" << "";
    }

    void infoNamesTheReleaseAModuleHolds()
    {
        QFETCH(QString, folder);
        QFETCH(QString, told);
        QVERIFY(QDir().mkpath(UserConfigFolder() + "/trusted-keys"));
        QVERIFY(QFile::copy(Maker.PublicFile, UserConfigFolder() + "/trusted-keys/maker.pub"));
        // One module serves both runs, so that info finds what write-app left in it.
        TSimulatedModule module;
        WriteSampleImageFile("app.xml", 100, 0x0100);
        // app.xml has no signature here; the write succeeds because no policy is set.
        QCOMPARE(runCli(module, {"write-app", "app.xml"}).Status, 0);
        QVERIFY(QDir().mkpath("releases"));
        // With 100 this is the same image as app.xml and must match. For "none" it is 102, so both
        // signed releases, 102 and 101, differ from the 100 the module holds.
        WriteSampleImageFile("releases/blink-1.4.2.xml", folder == "none" ? 102 : 100, 0x0100);
        WriteSampleImageFile("releases/blink-1.4.3.xml", 101, 0x0100);
        QVERIFY(MinisignFile(Keys.path(), Maker, Home->filePath("releases/blink-1.4.2.xml"), "release 1.4.2"));
        QVERIFY(MinisignFile(Keys.path(), Maker, Home->filePath("releases/blink-1.4.3.xml"), "release 1.4.3"));
        if (folder == "two") {
            QVERIFY(QFile::copy("app.xml", "releases/blink-copy.xml"));
            QVERIFY(MinisignFile(Keys.path(), Maker, Home->filePath("releases/blink-copy.xml"), "the same image"));
        }
        QVERIFY(QFile::copy("app.xml", "releases/unsigned.xml"));   // the very image, but nobody signed it
        // Kept beside the releases, and no release: never named.
        QVERIFY(QFile::copy(Maker.PublicFile, "releases/blink.pub"));
        writeFile("releases/NOTES.txt", "release 1.4.2 blinks at 2 Hz\n");
        // Recorded after the successful write above and never finished, so info meets it as the
        // standing record for this line.
        if (folder == "journal")   // a simulated line is known by the name its port is opened as
            TWriteJournal().Record(StartingWrite(NamedLineIdentity("\\\\.\\COM1"), "COM1", 0, "write-data", "other.bin", nullptr));

        const TCliResult info = runCli(module, {"--releases", "releases", "info"});
        const QStringList lines = info.Out.split('\n');
        QCOMPARE(info.Status, folder == "journal" ? 3 : 0);
        QVERIFY2(lines.value(0).startsWith("COM1 module 0: the bootloader answered"), qPrintable(info.Out));
        if (folder == "journal") {
            // Standard output may not even mention the releases folder, whose name contains the
            // word.
            QVERIFY2(!info.Out.contains("release"), qPrintable(info.Out));
            QVERIFY2(lines.value(1).startsWith("Its last write from this computer did not finish"), qPrintable(info.Out));
            return;
        }
        // Replaces each %1, so the row with two matches gets the key's id in both places.
        QCOMPARE(lines.value(1), told.replace("%1", Maker.KeyId));
        // The whole of standard error is compared, which also proves that blink.pub and NOTES.txt
        // are passed over in silence.
        QCOMPARE(info.Err, QStringLiteral("korvex-cli: releases/unsigned.xml is not counted as a release: not signed "
                                          "(there is no unsigned.xml.minisig).\n"));
    }

    void keysListsEachFolderAndNamesWhatHoldsNoKey()
    {
        QVERIFY(QDir().mkpath(MachineConfigFolder() + "/trusted-keys"));
        QVERIFY(QFile::copy(Maker.PublicFile, MachineConfigFolder() + "/trusted-keys/maker.pub"));
        // Eight base64 characters without padding carry 6 bytes, the count the expected error
        // names.
        writeFile(UserConfigFolder() + "/trusted-keys/broken.pub", "untrusted comment: cut\nRWTX29CZ\n");
        writeFile(UserConfigFolder() + "/policy.conf", "require-signed = yes\n");
        QString out, err;
        QTextStream outStream(&out), errStream(&err);
        // The result is 2 because of the broken key file, yet the listing is still written in
        // full.
        QCOMPARE(ListTrustedKeys(SigningRulesOfThisComputer(false), outStream, errStream), 2);
        const QString machineKeys = MachineConfigFolder() + "/trusted-keys";
        const QString userKeys = UserConfigFolder() + "/trusted-keys";
        // The broken file is reported on the error stream only; here the user's folder simply has
        // no keys.
        QCOMPARE(out, QStringLiteral("The machine's folder, %1 (set when Korvex was built; its keys and policy stand for "
                                     "every user):\n"
                                     "  %2  Blink board releases  (%1/maker.pub)\n"
                                     "Your folder, %3:\n"
                                     "  no keys\n"
                                     "Signatures are required by your policy (%4/policy.conf).\n")
                          .arg(machineKeys, Maker.KeyId, userKeys, UserConfigFolder()));
        QCOMPARE(err, QStringLiteral("korvex-cli: %1/broken.pub is not a minisign public key: line 2 holds 6 bytes, and "
                                     "should hold 42.\n").arg(userKeys));
    }

private:
    QTemporaryDir Keys;
    TMinisignKeyPair Maker;
    TMinisignKeyPair Stranger;
    // Held by pointer so that init() can leave one directory and enter another between rows.
    std::unique_ptr<TTemporaryCurrentDirectory> Home;
};

// Runs without a GUI application, so no display is needed. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSignedReleases)
#include "tst_SignedReleases.moc"
