// On Unix an existing file is known by its device and inode, which every name of it shares;
// elsewhere, and for a file still to be made, by its absolute path with the folder's links
// resolved.

#include "platform/files/FileIdentity.h"

#include "platform/files/FileIo.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

#ifdef Q_OS_UNIX
#include <QFile>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX
QString keyOf(const struct stat &status)
{
    // Inode numbers are unique only within one file system, so the device number is part of the
    // key.
    return QStringLiteral("inode %1:%2").arg(QString::number(quint64(status.st_dev)), QString::number(quint64(status.st_ino)));
}

bool isNullDevice(const struct stat &status)
{
    struct stat null {};
    // Comparing the device a node stands for, not its name, also recognises the null device under
    // another path.
    return S_ISCHR(status.st_mode) && ::stat("/dev/null", &null) == 0 && null.st_rdev == status.st_rdev;
}

std::optional<QString> existingKey(const QString &fileName)
{
    struct stat status {};
    // For "-" the open descriptor is examined, so output redirected to a file gets the same key as
    // that file's name.
    const bool found = fileName == QLatin1String(StandardOutputName)
                           ? ::fstat(STDOUT_FILENO, &status) == 0
                           : ::stat(QFile::encodeName(fileName).constData(), &status) == 0;
    if (!found)
        return std::nullopt;
    // An empty string means the null device, while nullopt above means nothing was found and sends
    // the caller to the path.
    return isNullDevice(status) ? QString() : keyOf(status);
}
#else
std::optional<QString> existingKey(const QString &fileName)
{
    if (fileName == QLatin1String(StandardOutputName))
        return QStringLiteral("standard output");
    if (fileName.compare(QLatin1String("NUL"), Qt::CaseInsensitive) == 0)
        return QString();
    const QString canonical = QFileInfo(fileName).canonicalFilePath();
    return canonical.isEmpty() ? std::nullopt : std::optional<QString>(canonical.toLower());
}
#endif

} // namespace

QString FileIdentityKey(const QString &fileName)
{
    if (const std::optional<QString> key = existingKey(fileName))
        return *key;
    const QFileInfo info(fileName);
    // Only the folder is resolved, as the file may not exist: with "link" leading to /data/out,
    // "link/new.txt" becomes /data/out/new.txt. A missing folder resolves to empty, and the
    // absolute path is used instead.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return QDir(folder.isEmpty() ? info.absolutePath() : folder).filePath(info.fileName());
}

bool IsStandardOutput(const QString &fileName)
{
    if (fileName == QLatin1String(StandardOutputName))
        return true;
    const QString key = FileIdentityKey(fileName);
    // Empty keys do not count as a match, so /dev/null is not reported even while standard output
    // goes there.
    return !key.isEmpty() && key == FileIdentityKey(QString::fromLatin1(StandardOutputName));
}
