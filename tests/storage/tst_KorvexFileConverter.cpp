// The application image file: hex decoding, the failure table over fixture files, the body
// length limit, and a bounded fuzz run over damaged and hostile files.

#include "storage/KorvexFileConverter.h"
#include "tests/support/HostileInput.h"
#include "tests/support/TestFiles.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// Checks the path from an image file to bytes: LoadFromFile reads the XML into Store, and Decode
// turns its hex text into Header and Body. The two steps fail separately, and ErrorString belongs
// to the step that ran last, so a load's reason must be read before Decode is called. A failed
// load leaves an empty item list but keeps the earlier Profile. The tests compare bytes as
// lower-case hex, and build large or damaged images with the helpers here.
QByteArray hexOf(const TByteDinamicalArray &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.Data()), bytes.Length()).toHex();
}

// The header and body that image/valid.xml decodes to. The header also serves as the Profile of
// the images built below.
const QByteArray ValidHeader = "00030a0b0c0d0e0f";
const QByteArray ValidBody = "010203";

// An image whose body is `length` bytes counting up, in pieces of 32 bytes.
QByteArray imageWithBody(qsizetype length)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<config Application=\"TarselKorvex\" Version=\"1\">\n  <FirmwareList>\n";
    // One Item per 32 bytes, the last one shorter if need be: a length of 200 gives six full
    // pieces and one of 8 bytes.
    for (qsizetype at = 0; at < length; at += 32) {
        QByteArray piece;
        // The value wraps at 256, so byte 256 of the body is 0 again.
        for (qsizetype i = at; i < std::min(length, at + 32); ++i)
            piece.append(char(i));
        xml += "    <Item>\n      <Code>" + piece.toHex().toUpper() + "</Code>\n    </Item>\n";
    }
    return xml + "  </FirmwareList>\n  <Profile>" + ValidHeader + "</Profile>\n</config>\n";
}

// One random damage: a byte changed, inserted or removed, a run removed or doubled, or the end cut.
QByteArray mutated(QByteArray content, QRandomGenerator &random)
{
    // One to three edits, since bounded(3) yields 0, 1 or 2.
    const int edits = 1 + random.bounded(3);
    // Edits can shrink the content to nothing, and then there is no position left to draw.
    for (int e = 0; e < edits && !content.isEmpty(); ++e) {
        const qsizetype at = random.bounded(content.size());
        // The run is 1 to 16 bytes but stops at the end: at position 7 of 10 bytes it is at most
        // 3.
        const qsizetype run = std::min<qsizetype>(content.size() - at, 1 + random.bounded(16));
        switch (random.bounded(6)) {
        case 0:
            content[at] = char(random.bounded(256));
            break;
        case 1:
            content.insert(at, char(random.bounded(256)));
            break;
        case 2:
            content.remove(at, 1);
            break;
        case 3:
            content.remove(at, run);
            break;
        case 4:
            // mid makes its copy before insert moves anything, so the run ends up twice in a row.
            content.insert(at, content.mid(at, run));
            break;
        case 5:
            // A cut at position 0 empties the content, which ends the loop.
            content.truncate(at);
            break;
        }
    }
    return content;
}

} // namespace

class TestKorvexFileConverter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void hexToBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QByteArray>("dest");
        QTest::newRow("lower case") << "0a" << 0 << 1 << true << QByteArray("0a");
        QTest::newRow("upper case") << "0A" << 0 << 1 << true << QByteArray("0a");
        // All 22 digits, both cases, make 11 bytes; the expected text is lower case because toHex
        // writes it so.
        QTest::newRow("every digit") << "0123456789abcdefABCDEF" << 0 << 11 << true
                                     << QByteArray("0123456789abcdefabcdef");
        // Byte 0 lies before the offset and keeps its fill value.
        QTest::newRow("at an offset") << "0a1B" << 1 << 3 << true << QByteArray("ee0a1b");
        // No digits is a success that writes nothing, so the fill value stays.
        QTest::newRow("empty") << "" << 0 << 1 << true << QByteArray("ee");
        QTest::newRow("odd length writes nothing") << "0a1" << 0 << 2 << false << QByteArray("eeee");
        // Decoding goes pair by pair: 01 is stored, zz stops it, and 03 is not reached.
        QTest::newRow("bad pair keeps the bytes before it") << "01zz03" << 0 << 3 << false << QByteArray("01eeee");
        // General number parsing accepts a leading space or sign, so this row and the next two
        // hold the decoder to plain hex digits.
        QTest::newRow("space") << " 1" << 0 << 1 << false << QByteArray("ee");
        QTest::newRow("sign") << "+1" << 0 << 1 << false << QByteArray("ee");
        QTest::newRow("prefix") << "0x01" << 0 << 2 << false << QByteArray("eeee");
        // Unicode counts these as the digits 0 and 1, but only the ASCII ones are hex digits here.
        QTest::newRow("full-width digits") << QStringLiteral("\uFF10\uFF11") << 0 << 1 << false << QByteArray("ee");
        // Two bytes from offset 1 need a length of 3. The first would fit, yet it is not written
        // either.
        QTest::newRow("does not fit writes nothing") << "0102" << 1 << 2 << false << QByteArray("eeee");
    }

    void hexToBytes()
    {
        QFETCH(QString, text);
        QFETCH(int, offset);
        QFETCH(int, length);
        TByteDinamicalArray dest;
        dest.SetLength(length);
        // The fill makes untouched bytes visible: they show up as ee in the expected result.
        std::fill(dest.Data(), dest.Data() + length, quint8(0xEE));
        QTEST(HexToBytes(text, dest, quint16(offset)), "result");
        QTEST(hexOf(dest), "dest");
    }

    // Each row starts from a converter that has read valid.xml, to show what a load keeps, and
    // says which rule of the file the converter finds broken.
    void failureTable_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("loaded");
        // Decode has its own column because it can succeed after a failed load, on what the
        // converter still holds.
        QTest::addColumn<bool>("decoded");
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("reason");
        const QString secondCode = QStringLiteral("the Code of item 2 of the FirmwareList ");
        QTest::newRow("valid") << "image/valid.xml" << true << true << ValidHeader << ValidBody << "";
        QTest::newRow("any order, lower case") << "image/profile-first.xml" << true << true << ValidHeader << ValidBody << "";
        QTest::newRow("any version") << "image/version-any.xml" << true << true << ValidHeader << ValidBody << "";
        QTest::newRow("version of 40 digits") << "image/version-40-digits.xml" << true << true << ValidHeader << ValidBody << "";
        // Nothing new was read, so the header is still the one from valid.xml, while the body is
        // empty because the item list is.
        QTest::newRow("no file") << "image/missing.xml" << false << true << ValidHeader << QByteArray()
                                 << "the file does not exist";
        QTest::newRow("not well-formed") << "image/not-well-formed.xml" << false << true << ValidHeader << QByteArray()
                                         << "line 11, column 18: Premature end of document.";
        QTest::newRow("tags that do not match") << "image/tag-mismatch.xml" << false << true << ValidHeader << QByteArray()
                                                << "line 8, column 21: Opening and ending tag mismatch.";
        QTest::newRow("root named otherwise") << "image/root-other.xml" << false << true << ValidHeader << QByteArray()
                                              << "the root element is <settings>, not <config>";
        QTest::newRow("Application missing") << "image/application-missing.xml" << false << true << ValidHeader
                                             << QByteArray() << "the root element has no Application attribute";
        QTest::newRow("Application other")
            << "image/application-other.xml" << false << true << ValidHeader << QByteArray()
            << "the file belongs to another application: Application is \"tarselkorvex\", not \"TarselKorvex\"";
        QTest::newRow("Version missing") << "image/version-missing.xml" << false << true << ValidHeader << QByteArray()
                                         << "the root element has no Version attribute";
        QTest::newRow("Version not a number") << "image/version-text.xml" << false << true << ValidHeader << QByteArray()
                                              << "the root's Version \"v1\" is not a number";
        QTest::newRow("document type") << "image/doctype.xml" << false << true << ValidHeader << QByteArray()
                                       << "a document type declaration is not accepted";
        QTest::newRow("entity expansion") << "xml/billion-laughs.xml" << false << true << ValidHeader << QByteArray()
                                          << "a document type declaration is not accepted";
        QTest::newRow("Code holding markup") << "image/code-with-markup.xml" << false << true << ValidHeader
                                             << QByteArray() << "element Code holds more than text";
        // From here to the sign row the XML is sound and the load succeeds; the fault is in the
        // hex text, so Decode is what fails. The header and body columns are left empty, as
        // failureTable compares them only after a successful Decode.
        QTest::newRow("Profile odd") << "image/profile-odd.xml" << true << false << QByteArray() << QByteArray()
                                     << "the image header (Profile) has an odd number of hex digits (15)";
        // Characters are counted from 1, and a space is named by its code point because it could
        // not be seen in quotes.
        QTest::newRow("Profile not hex") << "image/profile-not-hex.xml" << true << false << QByteArray() << QByteArray()
                                         << "the image header (Profile) holds U+0020 at character 16, which is not a hex digit";
        QTest::newRow("Code odd") << "image/code-odd.xml" << true << false << QByteArray() << QByteArray()
                                  << secondCode + "has an odd number of hex digits (3)";
        QTest::newRow("Code not hex") << "image/code-not-hex.xml" << true << false << QByteArray() << QByteArray()
                                      << secondCode + "holds \"G\" at character 2, which is not a hex digit";
        QTest::newRow("Code with spaces") << "image/code-with-spaces.xml" << true << false << QByteArray() << QByteArray()
                                          << "the Code of item 1 of the FirmwareList holds U+0020 at character 1, which is not a hex digit";
        QTest::newRow("Code with sign") << "image/code-with-sign.xml" << true << false << QByteArray() << QByteArray()
                                        << secondCode + "holds \"+\" at character 1, which is not a hex digit";
        // An Item that brings no Code adds no bytes and is not an error.
        QTest::newRow("Item without Code") << "image/item-without-code.xml" << true << true << ValidHeader << ValidBody << "";
        QTest::newRow("Item with empty Code") << "image/item-with-empty-code.xml" << true << true << ValidHeader << ValidBody << "";
        // The header's length is not checked: 6 bytes pass as well as 8.
        QTest::newRow("Profile short") << "image/profile-short.xml" << true << true << QByteArray("000102030405") << ValidBody << "";
        // The header comes from valid.xml and the body from this file, so a load without a Profile
        // mixes old and new.
        QTest::newRow("Profile missing keeps the last one") << "image/profile-missing.xml" << true << true << ValidHeader
                                                           << QByteArray("aabb") << "";
    }

    // The reason comes from the step that failed: the load's when it failed, else the decoding's.
    void failureTable()
    {
        QFETCH(QString, file);
        QFETCH(bool, loaded);
        QFETCH(bool, decoded);
        TKorvexFileConverter converter;
        // These two calls leave the known header and body behind that the rows measure against.
        QVERIFY(converter.LoadFromFile(fixture("image/valid.xml")));
        QVERIFY(converter.Decode());

        QCOMPARE(converter.LoadFromFile(fixture(file)), loaded);
        // Taken before Decode, which sets the error text anew and would wipe the load's reason.
        const QString loadReason = converter.ErrorString();
        QCOMPARE(converter.Decode(), decoded);
        QTEST(loaded ? converter.ErrorString() : loadReason, "reason");
        if (decoded) {
            QVERIFY(converter.ErrorString().isEmpty());
            QTEST(hexOf(converter.Header), "header");
            QTEST(hexOf(converter.Body), "body");
        }
    }

    void loadingTwiceGivesTheSameImage()
    {
        TKorvexFileConverter converter;
        QVERIFY(converter.LoadFromFile(fixture("image/valid.xml")));
        QVERIFY(converter.Decode());
        const TByteDinamicalArray header = converter.Header;
        const TByteDinamicalArray body = converter.Body;
        QVERIFY(converter.LoadFromFile(fixture("image/valid.xml")));
        QVERIFY(converter.Decode());
        QCOMPARE(converter.Header, header);
        QCOMPARE(converter.Body, body);
        // The second load must replace the items. Had it added to them, there would be 4 and the
        // body would be 010203010203.
        QCOMPARE(converter.Store->FirmwareList->Count(), 2);
    }

    void emptyProfileDecodesToAnEmptyHeader()
    {
        TKorvexFileConverter converter;
        // On a fresh converter a failed load leaves no Profile and no items, and decoding nothing
        // is a success.
        QVERIFY(!converter.LoadFromFile(fixture("image/missing.xml")));
        QVERIFY(converter.Decode());
        QCOMPARE(converter.Header.Length(), 0);
        QCOMPARE(converter.Body.Length(), 0);
    }

    void bodyLengthLimit_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("decoded");
        // The limit is 65535 bytes, which takes 2048 items, the last one of 31 bytes.
        QTest::newRow("largest body") << int(MaxImageBodySize) << true;
        QTest::newRow("one byte more") << int(MaxImageBodySize) + 1 << false;
    }

    void bodyLengthLimit()
    {
        QFETCH(int, length);
        QFETCH(bool, decoded);
        QTemporaryDir folder;
        const QString fileName = folder.filePath("image.xml");
        QVERIFY(writeFile(fileName, imageWithBody(length)));
        TKorvexFileConverter converter;
        // A marker that no built image yields, to show whether a refused Decode touched the body.
        converter.Body = {9, 9};
        QVERIFY(converter.LoadFromFile(fileName));
        QCOMPARE(converter.Decode(), decoded);
        if (decoded) {
            QCOMPARE(converter.Body.Length(), length);
            // For the largest body this is byte 65534, whose value is 65534 & 0xFF, or 254.
            QCOMPARE(converter.Body[length - 1], quint8((length - 1) & 0xFF));
            QCOMPARE(converter.Body[256], quint8(0));
        } else {
            QCOMPARE(converter.Body, TByteDinamicalArray({9, 9}));   // refused before it was touched
            QCOMPARE(converter.ErrorString(), QStringLiteral("the image body holds 65536 bytes, more than the 65535 an image can hold"));
        }
    }

    // Damaged image files must load or fail, never crash or hang; what decodes stays within the
    // format's limits.
    void damagedFilesAreHandled()
    {
        // Rounds take the two seeds in turn: the small fixture, and an image of seven items that
        // gives the damage more structure to hit.
        const QByteArray seeds[] = {readFile(fixture("image/valid.xml")), imageWithBody(200)};
        QVERIFY(!seeds[0].isEmpty());
        QTemporaryDir folder;
        const QString fileName = folder.filePath("damaged.xml");
        // A fixed seed repeats the same damage on each run, so a failing round can be reproduced.
        QRandomGenerator random(20240611);
        // One converter serves all 3000 rounds, so what an earlier round left behind is put to the
        // test too.
        TKorvexFileConverter converter;
        int decodedImages = 0;
        for (int round = 0; round < 3000; ++round) {
            QVERIFY(writeFile(fileName, mutated(seeds[round % 2], random)));
            // The result is ignored on purpose: Decode has to cope with the state after a failed
            // load as well.
            converter.LoadFromFile(fileName);
            if (converter.Decode()) {
                ++decodedImages;
                QVERIFY(converter.Body.Length() <= MaxImageBodySize);
                // Two hex digits make one header byte, so a decoded header is exactly half as long
                // as the Profile text.
                QCOMPARE(converter.Header.Length() * 2, converter.Store->Profile.size());
            }
        }
        // If no round got through Decode, the two checks in the loop would never have run.
        QVERIFY(decodedImages > 0);
    }

    // The shapes that cost a reader the most, at the largest size accepted: each fails with its
    // reason, and no earlier load leaks into the outcome.
    void hostileFilesFail_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        // The shapes come from the shared helper, so one added there becomes a row here.
        for (const THostileShape &shape : HostileShapes())
            QTest::newRow(qPrintable(shape.Name)) << shape.Content << shape.Reason;
    }

    void hostileFilesFail()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QTemporaryDir folder;
        const QString fileName = folder.filePath("hostile.xml");
        QVERIFY(writeFile(fileName, content));
        TKorvexFileConverter converter;
        // Either step may be the one that fails. When the load fails, && skips Decode, so the
        // load's reason is still there for the next check.
        QVERIFY(!(converter.LoadFromFile(fileName) && converter.Decode()));
        QVERIFY2(converter.ErrorString().contains(reason), qPrintable(converter.ErrorString()));
    }

    // What is not a regular file is neither waited on nor read.
    void namesThatAreNoFileFail()
    {
        QTemporaryDir folder;
        QStringList names = {folder.path()};
#ifdef Q_OS_UNIX
        const QString pipe = folder.filePath("pipe.xml");
        // Nobody writes to this pipe, so a plain open for reading would wait for ever.
        QVERIFY(mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        names << pipe << QStringLiteral("/dev/zero");
#endif
        TKorvexFileConverter converter;
        // The same converter takes the names one after another, and a refusal must not change how
        // the next one is treated.
        for (const QString &name : names) {
            QVERIFY(!converter.LoadFromFile(name));
            QCOMPARE(converter.ErrorString(), QStringLiteral("not a regular file (a folder, a device or a pipe)"));
        }
    }
};

// The class is declared in a .cpp file, so its moc output has to be included here, after the full
// declaration.
QTEST_GUILESS_MAIN(TestKorvexFileConverter)
#include "tst_KorvexFileConverter.moc"
