#pragma once
// Write journal records as a crash, a hand or another program may leave them: numbers out of
// range, bytes that are no JSON, and entries at a record's name that are no file at all. Every
// one must be taken as a record that cannot be read: never trusted, never a hang. The records
// are written by hand from the format, of a write of 3,000 bytes to COM42 module 1.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

struct TDamagedRecord {
    enum class TKind { File, DanglingLink, LinkToASoundRecord, Folder, Pipe };

    QString Name;
    TKind Kind = TKind::File;
    QByteArray Content{};   // TKind::File: what the record's file holds
    QString Reason{};       // how what the journal says of it starts, after "a record we cannot read: "

    bool IsFile() const { return Kind == TKind::File; }
};

namespace DamagedRecord {

inline const QByteArray Sound = R"({"line": "COM42", "module": 1, "command": "write-app", "file": "app.xml",
 "descriptor": [3000, 4660, 512, 43981], "started": "2026-03-01T14:02:00Z",
 "bytes": 3000, "acknowledged": 810, "frame": 17, "frames": 60})";

// The sound record with `field`'s value given as `value` (raw JSON); with an empty `value`, without it.
inline QByteArray With(const QByteArray &field, const QByteArray &value)
{
    const QByteArray key = '"' + field + "\": ";
    const qsizetype start = Sound.indexOf(key);
    qsizetype end = start + key.size();
    for (int depth = 0; end < Sound.size() && (depth > 0 || (Sound[end] != ',' && Sound[end] != '}')); ++end)
        depth += Sound[end] == '[' ? 1 : Sound[end] == ']' ? -1 : 0;
    if (!value.isEmpty())
        return Sound.left(start) + key + value + Sound.mid(end);
    return Sound.left(start) + Sound.mid(end + (Sound[end] == ',' ? 1 : 0));
}

} // namespace DamagedRecord

inline QList<TDamagedRecord> DamagedRecords()
{
    using DamagedRecord::With;
    using TKind = TDamagedRecord::TKind;
    const QString acknowledged = QStringLiteral("\"acknowledged\" is %1, not a whole number from -1 to 3000");
    return {
        {"acknowledged 1e17", TKind::File, With("acknowledged", "1e17"), acknowledged.arg("1e+17")},
        {"acknowledged negative", TKind::File, With("acknowledged", "-2"), acknowledged.arg("-2")},
        {"acknowledged past the bytes", TKind::File, With("acknowledged", "3001"), acknowledged.arg("3001")},
        {"acknowledged not whole", TKind::File, With("acknowledged", "810.5"), acknowledged.arg("810.5")},
        {"acknowledged as text", TKind::File, With("acknowledged", "\"810\""), acknowledged.arg("\"810\"")},
        {"bytes beyond any write", TKind::File, With("bytes", "1e300"),
         "\"bytes\" is 1e+300, not a whole number from 0 to 8388608"},
        {"module out of range", TKind::File, With("module", "9"), "\"module\" is 9, not a whole number from 0 to 4"},
        {"descriptor word out of range", TKind::File, With("descriptor", "[3000, 4660, 70000, 43981]"),
         "\"descriptor\" is [3000,4660,70000,43981], not 4 words from 0 to 65535"},
        {"frame past the frames", TKind::File, With("frame", "61"), "\"frame\" is 61, not a whole number from 0 to 60"},
        {"no time", TKind::File, With("started", "\"yesterday\""), "\"started\" is \"yesterday\", not a time"},
        {"another command", TKind::File, With("command", "\"erase\""),
         "\"command\" is \"erase\", not write-app or write-data"},
        {"no file", TKind::File, With("file", {}), "no \"file\""},
        {"no line", TKind::File, With("line", {}), "no \"line\""},
        {"line key not a name", TKind::File, With("line", R"("COM42", "lineKey": 7)"), "\"lineKey\" is 7, not a name"},
        {"cut short", TKind::File, DamagedRecord::Sound.left(60), "not JSON ("},
        {"NUL bytes", TKind::File, QByteArray(1000, '\0'), "not JSON ("},
        {"no object", TKind::File, "[1, 2]", "no JSON object"},
        {"dangling link", TKind::DanglingLink, {}, "a link to "},
        {"link to a sound record", TKind::LinkToASoundRecord, {}, "a link to "},
        {"folder", TKind::Folder, {}, "a folder"},
#ifdef Q_OS_UNIX
        {"pipe", TKind::Pipe, {}, "not a regular file"},
#endif
    };
}

// Puts `damage` in place of the record at `path`; `spare` is a folder for what a link leads to.
inline bool PlaceDamagedRecord(const TDamagedRecord &damage, const QString &path, const QString &spare)
{
    QFile::remove(path);
    const QString sound = spare + QStringLiteral("/sound.json");
    switch (damage.Kind) {
    case TDamagedRecord::TKind::File: {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(damage.Content) == damage.Content.size();
    }
    case TDamagedRecord::TKind::DanglingLink:
        return QFile::link(spare + QStringLiteral("/nowhere.json"), path);
    case TDamagedRecord::TKind::LinkToASoundRecord: {
        QFile file(sound);
        return file.open(QIODevice::WriteOnly) && file.write(DamagedRecord::Sound) > 0 && QFile::link(sound, path);
    }
    case TDamagedRecord::TKind::Folder:
        return QDir().mkdir(path);
    case TDamagedRecord::TKind::Pipe:
#ifdef Q_OS_UNIX
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
#else
        return false;
#endif
    }
    return false;
}
