// Each record is a small JSON object in a file named after its line and module; written with
// the platform's atomic replacement (a temporary file beside it, flushed, then renamed), and
// the folder flushed after, so that neither a half-written record nor a lost rename is left.

#include "storage/WriteJournal.h"

#include "platform/files/FileIo.h"
#include "storage/WritePercent.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>

#include <cmath>

namespace {

constexpr char RecordSuffix[] = ".json";

// A line's key as part of a file name, percent-encoded: every key gets a name of its own, and
// the characters of a device path or an address that some systems refuse there are spelled out.
QString KeyFileNamePart(const QString &lineKey)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(lineKey));
}

// A line's name as part of a file name, as records were filed before lines had keys: a network
// address ("10.0.0.5:4001") has characters some systems refuse there. Never holds a '%', so a
// name never reads as a key.
QString FileNamePart(const QString &line)
{
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]"));
    return QString(line).replace(unsafe, QStringLiteral("_"));
}

QString StartText(const QDateTime &started)
{
    const QDateTime local = started.toLocalTime();
    return local.date() == QDate::currentDate() ? local.toString(QStringLiteral("HH:mm"))
                                                : local.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

constexpr int HighestModule = 4;
// A write sends a file read whole, so none is longer; and no sum or percentage of numbers up to
// this can overflow.
constexpr qint64 MostBytesOfAWrite = DefaultReadLimit;
constexpr qint64 RecordReadLimit = 64 * 1024;   // a record takes a few hundred bytes
constexpr int ValueShownChars = 40;

// A value as the record gives it, JSON's escapes for what is not printable, cut short when long.
QString valueText(const QJsonValue &value)
{
    if (value.isDouble())
        return QString::number(value.toDouble());
    QString text = QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)).mid(1);
    text.chop(1);
    return text.size() > ValueShownChars ? text.left(ValueShownChars) + QStringLiteral("...") : text;
}

// Reads a record's fields, each checked against what this program writes there; the first that
// is not as it should be says why the record cannot be read, and every value read after that is
// a harmless one.
class TRecordReader {
public:
    explicit TRecordReader(const QJsonObject &object) : Object(object) {}

    QString Problem;

    QString Text(const char *key)
    {
        const QJsonValue value = Object.value(QLatin1String(key));
        if (!value.isString() || value.toString().isEmpty())
            Refuse(key, value, QStringLiteral("a name"));
        return value.toString();
    }

    // A name that may be left out, and is not empty where it is given.
    QString OptionalText(const char *key) { return Object.contains(QLatin1String(key)) ? Text(key) : QString(); }

    qint64 Whole(const char *key, qint64 lowest, qint64 highest)
    {
        const QJsonValue value = Object.value(QLatin1String(key));
        return Checked(key, value, lowest, highest);
    }

    QList<quint16> Words(const char *key, qsizetype count)
    {
        const QJsonValue value = Object.value(QLatin1String(key));
        QList<quint16> read;
        for (const QJsonValue &word : value.toArray())
            if (IsWhole(word, 0, 0xFFFF))
                read << quint16(word.toInt());
        if (!value.isArray() || value.toArray().size() != count || read.size() != count) {
            Refuse(key, value, count == 0 ? QStringLiteral("empty") : QStringLiteral("%1 words from 0 to 65535").arg(count));
            return {};
        }
        return read;
    }

    QDateTime Time(const char *key)
    {
        const QJsonValue value = Object.value(QLatin1String(key));
        const QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODate);
        if (!time.isValid())
            Refuse(key, value, QStringLiteral("a time"));
        return time;
    }

    void Refuse(const char *key, const QJsonValue &value, const QString &belongs)
    {
        if (!Problem.isEmpty())
            return;
        Problem = value.isUndefined() ? QStringLiteral("no \"%1\"").arg(QLatin1String(key))
                                      : QStringLiteral("\"%1\" is %2, not %3").arg(QLatin1String(key), valueText(value), belongs);
    }

private:
    static bool IsWhole(const QJsonValue &value, qint64 lowest, qint64 highest)
    {
        const double given = value.toDouble(qQNaN());
        return given >= double(lowest) && given <= double(highest) && given == std::trunc(given);
    }

    // The value as a whole number in range; `lowest` where it is not one.
    qint64 Checked(const char *key, const QJsonValue &value, qint64 lowest, qint64 highest)
    {
        if (IsWhole(value, lowest, highest))
            return qint64(value.toDouble());
        Refuse(key, value, QStringLiteral("a whole number from %1 to %2").arg(QString::number(lowest), QString::number(highest)));
        return lowest;
    }

    const QJsonObject &Object;
};

} // namespace

std::optional<int> TUnfinishedWrite::Percent() const
{
    if (Acknowledged < 0)
        return std::nullopt;
    return WritePercent(Acknowledged, Bytes);
}

QString TUnfinishedWrite::Summary() const
{
    if (!IsReadable())
        return QStringLiteral("a record we cannot read: %1").arg(Unreadable);
    QStringList parts{QFileInfo(FileName).fileName()};
    if (const std::optional<int> percent = Percent())
        parts << QStringLiteral("%1 %").arg(*percent);
    if (Started.isValid())
        parts << StartText(Started);
    return parts.join(QStringLiteral(", "));
}

QString UnfinishedWriteSentence(const TUnfinishedWrite &write)
{
    const QString sentence = write.IsReadable()
                                 ? QStringLiteral("its last write from this computer did not finish (%1); write it again")
                                 : QStringLiteral("its last write from this computer may not have finished (%1); write it again");
    return sentence.arg(write.Summary());
}

QJsonObject TUnfinishedWrite::ToJson() const
{
    // The line by its name and its key, each where it is known.
    QJsonObject object{{"module", Module}};
    if (!Line.isEmpty())
        object.insert("line", Line);
    if (!LineKey.isEmpty())
        object.insert("lineKey", LineKey);
    if (!IsReadable()) {   // put back as it stood, it still says no more than that
        object.insert("unreadable", Unreadable);
        return object;
    }
    QJsonArray words;
    for (quint16 word : Descriptor)
        words.append(int(word));
    object.insert("command", Command);
    object.insert("file", FileName);
    object.insert("descriptor", words);
    object.insert("started", Started.toUTC().toString(Qt::ISODate));
    object.insert("bytes", double(Bytes));
    object.insert("acknowledged", double(Acknowledged));
    object.insert("frame", Frame);
    object.insert("frames", Frames);
    return object;
}

TUnfinishedWrite TUnfinishedWrite::FromJson(const QJsonObject &object)
{
    TRecordReader read(object);
    TUnfinishedWrite write;
    write.Line = read.OptionalText("line");
    write.LineKey = read.OptionalText("lineKey");
    if (write.Line.isEmpty() && write.LineKey.isEmpty())
        read.Refuse("line", object.value("line"), QStringLiteral("a name"));
    write.Module = int(read.Whole("module", 0, HighestModule));
    if (const QJsonValue unreadable = object.value("unreadable"); !unreadable.isUndefined()) {
        write.Unreadable = unreadable.toString();
        if (write.Unreadable.isEmpty())
            read.Refuse("unreadable", unreadable, QStringLiteral("why the record could not be read"));
    } else {
        write.Command = read.Text("command");
        const bool application = write.Command == QLatin1String("write-app");
        if (!application && write.Command != QLatin1String("write-data"))
            read.Refuse("command", object.value("command"), QStringLiteral("write-app or write-data"));
        write.FileName = read.Text("file");
        write.Descriptor = read.Words("descriptor", application ? 4 : 0);
        write.Started = read.Time("started");
        write.Bytes = read.Whole("bytes", 0, MostBytesOfAWrite);
        write.Acknowledged = read.Whole("acknowledged", -1, write.Bytes);
        write.Frames = int(read.Whole("frames", 0, qMax(write.Bytes, qint64(1))));
        write.Frame = int(read.Whole("frame", 0, write.Frames));
    }
    if (!read.Problem.isEmpty())
        return {.Line = write.Line, .LineKey = write.LineKey, .Module = write.Module, .Unreadable = read.Problem};
    return write;
}

TWriteJournal::TWriteJournal(QString folder) : FFolder(folder.isEmpty() ? DefaultFolder() : std::move(folder)) {}

QString TWriteJournal::DefaultFolder()
{
    // As the XDG base directories have it, a relative XDG_STATE_HOME counts as unset.
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    const QString base = !state.isEmpty() && QDir::isAbsolutePath(state)
                             ? state
                             : QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/korvex");
}

QString TWriteJournal::FileOf(const QString &lineKey, int module) const
{
    return QStringLiteral("%1/%2-module%3%4")
        .arg(FFolder, KeyFileNamePart(lineKey), QString::number(module), QLatin1String(RecordSuffix));
}

QString TWriteJournal::FileUnderName(const QString &line, int module) const
{
    return QStringLiteral("%1/%2-module%3%4")
        .arg(FFolder, FileNamePart(line), QString::number(module), QLatin1String(RecordSuffix));
}

QString TWriteJournal::FileOfRecord(const TUnfinishedWrite &write) const
{
    return write.LineKey.isEmpty() ? FileUnderName(write.Line, write.Module) : FileOf(write.LineKey, write.Module);
}

std::optional<TUnfinishedWrite> TWriteJournal::Read(const QString &file, const TUnfinishedWrite &standing) const
{
    const QFileInfo entry(file);
    if (!entry.exists() && !entry.isSymbolicLink())
        return std::nullopt;
    // Whatever stands at a record's name says that a write may not have finished, and no more.
    const auto unreadable = [&](const QString &why) {
        TUnfinishedWrite write = standing;
        write.Unreadable = why;
        write.RecordFile = file;
        return write;
    };
    if (entry.isSymbolicLink() || entry.isJunction())
        return unreadable(QStringLiteral("a link to %1").arg(entry.symLinkTarget()));
    if (entry.isDir())
        return unreadable(QStringLiteral("a folder"));
    if (!entry.isFile())
        return unreadable(QStringLiteral("not a regular file"));
    QByteArray content;
    try {
        content = ReadWholeFile(file, RecordReadLimit);
    } catch (const EInOutError &e) {
        return unreadable(e.SystemMessage);
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError)
        return unreadable(QStringLiteral("not JSON (%1 at byte %2)").arg(error.errorString(), QString::number(error.offset)));
    if (!document.isObject())
        return unreadable(QStringLiteral("no JSON object"));
    TUnfinishedWrite write = TUnfinishedWrite::FromJson(document.object());
    if (!write.IsReadable()) {
        // A record that still names its line can be matched to the line by that name.
        TUnfinishedWrite damaged = unreadable(write.Unreadable);
        if (damaged.Line.isEmpty())
            damaged.Line = write.Line;
        return damaged;
    }
    write.RecordFile = file;
    return write;
}

std::optional<TUnfinishedWrite> TWriteJournal::Find(const QString &lineKey, int module) const
{
    return Read(FileOf(lineKey, module), {.LineKey = lineKey, .Module = module});
}

std::optional<TUnfinishedWrite> TWriteJournal::FindUnderName(const QString &line, int module) const
{
    return Read(FileUnderName(line, module), {.Line = line, .Module = module});
}

QList<TUnfinishedWrite> TWriteJournal::RecordsUnderNames(int module) const
{
    const QString suffix = QStringLiteral("-module%1%2").arg(QString::number(module), QLatin1String(RecordSuffix));
    QList<TUnfinishedWrite> records;
    for (const QString &name : QDir(FFolder).entryList({QLatin1Char('*') + suffix}, QDir::Files | QDir::System)) {
        if (name.contains(QLatin1Char('%')))
            continue;   // filed under a key
        const std::optional<TUnfinishedWrite> write = Read(FFolder + QLatin1Char('/') + name, {});
        if (write && !write->Line.isEmpty() && write->LineKey.isEmpty() && write->Module == module
            && FileUnderName(write->Line, module) == FFolder + QLatin1Char('/') + name)
            records << *write;
    }
    return records;
}

void TWriteJournal::Record(const TUnfinishedWrite &write) const
{
    // Each failure carries what to do about it: the front ends quote it as it stands.
    if (!QDir().mkpath(FFolder))
        throw EInOutError(FFolder, QFileInfo::exists(FFolder)
                                       ? QStringLiteral("is not a folder, and the records go there; move it aside")
                                       : QStringLiteral("the folder could not be created; see that each name on "
                                                        "its path is a folder this user may write to"));
    const QString file = FileOfRecord(write);
    const QFileInfo entry(file);
    if (entry.isSymbolicLink() || entry.isJunction() || (entry.exists() && !entry.isFile()))
        throw EInOutError(file, QStringLiteral("is not a record's file (it is a link, a folder or a device), so it is left as "
                                               "it is; korvex-cli forget clears it"));
    try {
        ReplaceFileContent(file, QJsonDocument(write.ToJson()).toJson());
        SyncFolder(FFolder);
    } catch (const EInOutError &e) {
        throw EInOutError(e.FileName, QStringLiteral("%1; free the disk or make the folder writable").arg(e.SystemMessage),
                          e.ErrorCode);
    }
}

bool TWriteJournal::Remove(const QString &file) const
{
    const QFileInfo entry(file);
    if (!entry.exists() && !entry.isSymbolicLink())
        return false;
    if (entry.isDir() && !entry.isSymbolicLink()) {
        // What a folder holds is nobody's record, and may be someone's work.
        if (!QDir().rmdir(file))
            throw EInOutError(file, QStringLiteral("is a folder with something in it, so it is left as it is; look "
                                                   "inside, and remove it yourself"));
    } else if (QFile record(file); !record.remove()) {
        throw EInOutError(file, record.errorString(), int(record.error()));
    }
    SyncFolder(FFolder);
    return true;
}

bool TWriteJournal::Clear(const QString &lineKey, int module) const
{
    return Remove(FileOf(lineKey, module));
}

bool TWriteJournal::ClearUnderName(const QString &line, int module) const
{
    return Remove(FileUnderName(line, module));
}
