#pragma once
// What this computer knows about each module it writes: a write that started and did not
// finish. The protocol cannot read a module's program segment back, and the header goes out
// before the body, so a module whose write was cut short reads back a descriptor that promises
// the whole image; only the record kept here tells. A record is written before the first frame
// that changes the module, updated where the write stops, and removed once the write is
// complete, so that it survives an interrupted run, a killed process and a host that lost power.
//
// One small file per module in the user's state folder, each replaced whole and flushed to the
// disk, so that line workers running side by side never write one file. A record is filed under
// its line's key, whatever name the line was given; records from before lines had keys are filed
// under the name, and are still read (the device layer matches their names to lines).

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One write that did not finish.
struct TUnfinishedWrite {
    QString Line{};                // the line as the user named it: "COM7", a network address
    QString LineKey{};             // what the line is (its identity's key); empty in a record
                                   // written before lines had one, which is filed under Line
    int Module = 0;                // 0 for the main module, 1 to 4
    QString Command{};             // "write-app" or "write-data"
    QString FileName{};            // the image or data file as the user named it
    QList<quint16> Descriptor{};   // write-app: the four words the image leaves in the module
    QDateTime Started{};           // when the write started, in UTC
    qint64 Bytes = 0;              // of the body or data segment the write sends
    qint64 Acknowledged = -1;      // how many the module acknowledged when it stopped; -1: not known
    int Frame = 0;                 // the frame it stopped at, 1-based; 0: not known
    int Frames = 0;
    // Why the module's record is not a sound one (a link, a folder, a number out of range, not
    // JSON); empty when it is. Such a record is trusted for nothing but that it stands.
    QString Unreadable{};
    QString RecordFile{};          // where the journal keeps it; not part of the record

    bool IsReadable() const { return Unreadable.isEmpty(); }
    // Whole percent of the bytes acknowledged, rounded down; empty when not known.
    std::optional<int> Percent() const;
    // "big.xml, 27 %, 14:02": the file, where it stopped (when known) and when it started
    // (with the date when that was not today), for "did not finish (...)"; of a record that
    // is not sound, "a record we cannot read: " and why.
    QString Summary() const;

    QJsonObject ToJson() const;
    // The record `object` holds, every number checked against its range, so that nothing
    // computed from it can overflow; one that is not sound comes back unreadable, saying why.
    static TUnfinishedWrite FromJson(const QJsonObject &object);
};

// "its last write from this computer did not finish (big.xml, 27 %, 14:02); write it again":
// what every front end says of a module while its record stands (and, of a record that is not
// sound, that its last write may not have finished).
QString UnfinishedWriteSentence(const TUnfinishedWrite &write);

class TWriteJournal {
public:
    // `folder` empty: DefaultFolder().
    explicit TWriteJournal(QString folder = {});

    // $XDG_STATE_HOME/korvex, or ~/.local/state/korvex where that is not set.
    static QString DefaultFolder();
    QString Folder() const { return FFolder; }

    // The module's record on the line with this key; empty when there is none. Whatever else
    // stands at its name (a link, even a dangling one, a folder, a file that is not a sound
    // record) comes back unreadable.
    std::optional<TUnfinishedWrite> Find(const QString &lineKey, int module) const;
    // Records the write, replacing the module's record (under its line's name when it has no
    // key); raises EInOutError when it cannot, and when something other than a file stands at
    // its name (never written through a link).
    void Record(const TUnfinishedWrite &write) const;
    // Removes the module's record, whatever kind of entry it is (a link itself, not what it
    // leads to; a folder only while it is empty); true when there was one. Raises EInOutError
    // when it stays.
    bool Clear(const QString &lineKey, int module) const;

    // Records filed under a line's name, as before lines had keys: the module's record under
    // `line` (as Find has it), every one of the module that names its line (readable or not),
    // and removing one (as Clear).
    std::optional<TUnfinishedWrite> FindUnderName(const QString &line, int module) const;
    QList<TUnfinishedWrite> RecordsUnderNames(int module) const;
    bool ClearUnderName(const QString &line, int module) const;

private:
    QString FileOf(const QString &lineKey, int module) const;
    QString FileUnderName(const QString &line, int module) const;
    QString FileOfRecord(const TUnfinishedWrite &write) const;
    std::optional<TUnfinishedWrite> Read(const QString &file, const TUnfinishedWrite &unreadable) const;
    bool Remove(const QString &file) const;

    QString FFolder;
};
