/*
 * Turns the memory of each simulated module into files in one folder. A single table of parts
 * drives both the list of file names and the writing, so the check made beforehand covers the same
 * files that are written later. Problems come back as text, and an empty string means success.
 */
#include "simulator/ModuleDump.h"

#include "devicelink/ApplicationImage.h"
#include "devicelink/SegmentDescriptor.h"
#include "platform/files/FileIo.h"

#include <QDir>
#include <QFileInfo>

#include <array>

namespace {

struct TDumpPart {
    const char *Name;
    QByteArray (*Content)(const TModuleMemory &memory);
};

// The order here is the order of files within a module. A further part needs an entry and a larger
// array size.
const std::array<TDumpPart, 3> Parts{{
    {"descriptor", [](const TModuleMemory &memory) { return DescriptorBytes(memory.Descriptor); }},
    {"application", [](const TModuleMemory &memory) { return PlainImageBody(memory.Application, memory.ApplicationOffset); }},
    {"data", [](const TModuleMemory &memory) { return memory.DataSegment; }},
}};

QString DumpFile(const QString &folder, int module, const TDumpPart &part)
{
    // Module 2 with the part "data" gives module2-data.bin.
    return QDir(folder).filePath(QStringLiteral("module%1-%2.bin").arg(QString::number(module), QLatin1String(part.Name)));
}

// The dump is for comparing, so a stream in its place (a pipe, a device) is refused like a folder.
QString FileProblem(const QString &fileName)
{
    return WriteDestinationProblem(fileName, true, {false, {}});
}

} // namespace

QStringList ModuleDumpFiles(const QString &folder)
{
    QStringList files;
    for (int module = 0; module < TSimulatedModule::ModuleCount; ++module)
        for (const TDumpPart &part : Parts)
            files << DumpFile(folder, module, part);
    return files;
}

QString ModuleDumpProblem(const QString &folder)
{
    const QFileInfo place(folder);
    if (place.exists() && !place.isDir())
        return QStringLiteral("%1 is not a folder").arg(folder);
    // mkpath makes missing parents too, and the folder stays even if a file check below then
    // fails.
    if (!place.exists() && !QDir().mkpath(folder))
        return QStringLiteral("cannot create the folder %1").arg(folder);
    for (const QString &file : ModuleDumpFiles(folder))
        if (const QString problem = FileProblem(file); !problem.isEmpty())
            return problem;
    return {};
}

// Each module's memory is one copy, taken at once, so its three files agree with each other.
QString WriteModuleDump(const TSimulatedModule &module, const QString &folder)
{
    for (int index = 0; index < TSimulatedModule::ModuleCount; ++index) {
        // Modules are copied one after another, so a host writing meanwhile can leave module 4's
        // files newer than module 0's.
        const TModuleMemory memory = module.Memory(index);
        for (const TDumpPart &part : Parts) {
            const QString file = DumpFile(folder, index, part);
            // The place may have changed since ModuleDumpProblem looked, and nothing here makes
            // the caller ask it first.
            if (const QString problem = FileProblem(file); !problem.isEmpty())
                return problem;
            try {
                ReplaceFileContent(file, part.Content(memory));
            } catch (const EInOutError &error) {
                return error.message();
            }
        }
    }
    return {};
}
