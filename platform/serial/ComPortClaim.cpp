// The claim is an flock on a small file: the kernel ends it with the process, so no process id
// ever has to be trusted for liveness. Only the holder of the lock removes the file, and a
// program that gets the lock checks that the file it locked is still the one at that name:
// otherwise two programs could hold "the" lock at once, one on a removed file and one on its
// successor. So the holder removes the file when it ends, and a file left by a killed holder is
// taken over by the next claim of that port, and removed when that claim ends.

#include "platform/serial/ComPortClaim.h"

#include "platform/serial/ComPortNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#ifdef Q_OS_LINUX
#include <sys/sysmacros.h>
#endif
#include <unistd.h>

namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The note is "<process id> <device>".
std::optional<TComPortClaimHolder> readNote(int descriptor)
{
    char note[512];
    const ssize_t length = ::pread(descriptor, note, sizeof note - 1, 0);
    const QString text = QString::fromLocal8Bit(note, qMax<ssize_t>(length, 0)).trimmed();
    return TComPortClaimHolder{text.section(QLatin1Char(' '), 0, 0).toLongLong(), text.section(QLatin1Char(' '), 1)};
}

// Whether the descriptor is still the file at that name: a holder that was ending may have
// removed it between our open and our lock.
bool stillNamed(int descriptor, const QByteArray &name)
{
    struct stat opened {}, named {};
    return ::fstat(descriptor, &opened) == 0 && ::stat(name.constData(), &named) == 0
           && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Where a link leads in the end, for telling whether it leads to a given device.
QString finalTarget(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

} // namespace

bool IsPseudoTerminalPath(const QString &path)
{
    static const QRegularExpression pattern(QStringLiteral("^/dev/pts/[0-9]+$"));
    return pattern.match(QDir::cleanPath(path)).hasMatch();
}

// Linux lists each process's controlling terminal in /proc/<pid>/stat (field 7, tty_nr, in the
// kernel's own device number encoding). Elsewhere the answer is unknown, hence "in use".
bool IsControllingTerminalInUse(const QString &device)
{
    struct stat status {};
    if (::stat(QFile::encodeName(device).constData(), &status) != 0 || !S_ISCHR(status.st_mode))
        return false;
#ifdef Q_OS_LINUX
    const QDir processes(QStringLiteral("/proc"));
    if (!QFileInfo::exists(QStringLiteral("/proc/self/stat")))
        return true;
    const quint64 major = major(status.st_rdev), minor = minor(status.st_rdev);
    const quint64 wanted = (minor & 0xff) | (major << 8) | ((minor & ~quint64(0xff)) << 12);
    static const QRegularExpression number(QStringLiteral("^[0-9]+$"));
    for (const QString &entry : processes.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!number.match(entry).hasMatch())
            continue;
        QFile stat(processes.filePath(entry) + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;   // ended meanwhile
        const QByteArray line = stat.readAll();
        // The command name in parentheses may hold spaces and parentheses of its own.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 4 && fields[4].toULongLong() == wanted)
            return true;
    }
    return false;
#else
    return true;
#endif
}

std::optional<TComPortClaimHolder> LiveComPortClaim(int port)
{
    const QByteArray lockFile = QFile::encodeName(ComPortClaimFile(port));
    const int descriptor = ::open(lockFile.constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    std::optional<TComPortClaimHolder> holder;
    if (::flock(descriptor, LOCK_SH | LOCK_NB) == 0)
        ::flock(descriptor, LOCK_UN);
    else if (errno == EWOULDBLOCK)
        holder = readNote(descriptor);
    ::close(descriptor);
    return holder;
}

TComPortClaim::~TComPortClaim()
{
    Release();
}

bool TComPortClaim::Claim(int port, const QString &device)
{
    Release();
    FErrorString.clear();
    const QString directory = ComPortDirectory();
    if (!QDir().mkpath(directory))
        return Fail(QStringLiteral("cannot create the port directory %1").arg(directory));
    if (!Lock(port))
        return false;

    const QString link = directory + QStringLiteral("/com") + QString::number(port);
    const QFileInfo existing(link);
    const bool toThisDevice = existing.isSymLink() && finalTarget(link) == finalTarget(device);
    if (existing.isSymLink() && !toThisDevice && !IsPseudoTerminalPath(existing.symLinkTarget()))
        return Fail(QStringLiteral("%1 is your link to %2; not replacing it").arg(link, existing.symLinkTarget()));
    if (!existing.isSymLink() && existing.exists())
        return Fail(QStringLiteral("%1 exists and is not a link; not replacing it").arg(link));
    // What is left is a link to a terminal nobody claims. It is stale when a simulator left it
    // (its note names that terminal), when the terminal is gone or serves a session now, and
    // when it leads to the very terminal being claimed: the system handed the ended
    // simulator's terminal to this one. A link made by hand to another program's line (socat,
    // an emulator) is the user's.
    if (existing.isSymLink()) {
        const QString target = existing.symLinkTarget();
        const std::optional<TComPortClaimHolder> previous = readNote(FLock);
        const bool leftBySimulator = previous && previous->Device == target;
        if (!leftBySimulator && !toThisDevice && QFileInfo::exists(target) && !IsControllingTerminalInUse(target))
            return Fail(QStringLiteral("%1 is your link to %2, a terminal that another program serves; not "
                                       "replacing it")
                            .arg(link, target));
        QFile::remove(link);
    }
    if (!QFile::link(device, link))
        return Fail(QStringLiteral("cannot create the link %1").arg(link));
    FLink = link;
    FDevice = QFileInfo(link).symLinkTarget();

    const QByteArray note = QString::number(::getpid()).toLocal8Bit() + ' ' + QFile::encodeName(FDevice) + '\n';
    if (::ftruncate(FLock, 0) != 0 || ::pwrite(FLock, note.constData(), size_t(note.size()), 0) != note.size())
        return Fail(QStringLiteral("cannot write %1: %2").arg(FLockFile, systemError()));
    return true;
}

// Takes the lock on comN.lock, anew when a holder that was ending removed the file we opened.
// A live holder's note names it in the refusal.
bool TComPortClaim::Lock(int port)
{
    const QString lockFile = ComPortClaimFile(port);
    const QByteArray name = QFile::encodeName(lockFile);
    for (int attempt = 0; attempt < 8; ++attempt) {
        FLock = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (FLock < 0)
            return Fail(QStringLiteral("cannot open %1: %2").arg(lockFile, systemError()));
        if (::flock(FLock, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            const std::optional<TComPortClaimHolder> holder = error == EWOULDBLOCK ? readNote(FLock) : std::nullopt;
            ::close(FLock);
            FLock = -1;
            errno = error;
            if (!holder)
                return Fail(QStringLiteral("cannot lock %1: %2").arg(lockFile, systemError()));
            return Fail(QStringLiteral("COM%1 is held by a running simulator (process %2, on %3); stop it or "
                                       "choose another number")
                            .arg(QString::number(port), QString::number(holder->ProcessId), holder->Device));
        }
        if (stillNamed(FLock, name)) {
            FLockFile = lockFile;
            return true;
        }
        ::close(FLock);
        FLock = -1;
    }
    return Fail(QStringLiteral("cannot lock %1: it was replaced again and again").arg(lockFile));
}

// Only the lock's holder removes the lock file: a refused claim leaves a running holder's file
// and note alone. A claim that made no link keeps no file either: a note of an ended program
// that names no link of its is of use to no one.
void TComPortClaim::Release()
{
    if (!FLink.isEmpty() && QFileInfo(FLink).symLinkTarget() == FDevice)
        QFile::remove(FLink);
    if (FLock >= 0) {
        QFile::remove(FLockFile);
        ::close(FLock);   // ends the lock
    }
    FLink.clear();
    FDevice.clear();
    FLockFile.clear();
    FLock = -1;
}

bool TComPortClaim::Fail(const QString &reason)
{
    Release();
    FErrorString = reason;
    return false;
}
