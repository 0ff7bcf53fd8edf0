// Firmware inputs made into image bodies: the hand-written fixtures of FirmwareFixtures.h, an
// ELF executable and an object file made at test time by the assembler and linker, and each
// refusal with the numbers it must give.

#include "tests/firmware/FirmwareFixtures.h"
#include "tests/support/TestFiles.h"
#include "firmware/FirmwareInput.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The program part of a firmware (four bytes at 1000), its initialised data stored right after
// it (two bytes, run at 8000 but stored at 1008: AT() sets the physical address) and 16 bytes
// of .bss, which take memory at run time and no place in the image.
constexpr char Assembly[] = "    .section .text,\"ax\"\n"
                            "    .globl start\n"
                            "start:\n"
                            "    .byte 0xDE, 0xAD, 0xBE, 0xEF\n"
                            "    .section .data,\"aw\"\n"
                            "    .byte 0x12, 0x34\n"
                            "    .section .bss,\"aw\",@nobits\n"
                            "    .skip 16\n";
// Naming the segments in PHDRS without FILEHDR keeps the ELF headers out of both of them. Data is
// stored at 1000-1003 and 1008-1009, which leaves 1004-1007 as the four filled bytes of the body
// below. Because .bss shares the data segment, that segment takes more memory than it has file
// bytes. /DISCARD/ drops note sections a toolchain may add, which would otherwise need a place in
// the layout.
constexpr char LinkerScript[] = "ENTRY(start)\n"
                                "PHDRS { text PT_LOAD; data PT_LOAD; }\n"
                                "SECTIONS {\n"
                                "  .text 0x1000 : { *(.text) } :text\n"
                                "  .data 0x8000 : AT(0x1008) { *(.data) } :data\n"
                                "  .bss : { *(.bss) } :data\n"
                                "  /DISCARD/ : { *(.note*) *(.comment) }\n"
                                "}\n";
// Body from 1000: DE AD BE EF, four filled, 12 34.
const QByteArray LinkedElfBody = QByteArray::fromHex("DEADBEEFFFFFFFFF1234");

// Runs one tool in the given folder and waits for it to end. A tool that cannot be started, runs
// longer than 30 seconds, crashes or exits with a code other than 0 gives false and a warning.
bool run(const QString &program, const QStringList &arguments, const QString &folder)
{
    QProcess process;
    // The callers pass bare names such as fw.s and fw.o, which the tool resolves against this
    // folder.
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    // waitForFinished is false on a timeout and also when the program did not start, so the exit
    // status and code are looked at only for a process that has ended. One still running after a
    // timeout is killed when QProcess is destroyed.
    if (process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    qWarning("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
    return false;
}

// "fw.o" (the assembler's object file), "fw.elf" (linked by the script, or with the linker's own
// layout and ldArguments where no script is given) or "fw.bin" (objcopy -O binary of fw.elf);
// empty when the tools failed, which the rows using it then show.
QByteArray built(const QString &name, const char *assembly = Assembly, const char *script = LinkerScript,
                 const QStringList &ldArguments = {})
{
    // The folder and all it holds go away on return, so the result has to be read into memory
    // before that. Each call therefore assembles and links afresh.
    QTemporaryDir folder;
    // A script wins over ldArguments: they are used only where script is null.
    const QStringList layout = script ? QStringList{"-T", "fw.ld"} : ldArguments;
    // The && chain stops at the first step that fails. The link runs even when fw.o is wanted, so
    // a failed link also leaves that request empty.
    bool made = writeFile(folder.filePath("fw.s"), assembly) && (!script || writeFile(folder.filePath("fw.ld"), script))
                && run("as", {"-o", "fw.o", "fw.s"}, folder.path())
                && run("ld", layout + QStringList{"-o", "fw.elf", "fw.o"}, folder.path());
    // objcopy runs only for fw.bin, so the rows that want fw.o or fw.elf do not need it installed.
    if (made && name == QLatin1String("fw.bin"))
        made = run("objcopy", {"-O", "binary", "fw.elf", "fw.bin"}, folder.path());
    return made ? readFile(folder.filePath(name)) : QByteArray();
}

// A static executable linked with -Ttext=0x10000 by the linker's own layout: its first loadable
// segment starts at file offset 0, so it covers the ELF and program headers (from 0xF000) before
// the code at 0x10000.
constexpr char CodeOnly[] = "    .section .text,\"ax\"\n"
                            "    .globl start\n"
                            "start:\n"
                            "    .byte 0xDE, 0xAD, 0xBE, 0xEF\n";
// The assembly labels its entry start, while ld looks for _start by default; with no script to say
// ENTRY(start), -e names it.
const QStringList TtextLink{"-static", "-Ttext=0x10000", "-e", "start"};

// A program with EEPROM data, laid out as an AVR build lays it out: the program at 1000, the
// EEPROM section far above it at 810000, each in a segment of its own.
constexpr char WithEeprom[] = "    .section .text,\"ax\"\n"
                              "    .globl start\n"
                              "start:\n"
                              "    .byte 0xDE, 0xAD, 0xBE, 0xEF\n"
                              "    .section .eeprom,\"aw\"\n"
                              "    .byte 0xEE, 0x01\n";
// There is no AT() here, so .eeprom is stored at 810000, where it is also addressed. With .text at
// 1000 the span is far above the 65,535 bytes of an image body: read whole, this file is refused,
// and one of its two parts has to be picked.
constexpr char EepromScript[] = "ENTRY(start)\n"
                                "PHDRS { text PT_LOAD; eeprom PT_LOAD; }\n"
                                "SECTIONS {\n"
                                "  .text 0x1000 : { *(.text) } :text\n"
                                "  .eeprom 0x810000 : { *(.eeprom) } :eeprom\n"
                                "  /DISCARD/ : { *(.note*) *(.comment) }\n"
                                "}\n";

// The .text bytes of all three assembly sources. In an elf64() file with one segment they start at
// 64 + 56 = 120 and end the file at 124 bytes, the numbers the refusal messages quote.
const QByteArray Code = QByteArray::fromHex("DEADBEEF");

// Sections to keep come first, sections to leave out second. An empty kept list does not mean
// "keep nothing": withSections({}, {".eeprom"}) still gives the .text bytes.
TFirmwareOptions withSections(const QStringList &kept, const QStringList &removed)
{
    TFirmwareOptions options;
    options.Sections = kept;
    options.RemovedSections = removed;
    return options;
}

// Both ends belong to the range: 1001 to 1002 keeps two bytes.
TFirmwareOptions withRange(quint32 first, quint32 last)
{
    TFirmwareOptions options;
    options.KeptRanges = {{first, last}};
    return options;
}

// Sets the address the body starts at, in place of the lowest data address used otherwise. For
// inputs that carry addresses, a base below the data adds filling and one above the lowest data is
// refused.
TFirmwareOptions withBase(quint32 base)
{
    TFirmwareOptions options;
    options.Base = base;
    return options;
}

// Names the format outright, so that the content is not used to choose it: text passes as a
// binary, and a HEX file told to be ELF is refused.
TFirmwareOptions withFormat(TFirmwareFormat format)
{
    TFirmwareOptions options;
    options.Format = format;
    return options;
}

using TRanges = QList<TAddressRange>;

} // namespace

// The macro specialises a Qt template, so it stands at global scope, outside the unnamed
// namespace, and ahead of the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(TFirmwareOptions)
Q_DECLARE_METATYPE(TFirmwareFormat)

class FirmwareInputTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test finds a data function by its name, the test's own name plus _data, and runs the test
    // once for each row it adds. Renaming one without the other leaves the test without its rows.
    void eachFormatGivesItsBody_data();
    void eachFormatGivesItsBody();
    void textConventionsAreTolerated_data();
    void textConventionsAreTolerated();
    void refusalsSayWhy_data();
    void refusalsSayWhy();
    void elfIsLaidOutAsTheLinkerLaysItOut_data();
    void elfIsLaidOutAsTheLinkerLaysItOut();
    void elfAgreesWithObjcopy_data();
    void elfAgreesWithObjcopy();
    void elfRefusalsNameTheField_data();
    void elfRefusalsNameTheField();
};

// Ranges hold the stretches given by the input, both ends included and without the filling; filled
// counts the filler bytes inside the body. For LinearHex that is 4 + 3 data bytes and 4 filled, 11
// in all.
void FirmwareInputTest::eachFormatGivesItsBody_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<TFirmwareOptions>("options");
    QTest::addColumn<TFirmwareFormat>("format");
    QTest::addColumn<TRanges>("ranges");
    // Qt Test checks the type of each value streamed into a row against its column, without
    // converting numbers. Hence the u suffixes for this column and the qint64() around the next
    // one.
    QTest::addColumn<quint32>("base");
    QTest::addColumn<qint64>("filled");
    QTest::addColumn<QByteArray>("body");

    // Default options: the format is recognised from the content, the base is the lowest data
    // address and gaps are filled with FF.
    const TFirmwareOptions none;
    QTest::newRow("HEX, two 04 records and a gap")
        << LinearHex << none << TFirmwareFormat::IntelHex << TRanges{{0x0800FFF8, 0x0800FFFB}, {0x08010000, 0x08010002}}
        << 0x0800FFF8u << qint64(4) << LinearHexBody;
    QTest::newRow("S28") << S28 << none << TFirmwareFormat::SRecord << TRanges{{0x010000, 0x010003}, {0x010010, 0x010011}}
                         << 0x010000u << qint64(12) << S28Body;
    QTest::newRow("S37") << S37 << none << TFirmwareFormat::SRecord << TRanges{{0x20000000, 0x20000002}} << 0x20000000u
                         << qint64(0) << S37Body;
    QTest::newRow("ELF, 32-bit big-endian") << BigEndianElf32 << none << TFirmwareFormat::Elf << TRanges{{0x400, 0x402}}
                                            << 0x400u << qint64(0) << BigEndianElf32Body;
    // Ten bytes from 1000 to 1009, of which 1004-1007 are filled; the 16 bytes of .bss appear
    // neither in the ranges nor in the body. If the tools fail, the content is empty and the row
    // fails on the reader's message.
    QTest::newRow("ELF, linked here") << built("fw.elf") << none << TFirmwareFormat::Elf
                                      << TRanges{{0x1000, 0x1003}, {0x1008, 0x1009}} << 0x1000u << qint64(4) << LinkedElfBody;
    // The length is given because the content begins with a zero byte; taken as a C string it
    // would be empty.
    QTest::newRow("raw binary, as it stands") << QByteArray("\x00\x01\xFF", 3) << none << TFirmwareFormat::Binary
                                              << TRanges{{0, 2}} << 0u << qint64(0) << QByteArray("\x00\x01\xFF", 3);

    // A base below the data fills up to it; the fill byte fills every gap.
    TFirmwareOptions lowBase = withBase(0x1FFFFFFE);
    // The base lies two bytes below the data, so 1FFFFFFE and 1FFFFFFF are filled, here with 00
    // instead of FF. The ranges still name the data alone.
    lowBase.Fill = 0x00;
    QTest::newRow("S37 from a lower base, filled with 00")
        << S37 << lowBase << TFirmwareFormat::SRecord << TRanges{{0x20000000, 0x20000002}} << 0x1FFFFFFEu << qint64(2)
        << QByteArray::fromHex("0000C0C1C2");
    // The boundary case: a base equal to the lowest address is accepted and fills nothing.
    QTest::newRow("base right at the data") << OrdinaryHex << withBase(0x0100) << TFirmwareFormat::IntelHex
                                            << TRanges{{0x0100, 0x0106}} << 0x0100u << qint64(0)
                                            << QByteArray::fromHex("10203040506070");
    // Without the format given, plain text like this is refused, as a row of refusalsSayWhy_data
    // shows.
    QTest::newRow("text taken as a binary when told") << QByteArray("hello\n") << withFormat(TFirmwareFormat::Binary)
                                                      << TFirmwareFormat::Binary << TRanges{{0, 5}} << 0u << qint64(0)
                                                      << QByteArray("hello\n");
    // A raw binary has no addresses of its own, so the base moves its range to 8000-8001 and
    // nothing is filled, unlike a base below the data of a record file.
    QTest::newRow("a binary's base only names where it goes")
        << QByteArray("\x01\x02", 2) << withBase(0x8000) << TFirmwareFormat::Binary << TRanges{{0x8000, 0x8001}} << 0x8000u
        << qint64(0) << QByteArray("\x01\x02", 2);
    // :01 0101 00 20 DD repeats the byte the first record gave 0101: 01+01+01+20 = 23, 100-23 = DD.
    QTest::newRow("one address given the same byte twice")
        << (":01010100" "20DD\n" + OrdinaryHex) << none << TFirmwareFormat::IntelHex << TRanges{{0x0100, 0x0106}} << 0x0100u
        << qint64(0) << QByteArray::fromHex("10203040506070");
}

void FirmwareInputTest::eachFormatGivesItsBody()
{
    QFETCH(QByteArray, content);
    QFETCH(TFirmwareOptions, options);
    QFETCH(TFirmwareFormat, format);
    QFETCH(TRanges, ranges);
    QFETCH(quint32, base);
    QFETCH(qint64, filled);
    QFETCH(QByteArray, body);
    const TFirmwareRead read = ReadFirmware(content, options);
    // Body is empty on a refusal. QVERIFY2 leaves the function then, which keeps the comparisons
    // below from dereferencing it, and it prints the reader's reason.
    QVERIFY2(read.Body, qPrintable(read.Problem));
    QVERIFY(read.Problem.isEmpty());
    QCOMPARE(read.Body->Format, format);
    QCOMPARE(read.Body->Ranges, ranges);
    QCOMPARE(read.Body->Base, base);
    QCOMPARE(read.Body->FilledBytes, filled);
    // Compared as spaced hex so that a failure prints readable bytes.
    QCOMPARE(read.Body->Body.toHex(' '), body.toHex(' '));
}

// What editors and older tools do to a record file changes nothing of its body.
void FirmwareInputTest::textConventionsAreTolerated_data()
{
    QTest::addColumn<QByteArray>("content");
    QByteArray lf = LinearHex;
    lf.replace("\r\n", "\n");
    QTest::newRow("LF line ends") << lf;
    // Takes off the last LF, so the end-of-file record ends with the file itself.
    QTest::newRow("no line end at the end") << lf.chopped(1);
    // Each line end becomes blank, tab and two LFs: trailing blanks on the record, then an empty
    // line. The copy is needed because replace() changes the array it is called on.
    QTest::newRow("blank lines and trailing blanks") << QByteArray(lf).replace("\n", " \t\n\n");
    // 1A is the end-of-file mark that CP/M and DOS programs put after text.
    QTest::newRow("Ctrl-Z at the end") << LinearHex + "\x1A";
    QTest::newRow("UTF-8 byte-order mark") << "\xEF\xBB\xBF" + LinearHex;
    QTest::newRow("lower-case digits") << LinearHex.toLower();
    // :04 0000 03 00001000 E9 and :04 0000 05 08000000 EF: start addresses, set aside.
    QTest::newRow("start address records") << ":0400000300001000E9\n:0400000508000000EF\n" + LinearHex;
}

void FirmwareInputTest::textConventionsAreTolerated()
{
    QFETCH(QByteArray, content);
    // No format is given, so recognising the file has to cope with these variations too, a
    // byte-order mark ahead of the first colon among them.
    const TFirmwareRead read = ReadFirmware(content, {});
    QVERIFY2(read.Body, qPrintable(read.Problem));
    QCOMPARE(read.Body->Format, TFirmwareFormat::IntelHex);
    QCOMPARE(read.Body->Body.toHex(' '), LinearHexBody.toHex(' '));
}

// The problem column holds the beginning of the expected message, not necessarily all of it; see
// the startsWith in refusalsSayWhy.
void FirmwareInputTest::refusalsSayWhy_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<TFirmwareOptions>("options");
    QTest::addColumn<QString>("problem");

    const TFirmwareOptions none;
    // Only the checksum of the 08010000 record changes, so the data bytes still give the CB the
    // message quotes.
    QByteArray badChecksum = LinearHex;
    badChecksum.replace("CB\r\n", "CC\r\n");
    QTest::newRow("HEX checksum") << badChecksum << none
                                  << "Intel HEX line 4: the checksum is CC, the record's bytes give CB";
    QByteArray badSChecksum = S28;
    badSChecksum.replace("B1B285", "B1B286");
    QTest::newRow("S-record checksum") << badSChecksum << none
                                       << "Motorola S-record line 3: the checksum is 86, the record's bytes give 85";
    QTest::newRow("a garbage line among records")
        << QByteArray(LinearHex).insert(LinearHex.indexOf(":03"), "see the map file\r\n") << none
        << "Intel HEX line 4: does not begin with ':' as a record does";
    // Columns count from 1 with the colon included: the colon, eight digits of count, address and
    // type, then 1 1 2 2 3 in columns 10 to 14 and G in 15.
    QTest::newRow("a digit that is not hex") << QByteArray(":04FFF80011223G445B\n") << none
                                             << "Intel HEX line 1: 'G' in column 15 is not a hex digit";
    QTest::newRow("odd number of digits") << QByteArray(":04FFF80011223344B\n") << none
                                          << "Intel HEX line 1: an odd number of hex digits (17)";
    QTest::newRow("byte count and line disagree") << QByteArray(":05FFF800112233445B\n") << none
                                                  << "Intel HEX line 1: the byte count is 5, but the line holds 4 data bytes";
    // An S-record's count covers address, data and checksum: 3 + 3 + 1 = 7 bytes here, against the
    // 8 it states.
    QTest::newRow("S-record byte count") << QByteArray("S208010000A1A2A36C\n") << none
                                         << "Motorola S-record line 1: the byte count is 8, but 7 bytes follow it";
    // :00 0000 06 FA: a checksummed record of a type Intel HEX does not have.
    QTest::newRow("unknown record type") << QByteArray(":00000006FA\n") << none
                                         << "Intel HEX line 1: record type 06 is not one of Intel HEX's (00 to 05)";
    // The extra record is well formed (01+AA = AB, 100-AB = 55), so its place after the end record
    // is the one reason to refuse it.
    QTest::newRow("a record after the end") << LinearHex + ":01000000AA55\r\n" << none
                                            << "Intel HEX line 6: a record after the end-of-file record of line 5";
    // 13 characters are the whole last line: 11 of the record and CR LF. In the S28 row below they
    // are 12 and one LF.
    QTest::newRow("no end-of-file record") << LinearHex.chopped(13) << none
                                           << "Intel HEX without an end-of-file record (type 01): the file may be cut short";
    QTest::newRow("no S-record termination") << S28.chopped(13) << none
                                             << "Motorola S-record without a termination record (S7, S8 or S9)";
    // S5 03 0003 F9: three data records, where the file has two.
    QTest::newRow("S-record count") << QByteArray(S28).replace("S5030002FA", "S5030003F9") << none
                                    << "Motorola S-record line 4: the count record says 3 data records, the file has 2 before it";
    // :01 0010 00 AA 45 and :01 0010 00 BB 34: 01+10+AA = BB, 100-BB = 45; 01+10+BB = CC, 100-CC = 34.
    QTest::newRow("one address, two bytes") << QByteArray(":01001000AA45\n:01001000BB34\n:00000001FF\n") << none
                                            << "Intel HEX gives address 0x0010 two different bytes, AA and then BB";
    // :01 0000 00 AA 55 at 0; :02 0000 04 0030 CA (02+04+30 = 36, 100-36 = CA); :01 0001 00 BB 43 at
    // 00300001 (01+01+BB = BD, 100-BD = 43). Span 0 to 300001 is 300002 (3,145,730) bytes; the gap
    // 0001-300000 is 300000 (3,145,728) bytes.
    QTest::newRow("span too large") << QByteArray(":01000000AA55\n:020000040030CA\n:01000100BB43\n:00000001FF\n") << none
                                    << "Intel HEX spans 3,145,730 bytes from 0x0000 to 0x00300001; an image body holds "
                                       "at most 65,535; the largest gap is 0x0001-0x00300000, 3,145,728 bytes";
    // The base falls inside the file's data: the bytes from 08010000 on would fit, but those at
    // 0800FFF8-0800FFFB would be lost, so the whole input is refused.
    QTest::newRow("data below the base") << LinearHex << withBase(0x08010000)
                                         << "Intel HEX holds data at 0x0800FFF8, below the base address 0x08010000";
    QTest::newRow("object file") << built("fw.o") << none << "an object file, not a linked program (ELF type REL)";
    QByteArray noSegments = BigEndianElf32;
    noSegments[55] = 0;   // p_type 00000001 -> 00000000 (PT_NULL)
    QTest::newRow("ELF without loadable bytes") << noSegments << none
                                                << "an ELF executable with no loadable bytes: no PT_LOAD segment holds file bytes";
    // The whole file has 52 + 32 + 3 = 87 bytes. With one taken off, the segment's end at 84 + 3 =
    // 87 lies one past the end.
    QTest::newRow("ELF cut short") << BigEndianElf32.chopped(1) << none
                                   << "an ELF executable cut short: segment 0's bytes, p_filesz 3 from p_offset 84, run "
                                      "past the file's 86 bytes";
    // Twenty bytes keep the magic, so the file still counts as ELF, but not the 52-byte header.
    // The expected text stops at the colon and leaves the detail after it open.
    QTest::newRow("ELF header cut short") << BigEndianElf32.first(20) << none << "an ELF file that is damaged or cut short: ";
    QTest::newRow("told ELF, given HEX") << LinearHex << withFormat(TFirmwareFormat::Elf)
                                         << "not an ELF file: it does not begin with the ELF magic bytes";
    QTest::newRow("empty") << QByteArray() << none << "empty: there is no firmware in it";
    QTest::newRow("HEX with no data") << QByteArray(":00000001FF\n") << none << "Intel HEX holds no data";
    QTest::newRow("text as a binary") << QByteArray("Firmware 1.2 for the main module\r\n") << none
                                      << "looks like text, not a firmware binary: give --format bin if it is one";
    // The umlaut takes two bytes above 7F in UTF-8, so bytes outside ASCII do not by themselves
    // make a file binary.
    QTest::newRow("UTF-8 text as a binary") << QByteArray("Prüfprogramm\n") << none << "looks like text";
    // One byte over the limit of 65,535.
    QTest::newRow("binary too large") << QByteArray(65536, '\0') << none
                                      << "raw binary of 65,536 bytes; an image body holds at most 65,535";
}

void FirmwareInputTest::refusalsSayWhy()
{
    QFETCH(QByteArray, content);
    QFETCH(TFirmwareOptions, options);
    QFETCH(QString, problem);
    const TFirmwareRead read = ReadFirmware(content, options);
    QVERIFY(!read.Body);
    // A prefix is enough, so rows can stop before parts that depend on the toolchain, such as a
    // section count.
    QVERIFY2(read.Problem.startsWith(problem), qPrintable(read.Problem));
}

// What objcopy -O binary makes of an ELF: the allocated sections at their load addresses, never
// the headers that a segment also covers. Where it leaves a gap, it fills it with zeros.
void FirmwareInputTest::elfIsLaidOutAsTheLinkerLaysItOut_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<TFirmwareOptions>("options");
    QTest::addColumn<quint32>("base");
    QTest::addColumn<QByteArray>("body");
    // Linked once and shared by the four rows that pick from it.
    const QByteArray eeprom = built("fw.elf", WithEeprom, EepromScript);
    // With a null script the linker's own layout and TtextLink apply. The base must be 10000,
    // where .text starts, and not F000, where the segment starts with the headers.
    QTest::newRow("-Ttext static executable: the code, not the headers")
        << built("fw.elf", CodeOnly, nullptr, TtextLink) << TFirmwareOptions() << 0x10000u << Code;
    QTest::newRow("--remove-section .eeprom") << eeprom << withSections({}, {".eeprom"}) << 0x1000u << Code;
    QTest::newRow("--section .eeprom") << eeprom << withSections({".eeprom"}, {}) << 0x810000u
                                       << QByteArray::fromHex("EE01");
    // The range starts at 0 but the base is 1000: a range selects data and does not set where the
    // body begins.
    QTest::newRow("--range keeps the program") << eeprom << withRange(0, 0xFFFF) << 0x1000u << Code;
    // The section holds DE AD BE EF from 1000, so 1001-1002 keeps AD BE and the base moves up to
    // 1001.
    QTest::newRow("--range cuts into a section") << eeprom << withRange(0x1001, 0x1002) << 0x1001u
                                                 << QByteArray::fromHex("ADBE");
    // The four bytes end at FFFFFFFF. Their end address, FFFFFFFC + 4, is 2^32 and does not fit 32
    // bits, yet the segment is valid.
    QTest::newRow("ELF64 segment up to the last 32-bit address")
        << elf64({{0xFFFFFFFC, Code}}) << TFirmwareOptions() << 0xFFFFFFFCu << Code;
    // p_memsz may exceed p_filesz (the .bss); only the file bytes are the image's.
    QTest::newRow("ELF64 segment with memory beyond its bytes")
        << elf64({{0x2000, Code, {}, 0x100}}) << TFirmwareOptions() << 0x2000u << Code;
}

void FirmwareInputTest::elfIsLaidOutAsTheLinkerLaysItOut()
{
    QFETCH(QByteArray, content);
    QFETCH(TFirmwareOptions, options);
    QFETCH(quint32, base);
    QFETCH(QByteArray, body);
    const TFirmwareRead read = ReadFirmware(content, options);
    QVERIFY2(read.Body, qPrintable(read.Problem));
    QCOMPARE(read.Body->Base, base);
    QCOMPARE(read.Body->Body.toHex(' '), body.toHex(' '));
}

void FirmwareInputTest::elfAgreesWithObjcopy_data()
{
    QTest::addColumn<QByteArray>("elf");
    QTest::addColumn<QByteArray>("objcopied");
    QTest::newRow("-Ttext static executable")
        << built("fw.elf", CodeOnly, nullptr, TtextLink) << built("fw.bin", CodeOnly, nullptr, TtextLink);
    QTest::newRow("program, data stored after it, .bss") << built("fw.elf") << built("fw.bin");
}

void FirmwareInputTest::elfAgreesWithObjcopy()
{
    // The data function has already run by now and left objcopied empty where the tool is absent,
    // so the skip must come before the check below. With objcopy installed, an empty result is a
    // failure.
    if (QStandardPaths::findExecutable("objcopy").isEmpty())
        QSKIP("objcopy is not installed");
    QFETCH(QByteArray, elf);
    QFETCH(QByteArray, objcopied);
    QVERIFY(!objcopied.isEmpty());
    TFirmwareOptions zeroFill;
    // objcopy pads gaps with zeros, while the reader's default is FF; in the second row the bytes
    // at 1004-1007 would differ.
    zeroFill.Fill = 0x00;
    const TFirmwareRead read = ReadFirmware(elf, zeroFill);
    QVERIFY2(read.Body, qPrintable(read.Problem));
    QCOMPARE(read.Body->Body.toHex(' '), objcopied.toHex(' '));
}

// Each refusal of an ELF names the field at fault with its true value, whatever a hostile file
// puts in its 64-bit fields; none allocates the span the fields claim.
void FirmwareInputTest::elfRefusalsNameTheField_data()
{
    // The columns must keep the names and types used in refusalsSayWhy_data, because the test
    // function for these rows runs the body of refusalsSayWhy.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<TFirmwareOptions>("options");
    QTest::addColumn<QString>("problem");
    const TFirmwareOptions none;
    const QByteArray eeprom = built("fw.elf", WithEeprom, EepromScript);
    // Cut to 32 bits this address would be 0 and look valid, so the check has to be made on the
    // full 64-bit value.
    QTest::newRow("at 2^32") << elf64({{0x1'0000'0000ull, Code}}) << none
                             << "ELF executable data at 0x0000000100000000 (segment 0) runs past the last 32-bit address";
    // The start is a valid 32-bit address, but four bytes from FFFFFFFE run two past the last one.
    QTest::newRow("past 2^32") << elf64({{0xFFFFFFFE, Code}}) << none
                               << "ELF executable data at 0xFFFFFFFE (segment 0) runs past the last 32-bit address";
    // FFFFFFFFFFFFFFF8 + 16 wraps to 8 in 64 bits, so a test of the summed end alone would take
    // the segment as lying low in memory.
    QTest::newRow("wrapping at 2^64") << elf64({{0xFFFFFFFFFFFFFFF8ull, QByteArray(16, 'x')}}) << none
                                      << "ELF executable data at 0xFFFFFFFFFFFFFFF8 (segment 0) runs past the last 32-bit "
                                         "address";
    QTest::newRow("wrapping at 2^64, after a segment at 0x1000")
        << elf64({{0x1000, Code}, {0xFFFFFFFFFFFFFFF8ull, QByteArray(16, 'x')}}) << none
        << "ELF executable data at 0xFFFFFFFFFFFFFFF8 (segment 1) runs past the last 32-bit address";
    // 1000-1003 and 00810000-00810003: 8,454,148 bytes from 1000; the gap 1004-0080FFFF.
    QTest::newRow("a segment far away")
        << elf64({{0x1000, Code}, {0x810000, Code}}) << none
        << "ELF executable spans 8,450,052 bytes from 0x1000 to 0x00810003; an image body holds at most 65,535; the "
           "largest gap is 0x1004-0x0080FFFF, 8,450,044 bytes; segment 1 at 0x810000 lies far from the rest: leave it "
           "out with --range 0x1000-0x1003";
    // The same refusal as above, but this file has section headers, so the advice names the
    // section to remove instead of a range to keep. The span is two bytes shorter because .eeprom
    // holds two bytes, not four.
    QTest::newRow("the EEPROM section far away")
        << eeprom << none
        << "ELF executable spans 8,450,050 bytes from 0x1000 to 0x00810001; an image body holds at most 65,535; the "
           "largest gap is 0x1004-0x0080FFFF, 8,450,044 bytes; .eeprom at 0x810000 lies far from the rest: leave it out "
           "with --remove-section .eeprom";
    // The file size is left unset and so is that of the bytes, 4, against a memory size of 2.
    QTest::newRow("p_filesz larger than p_memsz")
        << elf64({{0x1000, Code, {}, 2}}) << none
        << "an ELF executable whose segment 0 holds more file bytes than it takes in memory: p_filesz 4 is larger than "
           "p_memsz 2";
    // 120 + FFFFFFFFFFFFFFFF wraps to 119, which is below the file's 124 bytes; comparing that sum
    // would accept the segment.
    QTest::newRow("p_filesz past the file, no wrapped sum")
        << elf64({{0x1000, Code, 0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull}}) << none
        << "an ELF executable cut short: segment 0's bytes, p_filesz 18,446,744,073,709,551,615 from p_offset 120, run "
           "past the file's 124 bytes";
    // The offset is 2^63 + 1, which turns negative as a signed 64-bit number. The message has to
    // print it unsigned.
    QTest::newRow("p_offset past the file, no negative number")
        << elf64({{0x1000, Code, {}, {}, 0x8000000000000001ull}}) << none
        << "an ELF executable cut short: segment 0's bytes, p_filesz 4 from p_offset 9,223,372,036,854,775,809, run past "
           "the file's 124 bytes";
    // The program header is still written to the file; only the count in the ELF header says 0.
    QTest::newRow("e_phnum 0") << elf64({{0x1000, Code}}, 0) << none
                               << "an ELF executable with no program headers (e_phnum is 0)";
    QTest::newRow("e_phoff past the end") << elf64({{0x1000, Code}}, {}, 4096) << none
                                          << "an ELF executable cut short: its program headers, e_phnum 1 of 56 bytes "
                                             "from e_phoff 4,096, run past the file's 124 bytes";
    QByteArray namesNowhere = eeprom;
    // The file is empty when the tools failed, and writing at index 62 would then be out of
    // bounds. The row itself still fails and shows it.
    if (namesNowhere.size() > 63) {
        namesNowhere[62] = char(0xFF);   // e_shstrndx, little-endian: 7FFF
        namesNowhere[63] = char(0x7F);
    }
    // The expected text ends before the value of e_shnum, which depends on the linker.
    QTest::newRow("e_shstrndx past the sections") << namesNowhere << none
                                                  << "an ELF executable whose section names stand in no section: "
                                                     "e_shstrndx is 32767, e_shnum ";
    QByteArray headersFar = eeprom;
    if (headersFar.size() > 47)
        headersFar[45] = char(0x01);   // e_shoff, little-endian bytes 40-47: 2^40 beyond where it was
    QTest::newRow("e_shoff past the end")
        << headersFar << none << "an ELF executable cut short: its section headers, e_shnum ";
    QTest::newRow("--section of no such name") << eeprom << withSections({".eprom"}, {})
                                               << "an ELF executable with no section .eprom; its sections that hold bytes "
                                                  "are .text, .eeprom";
    // elf64 writes e_shnum 0, so there are no names to match and the option is refused, even
    // though it asks only for a removal.
    QTest::newRow("--section without section headers") << elf64({{0x1000, Code}}) << withSections({}, {".eeprom"})
                                                       << "an ELF executable without section headers";
    QTest::newRow("--section for HEX") << LinearHex << withSections({".text"}, {})
                                       << "Intel HEX has no sections to pick: --section and --remove-section are for ELF "
                                          "executables";
    QTest::newRow("--range for a binary") << QByteArray("\x00\x01", 2) << withRange(0, 1)
                                          << "raw binary carries no addresses for --range to keep";
    // 2000-3000 lies in the gap between the program at 1000 and the EEPROM data at 810000, so
    // nothing is left to make a body of.
    QTest::newRow("--range keeping nothing") << eeprom << withRange(0x2000, 0x3000)
                                             << "ELF executable holds no data in the addresses kept (0x2000-0x3000)";
}

void FirmwareInputTest::elfRefusalsNameTheField()
{
    // QFETCH looks up the columns of the row now running, so the called body reads the rows of
    // elfRefusalsNameTheField_data. A failed check returns only from that body, so code added
    // after this call would still run.
    refusalsSayWhy();
}

// The guiless main creates a QCoreApplication, so the tests need no display. The .moc include
// below is required because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(FirmwareInputTest)
#include "tst_FirmwareInput.moc"
