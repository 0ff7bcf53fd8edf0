// Built on QFile and QSaveFile; QSaveFile writes a temporary file in the same folder and renames
// it over the target only after every byte reached the disk.

#include "FileIo.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <csignal>
#include <cstdio>

namespace {

[[noreturn]] void raise(const QFileDevice &file, const QString &fileName)
{
    throw EInOutError(fileName, file.errorString(), static_cast<int>(file.error()));
}

// A short write is not an error by itself; writing the rest brings out the real reason (no
// space left, quota, file too large, I/O error) instead of a bare count mismatch.
void writeAll(QFileDevice &file, const QString &fileName, const QByteArray &content)
{
    for (qint64 written = 0; written < content.size();) {
        const qint64 step = file.write(content.constData() + written, content.size() - written);
        if (step <= 0)
            raise(file, fileName);
        written += step;
    }
}

void writeStraight(const QString &fileName, const QByteArray &content)
{
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered;
    QFile file(fileName);
    const bool opened = fileName == QLatin1String(StandardOutputName)
                            ? file.open(stdout, mode, QFileDevice::DontCloseHandle)
                            : file.open(mode);
    if (!opened)
        raise(file, fileName);
    writeAll(file, fileName, content);
    if (!file.flush())
        raise(file, fileName);
}

} // namespace

QByteArray ReadWholeFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        raise(file, fileName);
    QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        raise(file, fileName);
    return content;
}

bool IsStreamDestination(const QString &fileName)
{
    const QFileInfo target(fileName);
    return target.exists() && !target.isFile() && !target.isDir();
}

void ReplaceFileContent(const QString &fileName, const QByteArray &content)
{
    if (fileName == QLatin1String(StandardOutputName) || IsStreamDestination(fileName)) {
        writeStraight(fileName, content);
        return;
    }
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        raise(file, fileName);
    writeAll(file, fileName, content);
    if (!file.commit())
        raise(file, fileName);
}

void ReportOversizedWritesAsErrors()
{
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}
