// The claim is an flock on a small file: the kernel ends it with the process, so no process id
// ever has to be trusted for liveness. The lock file stays in place between claims; removing it
// while others may be opening it would let two programs hold "the" lock at once.

#include "platform/ComPortClaim.h"

#include "platform/ComPortNames.h"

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
    const QByteArray lockFile = QFile::encodeName(ComPortClaimFile(port));
    FLock = ::open(lockFile.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (FLock < 0)
        return Fail(QStringLiteral("cannot open %1: %2").arg(QFile::decodeName(lockFile), systemError()));
    if (::flock(FLock, LOCK_EX | LOCK_NB) != 0) {
        const std::optional<TComPortClaimHolder> holder = errno == EWOULDBLOCK ? readNote(FLock) : std::nullopt;
        if (!holder)
            return Fail(QStringLiteral("cannot lock %1: %2").arg(QFile::decodeName(lockFile), systemError()));
        return Fail(QStringLiteral("COM%1 is held by a running simulator (process %2, on %3); stop it or "
                                   "choose another number")
                        .arg(port)
                        .arg(holder->ProcessId)
                        .arg(holder->Device));
    }

    const QString link = directory + QStringLiteral("/com") + QString::number(port);
    const QFileInfo existing(link);
    if (existing.isSymLink() && !IsPseudoTerminalPath(existing.symLinkTarget()))
        return Fail(QStringLiteral("%1 is your link to %2; not replacing it").arg(link, existing.symLinkTarget()));
    if (!existing.isSymLink() && existing.exists())
        return Fail(QStringLiteral("%1 exists and is not a link; not replacing it").arg(link));
    // What is left is a link to a terminal nobody claims. It is stale when a simulator left it
    // (its note names that terminal), when the terminal is gone or serves a session now; a link
    // made by hand to another program's line (socat, an emulator) is the user's.
    if (existing.isSymLink()) {
        const QString target = existing.symLinkTarget();
        const std::optional<TComPortClaimHolder> previous = readNote(FLock);
        const bool leftBySimulator = previous && previous->Device == target;
        if (!leftBySimulator && QFileInfo::exists(target) && !IsControllingTerminalInUse(target))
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
        return Fail(QStringLiteral("cannot write %1: %2").arg(QFile::decodeName(lockFile), systemError()));
    return true;
}

// The note is cleared only by the holder: a refused claim must leave the running holder's note.
void TComPortClaim::Release()
{
    if (!FLink.isEmpty()) {
        if (QFileInfo(FLink).symLinkTarget() == FDevice)
            QFile::remove(FLink);
        [[maybe_unused]] const int ignored = ::ftruncate(FLock, 0);
    }
    FLink.clear();
    FDevice.clear();
    if (FLock >= 0)
        ::close(FLock);   // ends the lock
    FLock = -1;
}

bool TComPortClaim::Fail(const QString &reason)
{
    Release();
    FErrorString = reason;
    return false;
}
