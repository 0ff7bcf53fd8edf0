/*
 * Adds up the resident sizes in /proc/<pid>/smaps by mapping name, and takes the peak from
 * /proc/<pid>/status; both are read whole, then scanned line by line.
 */
#include "platform/process/MemoryMappings.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace {

// A file that cannot be opened, as when the process has ended, gives no lines, so the callers'
// loops do not run.
QList<QByteArray> LinesOf(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))   // a sequential file: its size says nothing
        return {};
    return file.readAll().split('\n');
}

// A number of KiB from a line such as "Rss:     1234 kB".
qint64 KiBOf(const QByteArray &line) { return line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toLongLong(); }

} // namespace

QList<TMapping> MemoryMappings(qint64 pid)
{
    // A mapping's header: "start-end perms offset device inode [name]"; its fields follow.
    static const QRegularExpression header(QStringLiteral(R"(^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \d+\s*(.*)$)"));
    // Segments of one file add up here: Rss of 100, 40 and 8 kB under one name gives 148.
    QHash<QString, qint64> resident;
    // Carries the latest header's name to the Rss line below it, so the lines must stay in file
    // order.
    QString name;
    for (const QByteArray &line : LinesOf(QStringLiteral("/proc/%1/smaps").arg(pid))) {
        const QRegularExpressionMatch match = header.match(QString::fromUtf8(line));
        if (match.hasMatch())
            name = match.captured(1).isEmpty() ? QStringLiteral("[anonymous]") : match.captured(1);
        else if (line.startsWith("Rss:"))
            resident[name] += KiBOf(line);
    }
    QList<TMapping> mappings;
    for (auto it = resident.cbegin(); it != resident.cend(); ++it)
        mappings.append({it.key(), it.value()});
    std::sort(mappings.begin(), mappings.end(),
              [](const TMapping &a, const TMapping &b) { return a.ResidentKiB > b.ResidentKiB; });
    return mappings;
}

// Also 0 when status has no VmHWM line, as for a kernel thread.
qint64 PeakResidentKiB(qint64 pid)
{
    for (const QByteArray &line : LinesOf(QStringLiteral("/proc/%1/status").arg(pid)))
        if (line.startsWith("VmHWM:"))
            return KiBOf(line);
    return 0;
}
