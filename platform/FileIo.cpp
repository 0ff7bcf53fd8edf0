// Built on QFile and QSaveFile; QSaveFile writes a temporary file in the same folder and renames
// it over the target only after every byte reached the disk.

#include "FileIo.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <csignal>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#endif

namespace {

const QString NotRegularFile = QStringLiteral("not a regular file (a folder, a device or a pipe)");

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

[[noreturn]] void refuse(const QString &fileName, const QString &reason)
{
    throw EInOutError(fileName, reason, static_cast<int>(QFileDevice::OpenError));
}

[[noreturn]] void refuseSize(const QString &fileName, qint64 size, qint64 maxSize)
{
    refuse(fileName, QStringLiteral("too large: %1 bytes, more than the %2 accepted").arg(size).arg(maxSize));
}

// Opening a pipe that has no writer waits for one; opened without waiting, it is then refused
// like any other file that is not regular, even one put in place after the caller looked.
void openForReading(QFile &file, const QString &fileName)
{
#ifdef Q_OS_UNIX
    const int handle = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (handle < 0)
        throw EInOutError(fileName, qt_error_string(errno), static_cast<int>(QFileDevice::OpenError));
    if (!file.open(handle, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        raise(file, fileName);
#else
    if (!file.open(QIODevice::ReadOnly))
        raise(file, fileName);
#endif
    if (file.isSequential())
        refuse(fileName, NotRegularFile);
}

} // namespace

QByteArray ReadWholeFile(const QString &fileName, qint64 maxSize)
{
    // Looked at before opening: opening a device can have effects of its own (a serial line's
    // control signals change).
    const QFileInfo info(fileName);
    if (info.exists() && !info.isFile())
        refuse(fileName, NotRegularFile);
    QFile file(fileName);
    openForReading(file, fileName);
    if (file.size() > maxSize)
        refuseSize(fileName, file.size(), maxSize);
    QByteArray content = file.read(maxSize + 1);
    if (file.error() != QFileDevice::NoError)
        raise(file, fileName);
    if (content.size() > maxSize)   // it grew while it was read
        refuseSize(fileName, content.size(), maxSize);
    return content;
}

bool IsStreamDestination(const QString &fileName)
{
    const QFileInfo target(fileName);
    return target.exists() && !target.isFile() && !target.isDir();
}

// A regular file is replaced through a new file beside it, so its folder must take one; a
// stream (standard output, a pipe, a device) is written straight and only has to be writable.
QString WriteDestinationProblem(const QString &fileName, bool mayReplaceExisting)
{
    const QFileInfo target(fileName);
    if (fileName == QLatin1String(StandardOutputName))
        return {};
    if (IsStreamDestination(fileName))
        return target.isWritable() ? QString() : QStringLiteral("%1: Permission denied").arg(fileName);
    if (target.isDir())
        return QStringLiteral("%1 is a folder; name the file to create.").arg(fileName);
    if (target.exists() && !mayReplaceExisting)
        return QStringLiteral("%1 exists; use --force to replace it.").arg(fileName);
    QTemporaryFile probe(target.absolutePath() + QStringLiteral("/.korvex-probe-XXXXXX"));
    if (!probe.open())
        return QStringLiteral("%1 cannot be written: %2").arg(fileName, probe.errorString());
    return {};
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
