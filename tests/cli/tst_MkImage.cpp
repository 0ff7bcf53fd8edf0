// korvex-mkimage as its user runs it: firmware in every format made into an image that must
// match one worked out by hand, --info on sound, unsound and foreign files, and every refusal
// with its exit status and message.

#include "platform/files/FileIo.h"
#include "storage/KorvexFileConverter.h"
#include "tests/firmware/FirmwareFixtures.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TestFiles.h"
#include "simulator/SimulatedTraffic.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <numeric>

namespace {

// Inputs every row may name: in.bin (100 bytes of binary), big.bin (65,536), fw.hex
// (OrdinaryHex), alias.hex (a link to fw.hex), wrap.elf (an ELF64 whose second segment wraps),
// note.txt (text), link.xml (a link to out.xml, which does not exist),
// bad-profile.xml (the hand-made ordinary.xml with a header digit that is no hex digit).
struct MkImageFolder {
    // Removed with everything in it when the folder object goes. Each test function builds its
    // own, and runs once per row, so no row finds the output of another.
    QTemporaryDir dir;

    MkImageFolder()
    {
        // refusalsSayWhy compares in.bin with a fresh SampleBody(100) afterwards, so the two must
        // stay the same size.
        ReplaceFileContent(dir.filePath("in.bin"), SampleBody(100));
        // One byte more than the 65,535 an image body can hold.
        ReplaceFileContent(dir.filePath("big.bin"), QByteArray(65536, '\0'));
        ReplaceFileContent(dir.filePath("fw.hex"), OrdinaryHex);
        ReplaceFileContent(dir.filePath("note.txt"), "Build 1.2, see the release notes\n");
        // The link dangles on purpose. A program that wrote through it would create out.xml, which
        // refusalsSayWhy checks for.
        QFile::link(dir.filePath("out.xml"), dir.filePath("link.xml"));
        QFile::link(dir.filePath("fw.hex"), dir.filePath("alias.hex"));
        // A segment at 1000, and one whose 16 bytes from FFFFFFFFFFFFFFF8 would wrap at 2^64.
        ReplaceFileContent(dir.filePath("wrap.elf"), elf64({{0x1000, "code"}, {0xFFFFFFFFFFFFFFF8ull, QByteArray(16, 'x')}}));
        // Only the first header digit changes, from 0 to Z, and the length stays the same, so the
        // bad digit is the one thing for --info to find.
        ReplaceFileContent(dir.filePath("bad-profile.xml"),
                           ReadWholeFile(fixture("ordinary.xml")).replace("0007BABC02001D42", "Z00B452ECEE5BD91"));
    }

    // The full path, for the test's own reading and writing; the program is given bare names.
    QString file(const QString &name) const { return dir.filePath(name); }

    // Runs the real program with the folder as its working directory, so that arguments can be
    // bare file names and messages repeat them just as short. The result holds the exit status and
    // both outputs.
    TProgramRun run(const QStringList &arguments) const
    {
        QProcess process;
        process.setWorkingDirectory(dir.path());
        process.start(QStringLiteral(KORVEX_MKIMAGE_PATH), arguments);
        return FinishedRun(process);
    }
};

} // namespace

// The tests drive the built program through MkImageFolder. Images it makes are read back with
// TKorvexFileConverter instead of being compared as text, while its reports and refusals are
// compared with what it prints.
class MkImageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hexBecomesTheHandMadeImage();
    void eachFormatIsMadeAndReported_data();
    void eachFormatIsMadeAndReported();
    void infoTellsWhatAFileIs_data();
    void infoTellsWhatAFileIs();
    void refusalsSayWhy_data();
    void refusalsSayWhy();
};

// The plain body of OrdinaryHex with word 2 0200 is the image tests/devicelink/fixtures/
// ordinary.xml was worked out for: header 0007 BABC 0200 1D42, stored body EE FE 0E 1E 2E 3E 4E.
void MkImageTest::hexBecomesTheHandMadeImage()
{
    const MkImageFolder folder;
    // Word 2 is given in hex here and in decimal in the format tests; both mean 512.
    const TProgramRun run = folder.run({"--word2", "0x200", "fw.hex", "out.xml"});
    QCOMPARE(run.ExitCode, 0);
    // The report goes to the error output and is compared whole. Its header line shows how the
    // words are made up: 0x0007 the body's length, 0xBABC its CRC, 0x0200 word 2, and last the
    // header's own CRC.
    QCOMPARE(run.Err, QStringLiteral("korvex-mkimage: wrote out.xml from fw.hex (Intel HEX)\n"
                                     "  data:    0x0100-0x0106\n"
                                     "  body:    7 bytes from 0x0100, CRC BABC\n"
                                     "  word 2:  512 (0x0200)\n"
                                     "  header:  0x0007 0xBABC 0x0200 0x1D42\n"));
    TKorvexFileConverter made;
    // Decode works on what LoadFromFile has read, so the order matters, and && skips it when
    // loading fails.
    QVERIFY(made.LoadFromFile(folder.file("out.xml")) && made.Decode());
    // Each header word is stored with its high byte first.
    QVERIFY(made.Header == TByteDinamicalArray({0x00, 0x07, 0xBA, 0xBC, 0x02, 0x00, 0x1D, 0x42}));
    // The header bytes add up to 0x1DE, of which the low byte 0xDE is added to each plain byte,
    // dropping any carry: plain 10 20 30 becomes EE FE 0E.
    QVERIFY(made.Body == TByteDinamicalArray({0xEE, 0xFE, 0x0E, 0x1E, 0x2E, 0x3E, 0x4E}));
}

void MkImageTest::eachFormatIsMadeAndReported_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("options");   // after --word2 512
    // The expected text may stop at "CRC ", as the body's CRC is not worked out for these rows.
    QTest::addColumn<QString>("report");        // the lines after the first
    QTest::addColumn<QByteArray>("body");   // the plain body
    // The data spans 0x10000 to 0x10011, 18 bytes. Four come from the first record and two from
    // the second, which leaves the 12 from 0x10004 to 0x1000F to be filled.
    QTest::newRow("S28, gaps filled with 00")
        << S28 << QStringList{"--fill", "0"}
        << "  data:    0x00010000-0x00010003, 0x00010010-0x00010011; gaps: 12 bytes filled with 00\n"
           "  body:    18 bytes from 0x00010000, CRC "
        << QByteArray::fromHex("A1A2A3A4000000000000000000000000B1B2");
    // The base lies one address below the data, so the body starts with one filled byte. With no
    // --fill that byte is FF.
    QTest::newRow("S37 from a lower base") << S37 << QStringList{"--base", "0x1FFFFFFF"}
                                           << "  data:    0x20000000-0x20000002; gaps: 1 byte filled with FF\n"
                                              "  body:    4 bytes from 0x1FFFFFFF, CRC "
                                           << QByteArray::fromHex("FFC0C1C2");
    QTest::newRow("ELF") << BigEndianElf32 << QStringList() << "  data:    0x0400-0x0402\n  body:    3 bytes from 0x0400, CRC "
                         << BigEndianElf32Body;
    // Without --format such input would be refused as text, as the "text" row of refusalsSayWhy
    // shows. A raw binary has no addresses of its own and starts at 0.
    QTest::newRow("text, told it is a binary") << QByteArray("HELLO") << QStringList{"--format", "bin"}
                                               << "  data:    0x0000-0x0004\n  body:    5 bytes from 0x0000, CRC "
                                               << QByteArray("HELLO");
    // The range reaches up to 0x100FF but the body ends with the data at 0x10011: a range picks
    // data and does not pad the body out to its own end. With the first record left out there is
    // no gap to fill either.
    QTest::newRow("S28, the second record alone by --range")
        << S28 << QStringList{"--range", "0x010010-0x0100FF"}
        << "  data:    0x00010010-0x00010011\n  body:    2 bytes from 0x00010010, CRC " << QByteArray::fromHex("B1B2");
    // Read as octal, 0512 would be 330 (0x014A).
    QTest::newRow("a leading zero is no octal") << S37 << QStringList{"--word2", "0512"} << "  word 2:  512 (0x0200)\n" << S37Body;
}

void MkImageTest::eachFormatIsMadeAndReported()
{
    QFETCH(QByteArray, input);
    QFETCH(QStringList, options);
    QFETCH(QString, report);
    QFETCH(QByteArray, body);
    const MkImageFolder folder;
    // The name tells nothing of the format, so it has to be found from the content or given by
    // --format.
    ReplaceFileContent(folder.file("fw.input"), input);
    // The row's options come after --word2 512 and before the two file names.
    const TProgramRun run = folder.run(QStringList{"--word2", "512"} + options + QStringList{"fw.input", "out.xml"});
    QCOMPARE(run.ExitCode, 0);
    // Only part of the report is compared, as the first line and the CRC are not in the row.
    QVERIFY2(run.Err.contains(report), qPrintable(run.Err));

    TKorvexFileConverter made;
    QVERIFY(made.LoadFromFile(folder.file("out.xml")) && made.Decode());
    // Checked before the loop below, which indexes the made body by the length of the expected
    // one.
    QCOMPARE(qsizetype(made.Body.Length()), body.size());
    // The stored body is the plain one raised by the sum of the header bytes.
    const std::span<const quint8> header = made.Header.View();
    // The sum is taken as an unsigned int and then cut to its low byte: 0x1DE gives 0xDE.
    const quint8 offset = quint8(std::accumulate(header.begin(), header.end(), 0u));
    // The cast back to a byte undoes the wrap of the addition: a stored 0E less DE is 30 again.
    for (qsizetype i = 0; i < body.size(); ++i)
        QCOMPARE(quint8(made.Body[i] - offset), quint8(body[i]));
}

void MkImageTest::infoTellsWhatAFileIs_data()
{
    QTest::addColumn<QString>("file");
    // 0 for a sound image, 1 for an image that fails its checks, 2 for a file that is no
    // application image or cannot be read.
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("sound") << fixture("ordinary.xml") << 0
                           << QStringLiteral("%1: a sound application image\n"
                                             "  body:    7 bytes, CRC BABC\n"
                                             "  word 2:  512 (0x0200)\n"
                                             "  header:  0x0007 0xBABC 0x0200 0x1D42, its CRC holds\n")
                                  .arg(fixture("ordinary.xml"))
                           << QString();
    // The header's own CRC holds, so the body's CRC is the only test that fails. The details are
    // still printed, and to standard output, as they are the answer asked for.
    QTest::newRow("body CRC wrong") << fixture("wrong-body-crc.xml") << 1
                                    << QStringLiteral("%1 is not a valid application image: the image body fails its CRC test\n"
                                                      "  body:    7 bytes, CRC BABD\n"
                                                      "  word 2:  512 (0x0200)\n"
                                                      "  header:  0x0007 0xBABD 0x0200 0x2A72, its CRC holds\n")
                                           .arg(fixture("wrong-body-crc.xml"))
                                    << QString();
    // What an undecodable header would leave behind is not told as the file's header.
    QTest::newRow("header not hex") << "bad-profile.xml" << 1
                                    << "bad-profile.xml is not a valid application image: the image header (Profile) "
                                       "holds \"Z\" at character 1, which is not a hex digit\n"
                                    << QString();
    // A firmware file that is recognised gets the command that would make an image of it; standard
    // output stays empty.
    QTest::newRow("Intel HEX") << "fw.hex" << 2 << QString()
                               << "korvex-mkimage: fw.hex is an Intel HEX file, not an application image; "
                                  "make one with korvex-mkimage --word2 N fw.hex IMAGE.xml\n";
    // The reason that follows is left out of the row, since only the start of the error output is
    // compared.
    QTest::newRow("something else") << "in.bin" << 2 << QString() << "korvex-mkimage: in.bin is not an application image: ";
    QTest::newRow("no file") << "none.xml" << 2 << QString() << "korvex-mkimage: none.xml: No such file";
}

void MkImageTest::infoTellsWhatAFileIs()
{
    QFETCH(QString, file);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const MkImageFolder folder;
    const TProgramRun run = folder.run({"--info", file});
    // Standard output must match in full, and is compared before the exit status so that a failure
    // shows the text first.
    QCOMPARE(run.Out, out);
    QVERIFY2(run.Err.startsWith(err), qPrintable(run.Err));
    QCOMPARE(run.ExitCode, exitCode);
}

void MkImageTest::refusalsSayWhy_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // big.bin is also too big to be an input, but the message expected is the one about the
    // existing output.
    QTest::newRow("output exists") << QStringList({"--word2", "1", "big.bin", "in.bin"}) << "in.bin exists; use --force to replace it.";
    // --force allows replacing a file, not writing through a link, even when the link leads
    // nowhere.
    QTest::newRow("output is a link") << QStringList({"--word2", "1", "--force", "in.bin", "link.xml"}) << "link.xml is a symbolic link";
    // Qt's command line parser adds --help-all along with its usual help option; here it has to be
    // unknown.
    QTest::newRow("help offers no Qt options") << QStringList({"--help-all"}) << "Unknown option 'help-all'";
    QTest::newRow("no word 2") << QStringList({"in.bin", "out.xml"}) << "--word2 is required: modules take header word 2";
    // One above the largest 16-bit number.
    QTest::newRow("word 2 too big") << QStringList({"--word2", "65536", "in.bin", "out.xml"})
                                    << "--word2 takes a number from 0 to 65535 (decimal, or hex as 0x200), not '65536'";
    QTest::newRow("word 2 not a number") << QStringList({"--word2", "lots", "in.bin", "out.xml"}) << "not 'lots'";
    // 2^32, one above the last 32-bit address.
    QTest::newRow("base not an address") << QStringList({"--word2", "1", "--base", "0x100000000", "fw.hex", "out.xml"})
                                         << "--base takes an address from 0 to 0xFFFFFFFF (decimal, or hex as 0x8000), not '0x100000000'";
    // 256, one above the largest byte.
    QTest::newRow("fill not a byte") << QStringList({"--word2", "1", "--fill", "0x100", "fw.hex", "out.xml"})
                                     << "--fill takes a byte from 0 to 255 (decimal, or hex as 0xFF), not '0x100'";
    QTest::newRow("unknown format") << QStringList({"--word2", "1", "--format", "ihex", "fw.hex", "out.xml"})
                                    << "--format takes hex, srec, elf or bin, not 'ihex'";
    QTest::newRow("one file") << QStringList({"--word2", "1", "in.bin"}) << "expected INPUT and OUTPUT, got 1 file name(s)";
    QTest::newRow("unknown option") << QStringList({"--word3", "1", "in.bin", "out.xml"}) << "Unknown option 'word3'";
    QTest::newRow("info with a making option") << QStringList({"--info", "--word2", "1", "fw.hex"})
                                               << "--info makes no image, so --word2 has nothing to do";
    QTest::newRow("info with two files") << QStringList({"--info", "fw.hex", "in.bin"}) << "--info takes one image file, got 2";
    QTest::newRow("body too big") << QStringList({"--word2", "1", "big.bin", "out.xml"})
                                  << "big.bin: raw binary of 65,536 bytes; an image body holds at most 65,535";
    QTest::newRow("text") << QStringList({"--word2", "1", "note.txt", "out.xml"})
                          << "note.txt: looks like text, not a firmware binary: give --format bin if it is one";
    // The data of fw.hex starts at 0x0100, one below this base. The row expects a refusal, not a
    // body with its first byte cut off.
    QTest::newRow("data below the base") << QStringList({"--word2", "1", "--base", "0x101", "fw.hex", "out.xml"})
                                         << "fw.hex: Intel HEX holds data at 0x0100, below the base address 0x0101";
    QTest::newRow("no input") << QStringList({"--word2", "1", "none.bin", "out.xml"}) << "No such file";
    // --force replaces an output but never the input it is being made from.
    QTest::newRow("output is the input, even with --force") << QStringList({"--force", "--word2", "1", "fw.hex", "fw.hex"})
                                                            << "korvex-mkimage: fw.hex is the input fw.hex itself";
    // The two names differ as text, so the check has to compare the files they lead to.
    QTest::newRow("output is the input by another path")
        << QStringList({"--force", "--word2", "1", "fw.hex", "./fw.hex"}) << "./fw.hex is the input fw.hex itself";
    // The link leads to the input, and that is what the message says, not that it is a link, as
    // for link.xml.
    QTest::newRow("output is a link to the input") << QStringList({"--force", "--word2", "1", "fw.hex", "alias.hex"})
                                                   << "alias.hex is the input fw.hex itself";
    // 0xFFFFFFFFFFFFFFF8 plus 16 is 8 in 64-bit arithmetic, an end that looks small and valid, so
    // a check of the wrapped end alone would let the segment through. Segments are counted from 0,
    // which makes this one segment 1.
    QTest::newRow("a segment wrapping at 2^64")
        << QStringList({"--word2", "1", "wrap.elf", "out.xml"})
        << "wrap.elf: ELF executable data at 0xFFFFFFFFFFFFFFF8 (segment 1) runs past the last 32-bit address\n";
    QTest::newRow("range not LOW-HIGH") << QStringList({"--word2", "1", "--range", "0x100", "fw.hex", "out.xml"})
                                        << "--range takes LOW-HIGH, two addresses from 0 to 0xFFFFFFFF with LOW not above "
                                           "HIGH (for example 0x0000-0x7FFF), not '0x100'";
    QTest::newRow("range upside down") << QStringList({"--word2", "1", "--range", "0x200-0x100", "fw.hex", "out.xml"})
                                       << "not '0x200-0x100'";
    // The contradiction is what must be told, although fw.hex as Intel HEX has no sections at all,
    // as the next row shows.
    QTest::newRow("section kept and removed")
        << QStringList({"--word2", "1", "--section", ".text", "--remove-section", ".text", "fw.hex", "out.xml"})
        << "--section .text and --remove-section .text contradict each other";
    QTest::newRow("section of a HEX file") << QStringList({"--word2", "1", "--remove-section", ".eeprom", "fw.hex", "out.xml"})
                                           << "fw.hex: Intel HEX has no sections to pick";
    QTest::newRow("info with a range") << QStringList({"--info", "--range", "0-1", "fw.hex"})
                                       << "--info makes no image, so --range has nothing to do";
}

// Refused arguments and inputs end with status 2 and leave every file as it was.
void MkImageTest::refusalsSayWhy()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const MkImageFolder folder;
    const TProgramRun run = folder.run(arguments);
    // The message is checked before the status, so that a failure prints what the program said.
    QVERIFY2(run.Err.contains(message), qPrintable(run.Err));
    QCOMPARE(run.ExitCode, 2);
    // Also catches a write through link.xml, which would create this file.
    QVERIFY(!QFileInfo::exists(folder.file("out.xml")));
    // in.bin is the output named in the "output exists" row, so it must come through unchanged.
    QCOMPARE(ReadWholeFile(folder.file("in.bin")), SampleBody(100));
    // fw.hex is input and output at once in three rows, the last two by another path and by a
    // link. Writing to it in any of them would show here.
    QCOMPARE(ReadWholeFile(folder.file("fw.hex")), OrdinaryHex);
}

// The program under test is a process of its own; this one needs only Qt's core application,
// without a display.
QTEST_GUILESS_MAIN(MkImageTest)
#include "tst_MkImage.moc"
