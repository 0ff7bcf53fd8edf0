// Built on QFile and QSaveFile; QSaveFile writes a temporary file in the same folder and renames
// it over the target only after every byte reached the disk.

#include "platform/files/FileIo.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QTemporaryFile>

#include <csignal>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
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
    refuse(fileName, QStringLiteral("too large: %1 bytes, more than the %2 accepted").arg(QString::number(size), QString::number(maxSize)));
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

namespace {

enum class TDestinationKind { Missing, RegularFile, Folder, Link, LinkToStream, Stream, Other };

struct TDestination {
    TDestinationKind Kind = TDestinationKind::Missing;
    bool OwnedByUs = true;       // the file's owner is the user this process writes as
    bool OwnerMayWrite = true;   // the file is not marked read-only
    QString LinkTarget;
    qint64 GroupId = -1;         // a regular file's group, where the system has groups
};

#ifdef Q_OS_UNIX
bool isStream(mode_t mode) { return S_ISFIFO(mode) || S_ISCHR(mode); }
#endif

// Looks at the name itself, not at what a link leads to.
TDestination inspect(const QString &fileName)
{
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(fileName);
    struct stat status {};
    if (::lstat(name.constData(), &status) != 0)
        return {};
    if (S_ISLNK(status.st_mode)) {
        struct stat target {};
        const bool toStream = ::stat(name.constData(), &target) == 0 && isStream(target.st_mode);
        return {toStream ? TDestinationKind::LinkToStream : TDestinationKind::Link, true, true,
                QFileInfo(fileName).symLinkTarget()};
    }
    if (S_ISREG(status.st_mode))
        return {TDestinationKind::RegularFile, status.st_uid == ::geteuid(), (status.st_mode & S_IWUSR) != 0, {},
                qint64(status.st_gid)};
    if (S_ISDIR(status.st_mode))
        return {TDestinationKind::Folder, true, true, {}};
    return {isStream(status.st_mode) ? TDestinationKind::Stream : TDestinationKind::Other, true, true, {}};
#else
    const QFileInfo info(fileName);
    if (info.isSymbolicLink() || info.isJunction())
        return {TDestinationKind::Link, true, true, info.symLinkTarget()};
    if (!info.exists())
        return {};
    if (info.isFile())
        return {TDestinationKind::RegularFile, true, info.isWritable(), {}};
    return {info.isDir() ? TDestinationKind::Folder : TDestinationKind::Stream, true, true, {}};
#endif
}

bool writtenStraight(const TDestination &destination)
{
    return destination.Kind == TDestinationKind::Stream || destination.Kind == TDestinationKind::LinkToStream;
}

// A replacement keeps the old file's group, so that whoever could read the data before still
// can; a user outside that group (and not root) cannot give it to a new file.
bool mayGiveGroup(QFileDevice &file, qint64 groupId)
{
#ifdef Q_OS_UNIX
    return groupId < 0 || ::fchown(file.handle(), uid_t(-1), gid_t(groupId)) == 0;
#else
    Q_UNUSED(file);
    Q_UNUSED(groupId);
    return true;
#endif
}

QString groupRefusal(const QString &fileName, qint64 groupId)
{
    QString group = QFileInfo(fileName).group();
    if (group.isEmpty())
        group = QString::number(groupId);
    return QStringLiteral("belongs to the group %1, which this user is not in; a new file could not keep that "
                          "group, so it is left as it is (name a new file, or have its group changed to one of yours)")
        .arg(group);
}

// Completes "<file name> ...": empty when the rule lets the write go ahead.
QString refusalOf(const QString &fileName, const TDestination &destination, bool mayReplaceExisting,
                  const TWriteDestinationRule &rule)
{
    switch (destination.Kind) {
    case TDestinationKind::Folder:
        return QStringLiteral("is a folder; name the file to create");
    case TDestinationKind::Link:
        return QStringLiteral("is a symbolic link (to %1); no file is written through a link, so name the "
                              "file itself or remove the link")
            .arg(destination.LinkTarget);
    case TDestinationKind::Stream:
    case TDestinationKind::LinkToStream:
        if (!rule.AcceptsStreams)
            return QStringLiteral("is not a regular file (a device or a pipe); name a file to create or replace");
        return QFileInfo(fileName).isWritable() ? QString() : QStringLiteral("cannot be written: Permission denied");
    case TDestinationKind::Other:
        return QStringLiteral("is neither a regular file, a pipe nor a character device");
    case TDestinationKind::RegularFile:
        if (!mayReplaceExisting)
            return rule.ReplaceAdvice.isEmpty() ? QStringLiteral("exists") : QStringLiteral("exists; ") + rule.ReplaceAdvice;
        if (!destination.OwnedByUs)
            return QStringLiteral("belongs to another user; it is left as it is");
        if (!destination.OwnerMayWrite)
            return QStringLiteral("is read-only; it is left as it is (make it writable to have it replaced)");
        break;
    case TDestinationKind::Missing:
        break;
    }
    // A regular file is replaced through a new file beside it, so its folder must take one.
    QTemporaryFile probe(QFileInfo(fileName).absolutePath() + QStringLiteral("/.korvex-probe-XXXXXX"));
    if (!probe.open())
        return QStringLiteral("cannot be written: %1").arg(probe.errorString());
    if (!mayGiveGroup(probe, destination.GroupId))
        return groupRefusal(fileName, destination.GroupId);
    return {};
}

const QString NoReader = QStringLiteral("nothing is reading from this pipe");

// The streams TReservedStream holds open, by the name they were reserved under.
QHash<QString, int> &reservedStreams()
{
    static QHash<QString, int> streams;
    return streams;
}

#ifdef Q_OS_UNIX
// A pipe is opened without waiting for a reader: with none, the open fails at once (ENXIO)
// instead of holding the port and the user until someone reads. Then it is written at the
// reader's pace. Gives the handle, or throws.
int openStream(const QString &fileName)
{
    const int handle = ::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (handle < 0) {
        const int error = errno;
        struct stat status {};
        const bool pipe = ::stat(QFile::encodeName(fileName).constData(), &status) == 0 && S_ISFIFO(status.st_mode);
        throw EInOutError(fileName, error == ENXIO && pipe ? NoReader : qt_error_string(error),
                          static_cast<int>(QFileDevice::OpenError));
    }
    ::fcntl(handle, F_SETFL, ::fcntl(handle, F_GETFL) & ~O_NONBLOCK);
    return handle;
}
#endif

void writeStream(const QString &fileName, const QByteArray &content)
{
#ifdef Q_OS_UNIX
    const int reserved = reservedStreams().value(fileName, -1);
    const int handle = reserved >= 0 ? reserved : openStream(fileName);
    QFile file;
    const auto ownership = reserved >= 0 ? QFileDevice::DontCloseHandle : QFileDevice::AutoCloseHandle;
    if (!file.open(handle, QIODevice::WriteOnly | QIODevice::Unbuffered, ownership)) {
        if (reserved < 0)
            ::close(handle);
        raise(file, fileName);
    }
    writeAll(file, fileName, content);
#else
    writeStraight(fileName, content);
#endif
}

// The new file is made by this process, so it is its user's; the group and the mode are the
// old file's, so whoever could read the data before still can. A group the new file cannot
// take refuses the replacement before a byte is written: the old file stays as it was.
void keepGroupAndMode(QSaveFile &file, const QString &fileName)
{
#ifdef Q_OS_UNIX
    struct stat previous {};
    if (::stat(QFile::encodeName(fileName).constData(), &previous) != 0)
        return;
    if (!mayGiveGroup(file, qint64(previous.st_gid)))
        refuse(fileName, groupRefusal(fileName, qint64(previous.st_gid)));
    ::fchmod(file.handle(), previous.st_mode & 07777);
#else
    Q_UNUSED(file);
    Q_UNUSED(fileName);
#endif
}

} // namespace

QString WriteDestinationProblem(const QString &fileName, bool mayReplaceExisting, const TWriteDestinationRule &rule)
{
    if (fileName == QLatin1String(StandardOutputName) && rule.AcceptsStreams)
        return {};
    const QString refusal = refusalOf(fileName, inspect(fileName), mayReplaceExisting, rule);
    return refusal.isEmpty() ? QString() : fileName + QLatin1Char(' ') + refusal + QLatin1Char('.');
}

void ReplaceFileContent(const QString &fileName, const QByteArray &content)
{
    if (fileName == QLatin1String(StandardOutputName)) {
        writeStraight(fileName, content);
        return;
    }
    const TDestination destination = inspect(fileName);
    if (writtenStraight(destination)) {
        writeStream(fileName, content);
        return;
    }
    if (const QString refusal = refusalOf(fileName, destination, true, {true, {}}); !refusal.isEmpty())
        refuse(fileName, refusal);
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        raise(file, fileName);
    if (destination.Kind == TDestinationKind::RegularFile)
        keepGroupAndMode(file, fileName);
    writeAll(file, fileName, content);
    if (!file.commit())
        raise(file, fileName);
}

QString TReservedStream::Reserve(const QString &fileName)
{
#ifdef Q_OS_UNIX
    if (!FFileName.isEmpty() || fileName == QLatin1String(StandardOutputName) || !writtenStraight(inspect(fileName)))
        return {};
    try {
        reservedStreams().insert(fileName, openStream(fileName));
        FFileName = fileName;
    } catch (const EInOutError &e) {
        if (e.SystemMessage != NoReader)
            return e.message();
        return QStringLiteral("%1: %2; start the program that reads from it first").arg(fileName, NoReader);
    }
#else
    Q_UNUSED(fileName);
#endif
    return {};
}

TReservedStream::~TReservedStream()
{
#ifdef Q_OS_UNIX
    if (!FFileName.isEmpty())
        ::close(reservedStreams().take(FFileName));
#endif
}

void ReportFailedWritesAsErrors()
{
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

void SyncFolder(const QString &folder)
{
#ifdef Q_OS_UNIX
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    ::fsync(descriptor);
    ::close(descriptor);
#else
    Q_UNUSED(folder);
#endif
}
