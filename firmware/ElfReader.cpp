#include "firmware/ElfReader.h"

#include "platform/files/NumberText.h"
#include "firmware/FirmwareText.h"

#include <gelf.h>
#include <libelf.h>

#include <QStringList>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace {

struct TElfEnd {
    void operator()(Elf *elf) const { elf_end(elf); }
};
using TElfHandle = std::unique_ptr<Elf, TElfEnd>;

struct TSection {
    QString Name;
    GElf_Shdr Header;
};

// libelf says why where it knows, and `part` says what it was reading; a file too short for the
// identification bytes it only declines.
QString libelfProblem(const QString &part)
{
    const int error = elf_errno();
    if (error == 0)
        return QStringLiteral("an ELF file that is damaged or cut short: it holds no whole ELF header");
    return QStringLiteral("an ELF file that is damaged or cut short: %1, in %2")
        .arg(QString::fromLocal8Bit(elf_errmsg(error)), part);
}

// Why a file of this type is no firmware, or empty for an executable.
QString typeProblem(GElf_Half type)
{
    switch (type) {
    case ET_EXEC: return {};
    case ET_REL: return QStringLiteral("an object file, not a linked program (ELF type REL): give the executable the linker "
                                       "makes of it");
    case ET_DYN: return QStringLiteral("a shared object or position-independent executable, not a program linked to fixed "
                                       "addresses (ELF type DYN): link the firmware without -pie");
    case ET_CORE: return QStringLiteral("a core dump, not a linked program (ELF type CORE)");
    default: return QStringLiteral("an ELF file of type %1, not a linked program").arg(type);
    }
}

// Compared so that nothing wraps, whatever the 64-bit fields say.
bool withinFile(quint64 offset, quint64 size, qsizetype fileSize)
{
    return offset <= quint64(fileSize) && size <= quint64(fileSize) - offset;
}

QString pastEndProblem(const QString &what, const char *sizeField, quint64 size, const char *offsetField, quint64 offset,
                       qsizetype fileSize)
{
    return QStringLiteral("an ELF executable cut short: %1, %2 %3 from %4 %5, run past the file's %6")
        .arg(what, QLatin1String(sizeField), GroupedUnsignedCount(size), QLatin1String(offsetField),
             GroupedUnsignedCount(offset), ByteCountText(fileSize));
}

// Where the ELF header puts a table of program or section headers, held to the file before
// libelf reads an entry of it.
struct THeaderTable {
    const char *What;   // "program headers"
    const char *CountField, *OffsetField, *EntrySizeField;
    quint64 Count, Offset, EntrySize, ExpectedEntrySize;
};

QString tableProblem(const THeaderTable &table, qsizetype fileSize)
{
    if (table.EntrySize != table.ExpectedEntrySize)
        return QStringLiteral("an ELF executable whose %1 is %2, where its %3 take %4 bytes each")
            .arg(QLatin1String(table.EntrySizeField), QString::number(table.EntrySize), QLatin1String(table.What),
                 QString::number(table.ExpectedEntrySize));
    if (withinFile(table.Offset, table.Count * table.EntrySize, fileSize))
        return {};
    return QStringLiteral("an ELF executable cut short: its %1, %2 %3 of %4 bytes from %5 %6, run past the file's %7")
        .arg(QLatin1String(table.What), QLatin1String(table.CountField), GroupedUnsignedCount(table.Count),
             QString::number(table.EntrySize), QLatin1String(table.OffsetField), GroupedUnsignedCount(table.Offset),
             ByteCountText(fileSize));
}

// The fields of the ELF header that place the two header tables, read from the file's own bytes:
// libelf reads the section headers as it opens a file, and would refuse a misplaced table
// without naming the field that misplaces it.
struct TRawHeader {
    bool Is64 = false;
    quint64 PhOff = 0, ShOff = 0;
    quint64 PhEntSize = 0, PhNum = 0, ShEntSize = 0, ShNum = 0;
};

std::optional<TRawHeader> rawHeader(const QByteArray &content)
{
    if (content.size() <= EI_DATA)
        return std::nullopt;
    const bool is64 = content[EI_CLASS] == ELFCLASS64, big = content[EI_DATA] == ELFDATA2MSB;
    if ((!is64 && content[EI_CLASS] != ELFCLASS32) || (!big && content[EI_DATA] != ELFDATA2LSB)
        || content.size() < qsizetype(is64 ? sizeof(Elf64_Ehdr) : sizeof(Elf32_Ehdr)))
        return std::nullopt;
    const auto field = [&](qsizetype at, int size) {
        quint64 value = 0;
        for (int i = 0; i < size; ++i)
            value = value << 8 | quint8(content[at + (big ? i : size - 1 - i)]);
        return value;
    };
    if (is64)
        return TRawHeader{true, field(32, 8), field(40, 8), field(54, 2), field(56, 2), field(58, 2), field(60, 2)};
    return TRawHeader{false, field(28, 4), field(32, 4), field(42, 2), field(44, 2), field(46, 2), field(48, 2)};
}

// Each header table the ELF header places held to the file; where a count stands in section 0
// instead, that entry alone (its table is checked again once libelf has the count).
QString headerTablesProblem(const QByteArray &content)
{
    const std::optional<TRawHeader> raw = rawHeader(content);
    if (!raw)
        return {};   // libelf says what is wrong with the identification or the header
    const quint64 phdrSize = raw->Is64 ? sizeof(Elf64_Phdr) : sizeof(Elf32_Phdr);
    const quint64 shdrSize = raw->Is64 ? sizeof(Elf64_Shdr) : sizeof(Elf32_Shdr);
    if (raw->PhNum != 0 && raw->PhNum != PN_XNUM) {
        const THeaderTable table{"program headers", "e_phnum", "e_phoff", "e_phentsize", raw->PhNum, raw->PhOff,
                                 raw->PhEntSize, phdrSize};
        if (const QString problem = tableProblem(table, content.size()); !problem.isEmpty())
            return problem;
    }
    if (raw->ShOff == 0)
        return {};
    const THeaderTable table{"section headers", "e_shnum", "e_shoff", "e_shentsize", std::max<quint64>(raw->ShNum, 1),
                             raw->ShOff, raw->ShEntSize, shdrSize};
    return tableProblem(table, content.size());
}

// The loadable segments, each checked: its file bytes within the file and within its memory.
QString readSegments(Elf *elf, const GElf_Ehdr &header, qsizetype fileSize, std::vector<GElf_Phdr> &loads)
{
    if (header.e_phnum == 0)
        return QStringLiteral("an ELF executable with no program headers (e_phnum is 0): a linked program has at least one "
                              "loadable segment");
    // Past 0xFFFE headers the count stands in section 0, where libelf finds it.
    size_t count = header.e_phnum;
    if (header.e_phnum == PN_XNUM && elf_getphdrnum(elf, &count) != 0)
        return libelfProblem(QStringLiteral("the program header count that section 0 holds (e_phnum is PN_XNUM)"));
    const THeaderTable table{"program headers", "e_phnum", "e_phoff", "e_phentsize", count, header.e_phoff,
                             header.e_phentsize, gelf_fsize(elf, ELF_T_PHDR, 1, EV_CURRENT)};
    if (const QString problem = tableProblem(table, fileSize); !problem.isEmpty())
        return problem;
    for (size_t i = 0; i < count; ++i) {
        GElf_Phdr segment;
        if (!gelf_getphdr(elf, int(i), &segment))
            return libelfProblem(QStringLiteral("program header %1").arg(i));
        if (segment.p_type != PT_LOAD)
            continue;
        if (segment.p_filesz > segment.p_memsz)
            return QStringLiteral("an ELF executable whose segment %1 holds more file bytes than it takes in memory: p_filesz "
                                  "%2 is larger than p_memsz %3")
                .arg(QString::number(i), GroupedUnsignedCount(segment.p_filesz), GroupedUnsignedCount(segment.p_memsz));
        if (!withinFile(segment.p_offset, segment.p_filesz, fileSize))
            return pastEndProblem(QStringLiteral("segment %1's bytes").arg(i), "p_filesz", segment.p_filesz, "p_offset",
                                  segment.p_offset, fileSize);
        loads.push_back(segment);
    }
    return {};
}

// The sections that hold bytes to load; none when the file has no section headers.
QString readSections(Elf *elf, const GElf_Ehdr &header, qsizetype fileSize, std::vector<TSection> &sections,
                     QStringList &allNames)
{
    if (header.e_shoff == 0)
        return {};
    THeaderTable table{"section headers", "e_shnum", "e_shoff", "e_shentsize", header.e_shnum, header.e_shoff,
                       header.e_shentsize, gelf_fsize(elf, ELF_T_SHDR, 1, EV_CURRENT)};
    // An e_shnum of 0 with section headers: the count stands in section 0, which must be there.
    if (header.e_shnum == 0) {
        table.Count = 1;
        if (const QString problem = tableProblem(table, fileSize); !problem.isEmpty())
            return problem;
        size_t count = 0;
        if (elf_getshdrnum(elf, &count) != 0)
            return libelfProblem(QStringLiteral("the section count that section 0 holds (e_shnum is 0)"));
        table.Count = count;
    }
    if (const QString problem = tableProblem(table, fileSize); !problem.isEmpty())
        return problem;
    if (header.e_shstrndx != SHN_XINDEX && header.e_shstrndx >= table.Count)
        return QStringLiteral("an ELF executable whose section names stand in no section: e_shstrndx is %1, e_shnum %2")
            .arg(QString::number(header.e_shstrndx), GroupedUnsignedCount(table.Count));
    size_t namesIndex = 0;
    if (elf_getshdrstrndx(elf, &namesIndex) != 0)
        return libelfProblem(QStringLiteral("the index of the section names (e_shstrndx)"));
    for (Elf_Scn *scn = elf_nextscn(elf, nullptr); scn; scn = elf_nextscn(elf, scn)) {
        TSection section;
        if (!gelf_getshdr(scn, &section.Header))
            return libelfProblem(QStringLiteral("section header %1").arg(elf_ndxscn(scn)));
        const char *name = elf_strptr(elf, namesIndex, section.Header.sh_name);
        section.Name = name ? QString::fromUtf8(name) : QStringLiteral("section %1").arg(elf_ndxscn(scn));
        allNames << section.Name;
        const GElf_Shdr &h = section.Header;
        if (!(h.sh_flags & SHF_ALLOC) || h.sh_type == SHT_NOBITS || h.sh_size == 0)
            continue;
        if (!withinFile(h.sh_offset, h.sh_size, fileSize))
            return pastEndProblem(QStringLiteral("section %1's bytes").arg(section.Name), "sh_size", h.sh_size, "sh_offset",
                                  h.sh_offset, fileSize);
        sections.push_back(section);
    }
    return {};
}

// Where a section is stored: its place in the segment whose file bytes hold it, as the linker's
// binary output puts it; its own address where no segment does.
quint64 loadAddress(const GElf_Shdr &section, const std::vector<GElf_Phdr> &loads)
{
    for (const GElf_Phdr &segment : loads) {
        if (section.sh_offset < segment.p_offset)
            continue;
        const quint64 into = section.sh_offset - segment.p_offset;
        if (into >= segment.p_filesz || section.sh_size > segment.p_filesz - into)
            continue;
        // A sum past 64 bits lies past 32 bits too: the segment's own address says so.
        return segment.p_paddr > std::numeric_limits<quint64>::max() - into ? segment.p_paddr : segment.p_paddr + into;
    }
    return section.sh_addr;
}

// A name given with --section or --remove-section that the file has no section of.
QString unknownSectionProblem(const TFirmwareOptions &options, const QStringList &allNames,
                              const std::vector<TSection> &sections)
{
    for (const QStringList *names : {&options.Sections, &options.RemovedSections}) {
        for (const QString &name : *names) {
            if (allNames.contains(name))
                continue;
            QStringList loadable;
            for (const TSection &section : sections)
                loadable << section.Name;
            return QStringLiteral("an ELF executable with no section %1; its sections that hold bytes are %2")
                .arg(name, loadable.isEmpty() ? QStringLiteral("none") : loadable.join(QLatin1String(", ")));
        }
    }
    return {};
}

bool keeps(const TFirmwareOptions &options, const QString &name)
{
    return (options.Sections.isEmpty() || options.Sections.contains(name)) && !options.RemovedSections.contains(name);
}

QString takeSections(const QByteArray &content, const std::vector<TSection> &sections, const std::vector<GElf_Phdr> &loads,
                     const TFirmwareOptions &options, TMemoryImage &image)
{
    for (const TSection &section : sections) {
        if (!keeps(options, section.Name))
            continue;
        const QByteArrayView bytes =
            QByteArrayView(content).sliced(qsizetype(section.Header.sh_offset), qsizetype(section.Header.sh_size));
        if (const QString problem = image.Add(loadAddress(section.Header, loads), bytes, {section.Name, true});
            !problem.isEmpty())
            return problem;
    }
    return {};
}

QString takeSegments(const QByteArray &content, const std::vector<GElf_Phdr> &loads, TMemoryImage &image)
{
    for (size_t i = 0; i < loads.size(); ++i) {
        const QByteArrayView bytes = QByteArrayView(content).sliced(qsizetype(loads[i].p_offset), qsizetype(loads[i].p_filesz));
        if (const QString problem = image.Add(loads[i].p_paddr, bytes, {QStringLiteral("segment %1").arg(i), false});
            !problem.isEmpty())
            return problem;
    }
    return {};
}

bool anyFileBytes(const std::vector<GElf_Phdr> &loads)
{
    return std::any_of(loads.begin(), loads.end(), [](const GElf_Phdr &segment) { return segment.p_filesz > 0; });
}

QString layOut(Elf *elf, const GElf_Ehdr &header, const QByteArray &content, const TFirmwareOptions &options,
               TMemoryImage &image)
{
    std::vector<GElf_Phdr> loads;
    if (const QString problem = readSegments(elf, header, content.size(), loads); !problem.isEmpty())
        return problem;
    std::vector<TSection> sections;
    QStringList allNames;
    if (const QString problem = readSections(elf, header, content.size(), sections, allNames); !problem.isEmpty())
        return problem;
    const bool picksSections = !options.Sections.isEmpty() || !options.RemovedSections.isEmpty();
    if (allNames.isEmpty()) {
        if (picksSections)
            return QStringLiteral("an ELF executable without section headers, so --section and --remove-section have none "
                                  "to pick; --range keeps addresses");
        if (!anyFileBytes(loads))
            return QStringLiteral("an ELF executable with no loadable bytes: no PT_LOAD segment holds file bytes");
        return takeSegments(content, loads, image);
    }
    if (const QString problem = unknownSectionProblem(options, allNames, sections); !problem.isEmpty())
        return problem;
    if (sections.empty())
        return QStringLiteral("an ELF executable with no loadable bytes: no allocated section holds file bytes");
    return takeSections(content, sections, loads, options, image);
}

} // namespace

QString ReadElf(const QByteArray &content, const TFirmwareOptions &options, TMemoryImage &image)
{
    if (elf_version(EV_CURRENT) == EV_NONE)
        return libelfProblem(QStringLiteral("libelf's own version"));
    if (const QString problem = headerTablesProblem(content); !problem.isEmpty())
        return problem;
    // libelf is handed a copy of its own: it must never write into bytes the caller shares.
    QByteArray bytes(content);
    const TElfHandle elf(elf_memory(bytes.data(), size_t(bytes.size())));
    GElf_Ehdr header;
    if (!elf || elf_kind(elf.get()) != ELF_K_ELF || !gelf_getehdr(elf.get(), &header))
        return libelfProblem(QStringLiteral("the ELF header"));
    if (const QString problem = typeProblem(header.e_type); !problem.isEmpty())
        return problem;
    return layOut(elf.get(), header, content, options, image);
}
