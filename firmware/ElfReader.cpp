#include "firmware/ElfReader.h"

#include "platform/NumberText.h"
#include "firmware/FirmwareText.h"

#include <gelf.h>
#include <libelf.h>

#include <memory>

namespace {

struct TElfEnd {
    void operator()(Elf *elf) const { elf_end(elf); }
};
using TElfHandle = std::unique_ptr<Elf, TElfEnd>;

// libelf says why where it knows; a file too short for the identification bytes it only declines.
QString libelfProblem()
{
    const int error = elf_errno();
    return QStringLiteral("an ELF file that is damaged or cut short: %1")
        .arg(error != 0 ? QString::fromLocal8Bit(elf_errmsg(error)) : QStringLiteral("it holds no whole ELF header"));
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

QString takeSegment(const QByteArray &content, const GElf_Phdr &header, size_t index, TMemoryImage &image)
{
    if (header.p_offset > quint64(content.size()) || header.p_filesz > quint64(content.size()) - header.p_offset)
        return QStringLiteral("an ELF executable cut short: segment %1's bytes end at offset %2, past the file's %3")
            .arg(QString::number(index), GroupedCount(qint64(header.p_offset + header.p_filesz)),
                 ByteCountText(content.size()));
    const QByteArrayView bytes = QByteArrayView(content).sliced(qsizetype(header.p_offset), qsizetype(header.p_filesz));
    if (!image.Add(header.p_paddr, bytes))
        return QStringLiteral("an ELF executable whose segment %1 at physical address 0x%2 runs past the last 32-bit address")
            .arg(QString::number(index), QString::number(header.p_paddr, 16).toUpper());
    return {};
}

} // namespace

QString ReadElf(const QByteArray &content, TMemoryImage &image)
{
    if (elf_version(EV_CURRENT) == EV_NONE)
        return libelfProblem();
    // libelf is handed a copy of its own: it must never write into bytes the caller shares.
    QByteArray bytes(content);
    const TElfHandle elf(elf_memory(bytes.data(), size_t(bytes.size())));
    GElf_Ehdr header;
    if (!elf || elf_kind(elf.get()) != ELF_K_ELF || !gelf_getehdr(elf.get(), &header))
        return libelfProblem();
    if (const QString problem = typeProblem(header.e_type); !problem.isEmpty())
        return problem;
    size_t count = 0;
    if (elf_getphdrnum(elf.get(), &count) != 0)
        return libelfProblem();
    for (size_t i = 0; i < count; ++i) {
        GElf_Phdr segment;
        if (!gelf_getphdr(elf.get(), int(i), &segment))
            return libelfProblem();
        if (segment.p_type != PT_LOAD || segment.p_filesz == 0)
            continue;
        if (const QString problem = takeSegment(content, segment, i, image); !problem.isEmpty())
            return problem;
    }
    if (image.IsEmpty())
        return QStringLiteral("an ELF executable with no loadable bytes: no PT_LOAD segment holds file bytes");
    return {};
}
