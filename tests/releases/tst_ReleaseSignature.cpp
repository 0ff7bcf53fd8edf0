// A release's signature against signatures made by minisign itself: both algorithms, every way a
// file or its signature can be changed, every way a signature file can be malformed, and what
// each comes to under a policy.

#include "releases/ReleaseSignature.h"

#include "releases/MinisignSignature.h"

#include "tests/support/Minisign.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A file that is missing or cannot be opened reads as empty, which the rows without a signature
// file depend on.
QByteArray readAll(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns nothing because QVERIFY and QCOMPARE leave the function by a plain return. A failure
// here marks the test as failed but ends only this helper, not its caller.
void writeAll(const QString &fileName, const QByteArray &content)
{
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

// The lines of a signature file, changed one at a time.
void replaceLine(const QString &fileName, int index, const QByteArray &line)
{
    QList<QByteArray> lines = readAll(fileName).split('\n');
    lines[index] = line;
    writeAll(fileName, lines.join('\n'));
}

} // namespace

// Two key pairs are made once and used by every row: Maker's public key goes into the trusted
// folder, Stranger's does not. The first test signs real files, changes one thing and checks them;
// the second builds results by hand and asks only what the policy makes of them.
class TestReleaseSignature : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs this before the other tests and runs none of them if it fails, so they can rely
    // on the keys being there.
    void initTestCase()
    {
        QVERIFY(Home.isValid());
        const auto maker = MakeMinisignKeys(Home.path(), "maker", "Blink board releases");
        const auto stranger = MakeMinisignKeys(Home.path(), "stranger");
        // Both results are looked at before they are dereferenced below.
        QVERIFY(maker && stranger);
        Maker = *maker;
        Stranger = *stranger;
        // Only the maker's key is copied here. Putting the stranger's beside it would turn the
        // unknown key row into a trusted one.
        QDir().mkpath(Home.filePath("keys"));
        QVERIFY(QFile::copy(Maker.PublicFile, Home.filePath("keys/maker.pub")));
        Keys = TTrustedKeys::From({{TKeyFolderKind::User, Home.filePath("keys")}});
        QCOMPARE(Keys.Keys.size(), 1);
        QVERIFY(Keys.Problems.isEmpty());
    }

    // The status travels as an int, so the enum needs no registration with Qt. An empty reason
    // matches any reason, because every text contains the empty one.
    void signatureOfTheBytesRead_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reason");   // a part of it

        const auto row = [](const char *name, const char *change, TSignatureStatus status, const char *reason = "") {
            QTest::newRow(name) << QString::fromLatin1(change) << int(status) << QString::fromLatin1(reason);
        };
        row("hashed, as minisign signs by default", "none", TSignatureStatus::Trusted);
        row("the file itself, the earlier form", "legacy", TSignatureStatus::Trusted);
        row("one byte of the body changed", "body byte", TSignatureStatus::DoesNotVerify, "the file is not the one that was signed");
        row("the bytes read differ from the file", "bytes read", TSignatureStatus::DoesNotVerify, "the file is not the one that was signed");
        row("the trusted comment changed", "trusted comment", TSignatureStatus::DoesNotVerify, "the trusted comment is not the one that was signed");
        row("a signature of another file", "other file", TSignatureStatus::DoesNotVerify, "the file is not the one that was signed");
        row("by a key nobody trusts", "other key", TSignatureStatus::UnknownKey);
        row("no signature file", "missing", TSignatureStatus::Unsigned);
        row("cut short after two lines", "truncated", TSignatureStatus::Malformed, "it has 2 lines, and needs 4 lines");
        // A signature line holds 74 bytes: 2 for the algorithm, 8 for the key's ID and 64 for the
        // signature.
        row("the signature line cut short", "short line", TSignatureStatus::Malformed, "line 2 holds 50 bytes, and should hold 74");
        row("the signature line not base64", "bad base64", TSignatureStatus::Malformed, "line 2 is not base64 text");
        row("the global signature not base64", "bad global", TSignatureStatus::Malformed, "line 4 is not base64 text");
        row("no untrusted comment line", "no comment", TSignatureStatus::Malformed, "line 1 does not begin with \"untrusted comment: \"");
        // 5858 is "XX" in hexadecimal, the two letters this row puts in place of the algorithm.
        row("an unknown algorithm", "algorithm", TSignatureStatus::Malformed, "its algorithm is 5858");
        row("a line more", "extra line", TSignatureStatus::Malformed, "it has 5 lines, more than the 4");
        row("100 MB", "huge", TSignatureStatus::Malformed, "too large");
        row("a folder", "folder", TSignatureStatus::Malformed, "");
    }

    void signatureOfTheBytesRead()
    {
        QFETCH(QString, change);
        QFETCH(int, status);
        QFETCH(QString, reason);
        // Each row gets a file of its own, such as blink-a-folder.xml, so no signature left by an
        // earlier row is found by a later one.
        const QString file = Home.filePath(QStringLiteral("blink-%1.xml").arg(QTest::currentDataTag()).replace(' ', '-'));
        const QString signature = SignatureFileOf(file);
        QByteArray content("<config Application=\"TarselKorvex\">image body bytes</config>\n");
        writeAll(file, content);
        const QString comment = QStringLiteral("release 1.4.2 for the blink board");
        const TMinisignKeyPair &key = change == "other key" ? Stranger : Maker;
        // These two rows need the signature's name to be free: one expects nothing there, the
        // other makes a folder of that name.
        if (change != "missing" && change != "folder")
            QVERIFY(MinisignFile(Home.path(), key, file, comment, change == "legacy"));

        // Read after signing and before any change. Where nothing was signed this is a single
        // empty element, so the branches of those rows must not index into it.
        const QList<QByteArray> lines = readAll(signature).split('\n');
        if (change == "body byte") {
            // Byte 20 is the quotation mark that opens the attribute's value, so 'x' is sure to
            // differ. The file is written again to keep it equal to the bytes checked.
            content[20] = 'x';
            writeAll(file, content);
        } else if (change == "bytes read") {
            content[20] = 'x';   // the file stays as it was signed
        } else if (change == "trusted comment") {
            replaceLine(signature, 2, "trusted comment: release 1.4.3 for the blink board");
        } else if (change == "other file") {
            const QString other = Home.filePath("other.xml");
            writeAll(other, "another image");
            QVERIFY(MinisignFile(Home.path(), Maker, other, comment));
            // QFile::copy does not replace a file that exists, so the signature made above has to
            // go first.
            QFile::remove(signature);
            QVERIFY(QFile::copy(SignatureFileOf(other), signature));
        } else if (change == "truncated") {
            writeAll(signature, lines[0] + '\n' + lines[1] + '\n');
        } else if (change == "short line") {
            // Cuts the decoded bytes, not the text, and encodes them again. The line stays proper
            // base64 and only its length is wrong.
            replaceLine(signature, 1, QByteArray::fromBase64(lines[1]).first(50).toBase64());
        } else if (change == "bad base64") {
            // The asterisks and the space are outside the base64 alphabet.
            replaceLine(signature, 1, "RUTX29CZxx7tmP9EDyIS*not base64*");
        } else if (change == "bad global") {
            replaceLine(signature, 3, lines[3].first(20) + "%%");
        } else if (change == "no comment") {
            replaceLine(signature, 0, "comment: none");
        } else if (change == "algorithm") {
            // Swaps the first two bytes and keeps the other 72, so the length is still 74 and only
            // the algorithm is left to object to.
            replaceLine(signature, 1, ("XX" + QByteArray::fromBase64(lines[1]).sliced(2)).toBase64());
        } else if (change == "extra line") {
            writeAll(signature, readAll(signature) + "one line more\n");
        } else if (change == "huge") {
            QFile huge(signature);
            // Opened without truncating, so the real signature stays at the start and size alone
            // is the reason to refuse it.
            QVERIFY(huge.open(QIODevice::ReadWrite));
            QVERIFY(huge.resize(100 * 1024 * 1024));   // sparse: made at once, never read
        } else if (change == "folder") {
            // Something does stand under the signature's name, so the result is Malformed and not
            // Unsigned.
            QVERIFY(QDir().mkpath(signature));
        }

        // The bytes are passed beside the file's name. The row "bytes read" shows that the verdict
        // is on these bytes, not on what the file holds.
        const TReleaseSignature checked = CheckReleaseSignature(file, content, Keys);
        QCOMPARE(int(checked.Status), status);
        QVERIFY2(checked.Reason.contains(reason), qPrintable(checked.Reason));
        QCOMPARE(checked.SignatureFile, signature);
        if (checked.Status == TSignatureStatus::Trusted) {
            QCOMPARE(checked.TrustedComment, comment);
            // The text in parentheses is the comment given to the maker's key in initTestCase, and
            // the quoted one is the signed comment.
            QCOMPARE(checked.Sentence("blink.xml"),
                     QStringLiteral("blink.xml: signed by key %1 (Blink board releases): \"%2\"").arg(Maker.KeyId, comment));
        } else {
            QVERIFY(checked.TrustedComment.isEmpty());   // nothing unverified is shown as signed
        }
        // The ID has to be shown so that the user can tell which key is not known.
        if (checked.Status == TSignatureStatus::UnknownKey)
            QVERIFY2(checked.Sentence("blink.xml").contains(Stranger.KeyId), qPrintable(checked.Sentence("blink.xml")));
    }

    // What may be written: a false claim of origin never, the unsigned and the unknown only
    // without a policy; every refusal says what is missing.
    void refusalUnderThePolicy_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("required");
        QTest::addColumn<QString>("refusal");   // a part of it; empty: written

        const auto row = [](const char *name, TSignatureStatus status, bool required, const char *refusal) {
            QTest::newRow(name) << int(status) << required << QString::fromLatin1(refusal);
        };
        // The last two rows have no policy and are refused all the same, while unsigned and
        // unknown key are refused only in the rows that require a signature.
        row("trusted, required", TSignatureStatus::Trusted, true, "");
        row("trusted", TSignatureStatus::Trusted, false, "");
        row("unsigned", TSignatureStatus::Unsigned, false, "");
        row("unknown key", TSignatureStatus::UnknownKey, false, "");
        row("unsigned, required", TSignatureStatus::Unsigned, true, "not signed (there is no blink.xml.minisig), and the machine's policy");
        row("unknown key, required", TSignatureStatus::UnknownKey, true, "signed by key 0123456789ABCDEF, which is in no trusted-keys folder, and the machine's");
        row("does not verify", TSignatureStatus::DoesNotVerify, false, "does not verify: changed");
        row("malformed", TSignatureStatus::Malformed, false, "blink.xml.minisig is not a minisign signature: changed");
    }

    // No file is read here. Every row gets the same key ID and reason, whether or not its status
    // uses them.
    void refusalUnderThePolicy()
    {
        QFETCH(int, status);
        QFETCH(bool, required);
        QFETCH(QString, refusal);
        const TReleaseSignature signature{.Status = TSignatureStatus(status), .SignatureFile = "blink.xml.minisig",
                                          .KeyId = "0123456789ABCDEF", .Reason = "changed"};
        const TSigningPolicy policy{required, required ? "the machine's policy (/etc/korvex/policy.conf)" : ""};
        const QString refused = signature.Refusal("blink.xml", policy);
        // Needed beside the next check: any text contains the empty one, so a refusal where none
        // is expected would pass there.
        QCOMPARE(refused.isEmpty(), refusal.isEmpty());
        QVERIFY2(refused.contains(refusal), qPrintable(refused));
        if (!refused.isEmpty())
            QVERIFY(refused.startsWith("blink.xml is not written: "));
    }

private:
    // The folder and everything in it, keys included, is removed when the test object is
    // destroyed.
    QTemporaryDir Home;
    TMinisignKeyPair Maker;
    TMinisignKeyPair Stranger;
    TTrustedKeys Keys;
};

QTEST_GUILESS_MAIN(TestReleaseSignature)
#include "tst_ReleaseSignature.moc"
