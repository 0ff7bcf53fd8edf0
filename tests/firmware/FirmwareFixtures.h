#pragma once
// Firmware inputs written by hand from the formats, each with the body it must give worked out
// beside it; nothing here was made by the code under test or by another tool.
//
// Intel HEX record: ":" count, address (2 bytes), type, data, checksum = two's complement of the
// sum of the bytes before it. S-record: "S" type, count (bytes after it), address, data,
// checksum = ones' complement of the sum of count, address and data.

#include <QByteArray>
#include <QList>

#include <optional>

// Two extended linear address (04) records around a gap, CR LF line ends as DOS tools write.
//   :02 0000 04 0800 F2   upper address 0800: 02+00+00+04+08+00 = 0E, 100-0E = F2
//   :04 FFF8 00 11223344 5B   at 0800FFF8: 04+FF+F8+00+11+22+33+44 = 2A5, 100-A5 = 5B
//   (gap 0800FFFC-0800FFFF, 4 bytes)
//   :02 0000 04 0801 F1   upper address 0801: 02+04+08+01 = 0F, 100-0F = F1
//   :03 0000 00 556677 CB   at 08010000: 03+55+66+77 = 135, 100-35 = CB
//   :00 0000 01 FF   end of file
// Body from 0800FFF8: 11 22 33 44 FF FF FF FF 55 66 77 (11 bytes, 4 filled).
inline const QByteArray LinearHex = ":020000040800F2\r\n"
                                    ":04FFF800112233445B\r\n"
                                    ":020000040801F1\r\n"
                                    ":03000000556677CB\r\n"
                                    ":00000001FF\r\n";
inline const QByteArray LinearHexBody = QByteArray::fromHex("11223344FFFFFFFF556677");

// S2 records (24-bit addresses) ending in S8, with a header and a count record.
//   S0 03 0000 FC   header: ~(03+00+00) = FC
//   S2 08 010000 A1A2A3A4 6C   at 010000: 08+01+A1+A2+A3+A4 = 293, ~93 = 6C
//   (gap 010004-01000F, 12 bytes)
//   S2 06 010010 B1B2 85   at 010010: 06+01+10+B1+B2 = 17A, ~7A = 85
//   S5 03 0002 FA   two data records: ~(03+02) = FA
//   S8 04 010000 FA   end, start address 010000: ~(04+01) = FA
// Body from 010000: A1 A2 A3 A4, twelve FF, B1 B2 (18 bytes, 12 filled).
inline const QByteArray S28 = "S0030000FC\n"
                              "S208010000A1A2A3A46C\n"
                              "S206010010B1B285\n"
                              "S5030002FA\n"
                              "S804010000FA\n";
inline const QByteArray S28Body = QByteArray::fromHex("A1A2A3A4FFFFFFFFFFFFFFFFFFFFFFFFB1B2");

// S3 records (32-bit addresses) ending in S7, one run without a gap.
//   S3 07 20000000 C0C1 57   at 20000000: 07+20+C0+C1 = 1A8, ~A8 = 57
//   S3 06 20000002 C2 15   at 20000002: 06+20+02+C2 = EA, ~EA = 15
//   S7 05 20000000 DA   end: ~(05+20) = DA
// Body from 20000000: C0 C1 C2.
inline const QByteArray S37 = "S30720000000C0C157\n"
                              "S30620000002C215\n"
                              "S70520000000DA\n";
inline const QByteArray S37Body = QByteArray::fromHex("C0C1C2");

// A 32-bit big-endian ELF executable (as a PowerPC or older ARM build gives), one loadable
// segment whose memory size (8) exceeds its file bytes (3): only the file bytes count.
//   ELF header, 52 bytes: magic 7F 'E' 'L' 'F', class 1 (32-bit), data 2 (big-endian),
//     version 1, padding; e_type 2 (executable), e_machine 0014 (PowerPC), e_version 1,
//     e_entry 400, e_phoff 34 (52), e_shoff 0, e_flags 0, e_ehsize 34, e_phentsize 20,
//     e_phnum 1, e_shentsize 28, e_shnum 0, e_shstrndx 0
//   program header, 32 bytes at 52: p_type 1 (PT_LOAD), p_offset 54 (84), p_vaddr 400,
//     p_paddr 400, p_filesz 3, p_memsz 8, p_flags 5 (read, execute), p_align 1
//   the segment's bytes at 84: 0A 0B 0C
// Body from 0400: 0A 0B 0C.
inline const QByteArray BigEndianElf32 = QByteArray::fromHex(
    "7F454C46" "010201" "00" "0000000000000000"
    "0002" "0014" "00000001" "00000400" "00000034" "00000000" "00000000"
    "0034" "0020" "0001" "0028" "0000" "0000"
    "00000001" "00000054" "00000400" "00000400" "00000003" "00000008" "00000005" "00000001"
    "0A0B0C");
inline const QByteArray BigEndianElf32Body = QByteArray::fromHex("0A0B0C");

// The plain body 10 20 30 40 50 60 70 of tests/devicelink/fixtures/ordinary.xml, at 0100 in two
// records, so that an image made of it must match that hand-made image.
//   :04 0100 00 10203040 5B   04+01+10+20+30+40 = A5, 100-A5 = 5B
//   :03 0104 00 506070 D8   03+01+04+50+60+70 = 128, 100-28 = D8
inline const QByteArray OrdinaryHex = ":04010000102030405B\n"
                                      ":03010400506070D8\n"
                                      ":00000001FF\n";

// A little-endian 64-bit ELF executable written field by field, without section headers, so
// that it is read by its segments:
//   ELF header, 64 bytes: 7F 'E' 'L' 'F', class 2 (64-bit), data 1 (little-endian), version 1,
//     padding; e_type 2, e_machine 3E, e_version 1, e_entry 0, e_phoff (64 unless told),
//     e_shoff 0, e_flags 0, e_ehsize 64, e_phentsize 56, e_phnum (one a segment unless told),
//     e_shentsize 64, e_shnum 0, e_shstrndx 0
//   program headers, 56 bytes each: p_type 1 (PT_LOAD), p_flags 5, p_offset, p_vaddr = p_paddr,
//     p_filesz, p_memsz, p_align 1
//   then each segment's bytes, one after the other.
struct TSegment64 {
    quint64 Address = 0;
    QByteArray Bytes;
    std::optional<quint64> FileSize{}, MemorySize{}, Offset{};   // unset: those of Bytes where they lie
};

template <typename T> inline void appendLittleEndian(QByteArray &out, T value)
{
    for (size_t i = 0; i < sizeof(T); ++i)
        out.append(char(quint64(value) >> (8 * i) & 0xFF));
}

inline QByteArray elf64(const QList<TSegment64> &segments, std::optional<quint16> phnum = {}, quint64 phoff = 64)
{
    QByteArray out = QByteArray::fromHex("7F454C46020101000000000000000000");
    appendLittleEndian<quint16>(out, 2);
    appendLittleEndian<quint16>(out, 0x3E);
    appendLittleEndian<quint32>(out, 1);
    for (quint64 field : {quint64(0), phoff, quint64(0)})   // e_entry, e_phoff, e_shoff
        appendLittleEndian<quint64>(out, field);
    appendLittleEndian<quint32>(out, 0);
    for (quint16 field : {quint16(64), quint16(56), phnum.value_or(quint16(segments.size())), quint16(64), quint16(0), quint16(0)})
        appendLittleEndian<quint16>(out, field);
    quint64 at = 64 + 56 * quint64(segments.size());
    for (const TSegment64 &segment : segments) {
        const quint64 size = quint64(segment.Bytes.size());
        appendLittleEndian<quint32>(out, 1);
        appendLittleEndian<quint32>(out, 5);
        for (quint64 field : {segment.Offset.value_or(at), segment.Address, segment.Address, segment.FileSize.value_or(size),
                              segment.MemorySize.value_or(size), quint64(1)})
            appendLittleEndian<quint64>(out, field);
        at += size;
    }
    for (const TSegment64 &segment : segments)
        out += segment.Bytes;
    return out;
}

