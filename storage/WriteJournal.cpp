// Each record is a small JSON object in a file named after its line and module; written with
// the platform's atomic replacement (a temporary file beside it, flushed, then renamed), and
// the folder flushed after, so that neither a half-written record nor a lost rename is left.

#include "storage/WriteJournal.h"

#include "platform/files/FileIo.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>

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

} // namespace

std::optional<int> TUnfinishedWrite::Percent() const
{
    if (Acknowledged < 0)
        return std::nullopt;
    return Bytes > 0 ? int(Acknowledged * 100 / Bytes) : 0;
}

QString TUnfinishedWrite::Summary() const
{
    if (FileName.isEmpty())
        return QStringLiteral("its record in the journal could not be read");
    QStringList parts{QFileInfo(FileName).fileName()};
    if (const std::optional<int> percent = Percent())
        parts << QStringLiteral("%1 %").arg(*percent);
    if (Started.isValid())
        parts << StartText(Started);
    return parts.join(QStringLiteral(", "));
}

QString UnfinishedWriteSentence(const TUnfinishedWrite &write)
{
    return QStringLiteral("its last write from this computer did not finish (%1); write it again").arg(write.Summary());
}

QJsonObject TUnfinishedWrite::ToJson() const
{
    QJsonArray words;
    for (quint16 word : Descriptor)
        words.append(int(word));
    return {{"line", Line},
            {"lineKey", LineKey},
            {"module", Module},
            {"command", Command},
            {"file", FileName},
            {"descriptor", words},
            {"started", Started.toUTC().toString(Qt::ISODate)},
            {"bytes", double(Bytes)},
            {"acknowledged", double(Acknowledged)},
            {"frame", Frame},
            {"frames", Frames}};
}

std::optional<TUnfinishedWrite> TUnfinishedWrite::FromJson(const QJsonObject &object)
{
    if (!object.value("line").isString() || !object.value("module").isDouble())
        return std::nullopt;
    TUnfinishedWrite write;
    write.Line = object.value("line").toString();
    write.LineKey = object.value("lineKey").toString();
    write.Module = object.value("module").toInt();
    write.Command = object.value("command").toString();
    write.FileName = object.value("file").toString();
    for (const QJsonValue &word : object.value("descriptor").toArray())
        write.Descriptor << quint16(word.toInt());
    write.Started = QDateTime::fromString(object.value("started").toString(), Qt::ISODate);
    write.Bytes = qint64(object.value("bytes").toDouble());
    write.Acknowledged = qint64(object.value("acknowledged").toDouble(-1));
    write.Frame = object.value("frame").toInt();
    write.Frames = object.value("frames").toInt();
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

std::optional<TUnfinishedWrite> TWriteJournal::Read(const QString &file, const TUnfinishedWrite &unreadable) const
{
    if (!QFile::exists(file))
        return std::nullopt;
    QByteArray content;
    try {
        content = ReadWholeFile(file);
    } catch (const EInOutError &) {
        // A record that cannot be read still says that a write did not finish.
        return unreadable;
    }
    const std::optional<TUnfinishedWrite> write = TUnfinishedWrite::FromJson(QJsonDocument::fromJson(content).object());
    return write ? write : unreadable;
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
    if (!QDir().mkpath(FFolder))
        throw EInOutError(FFolder, QStringLiteral("the folder could not be created"));
    ReplaceFileContent(FileOfRecord(write), QJsonDocument(write.ToJson()).toJson());
    SyncFolder(FFolder);
}

bool TWriteJournal::Remove(const QString &path) const
{
    QFile file(path);
    if (!file.exists())
        return false;
    if (!file.remove())
        throw EInOutError(file.fileName(), file.errorString(), int(file.error()));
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
