/*
 * Keeps the write journal in step with a write to a module, so that an unfinished write can be
 * found later. StartingWrite fills the record, the TJournaledWrite constructor files it before any
 * progress is reported, Reached updates it as bytes are acknowledged, and Finish clears it,
 * completes it or puts the earlier one back. Records are matched by line key, and also by line
 * name for those filed without a key. A journal error stops the start, is ignored during progress
 * and comes back from Finish as a sentence.
 */
#include "devicelink/JournaledWrite.h"

#include "devicelink/ApplicationImage.h"
#include "devicelink/SegmentDescriptor.h"
#include "platform/files/IoError.h"
#include "storage/WritePercent.h"

#include <QDeadlineTimer>
#include <QFileInfo>

#include <limits>

namespace {

// How long the names of records from before lines had keys may take to resolve, all together.
constexpr int NamesResolvedWithinMs = 1000;

// The records of `module` on the line with `lineKey` named `lineName`, the keyed one first; at
// most `most`, so that a look for one spares the scan of records under other names (each name
// resolved again) once it has found one.
QList<TUnfinishedWrite> RecordsOfLine(const TWriteJournal &journal, const QString &lineKey, const QString &lineName,
                                      int module, qsizetype most = std::numeric_limits<qsizetype>::max())
{
    QList<TUnfinishedWrite> records;
    if (const std::optional<TUnfinishedWrite> keyed = journal.Find(lineKey, module))
        records << *keyed;
    if (const std::optional<TUnfinishedWrite> named = journal.FindUnderName(lineName, module))
        records << *named;
    // A search for one record ends here once the key or the name has matched, before any other
    // name is resolved.
    if (records.size() >= most)
        return records;
    // The deadline is shared by the whole loop, so many slow names together draw on the same 1000
    // ms instead of getting that long each.
    const QDeadlineTimer deadline(NamesResolvedWithinMs);
    for (const TUnfinishedWrite &record : journal.RecordsUnderNames(module)) {
        if (records.size() >= most)
            break;
        // This name was already looked up directly above; taking it again could list its record
        // twice.
        if (record.Line == lineName)
            continue;
        // A name that gives no identity is passed over: a record is not tied to this line on a
        // guess.
        const TLineResolution resolved = ResolveLineIdentity(record.Line, deadline);
        if (resolved.Identity && resolved.Identity->Key() == lineKey)
            records << record;
    }
    return records;
}

bool ClearRecordsOfLine(const TWriteJournal &journal, const QString &lineKey, const QString &lineName, int module)
{
    bool cleared = false;
    // The clearing call stands to the left of ||, so it runs for every record. With the operands
    // swapped, the first success would short-circuit the rest and leave their records behind. A
    // record without a key is cleared under its own stored name, which may differ from lineName.
    for (const TUnfinishedWrite &record : RecordsOfLine(journal, lineKey, lineName, module))
        cleared = (record.LineKey.isEmpty() ? journal.ClearUnderName(record.Line, module)
                                            : journal.Clear(record.LineKey, module)) || cleared;
    return cleared;
}

} // namespace

// The total that progress is measured against is the stored body for an image, otherwise the size
// of the named file, which Qt gives as 0 if the file does not exist. Only an image write carries a
// descriptor.
TUnfinishedWrite StartingWrite(const TLineIdentity &line, const QString &lineName, int module, const QString &command,
                               const QString &fileName, const TApplicationImage *image)
{
    TUnfinishedWrite write{.Line = lineName, .LineKey = line.Key(), .Module = module, .Command = command, .FileName = fileName,
                           .Started = QDateTime::currentDateTimeUtc(),
                           .Bytes = image ? qint64(image->StoredBody.size()) : QFileInfo(fileName).size()};
    if (image) {
        const TSegmentDescriptor descriptor = DescriptorOfImage(ImageBytes(image->Header));
        write.Descriptor = {descriptor.Words.begin(), descriptor.Words.end()};
    }
    return write;
}

std::optional<TUnfinishedWrite> FindUnfinishedWrite(const TWriteJournal &journal, const TLineIdentity &line,
                                                    const QString &lineName, int module)
{
    const QList<TUnfinishedWrite> records = RecordsOfLine(journal, line.Key(), lineName, module, 1);
    return records.isEmpty() ? std::nullopt : std::optional(records.first());
}

bool ClearUnfinishedWrite(const TWriteJournal &journal, const TLineIdentity &line, const QString &lineName, int module)
{
    return ClearRecordsOfLine(journal, line.Key(), lineName, module);
}

// The earlier record is fetched before the new one is filed, so that Finish can put it back. The
// lookup reads FWrite because `write` has been moved from by then. An error from Record is not
// caught here, so the caller gets the exception and no object.
TJournaledWrite::TJournaledWrite(const TWriteJournal &journal, TUnfinishedWrite write)
    : FJournal(journal), FWrite(std::move(write)), FBefore(journal.Find(FWrite.LineKey, FWrite.Module))
{
    FJournal.Record(FWrite);
}

void TJournaledWrite::Reached(qint64 acknowledged)
{
    // Integer division gives the tenth reached: 47 percent gives 4, and the journal is not written
    // again until 50 percent gives 5. This spares a journal write for each frame.
    const int tenths = WritePercent(acknowledged, FWrite.Bytes) / 10;
    if (tenths <= FTenthsRecorded)
        return;
    // Set before the attempt, so a journal that fails is tried again at the next tenth, not at
    // every frame.
    FTenthsRecorded = tenths;
    FWrite.Acknowledged = acknowledged;
    try {
        FJournal.Record(FWrite);
    } catch (const EInOutError &) {
        // The record written at the start still stands and says the write did not finish.
    }
}

// Returns an empty string when the journal was brought up to date, otherwise a sentence about the
// record alone; the outcome of the write is not changed by it.
QString TJournaledWrite::Finish(bool done, const TDeviceFailure &failure)
{
    // A failed read-back counts as a change even without ModuleIncomplete, since it follows a
    // completed write.
    const bool changedTheModule = failure.ModuleIncomplete || failure.Step == TFailureStep::Verify;
    try {
        if (done) {
            // The module is whole now, whatever name its earlier records were filed under.
            ClearRecordsOfLine(FJournal, FWrite.LineKey, FWrite.Line, FWrite.Module);
        } else if (changedTheModule) {
            const bool atAFrame = failure.Step == TFailureStep::BodyFrame || failure.Step == TFailureStep::DataFrame;
            // At Verify the whole content had been sent, so the full size is recorded; otherwise
            // the count stops at the last acknowledged byte.
            FWrite.Acknowledged = failure.Step == TFailureStep::Verify ? FWrite.Bytes : failure.BytesAcknowledged;
            FWrite.Frame = atAFrame ? failure.Frame : 0;
            FWrite.Frames = atAFrame ? failure.Frames : 0;
            FJournal.Record(FWrite);
        } else if (FBefore) {
            // This write left the module as it was, so what the earlier record says still holds
            // and replaces the record filed at the start.
            FJournal.Record(*FBefore);
        } else {
            FJournal.Clear(FWrite.LineKey, FWrite.Module);
        }
    } catch (const EInOutError &e) {
        // The sentence depends on which journal step failed, so these tests mirror the branches
        // above; the last return serves both cases that clear.
        if (changedTheModule && !done)
            return QStringLiteral("the write journal's record of this write could not be brought up to where it "
                                  "stopped (%1), so this computer may not know that the module is incomplete")
                .arg(e.message());
        if (!done && FBefore)
            return QStringLiteral("the write journal's record from the module's earlier write could not be put back "
                                  "(%1), so the record of this write stands, and says that it did not finish")
                .arg(e.message());
        return QStringLiteral("the write journal's record of this write could not be cleared (%1), so it still "
                              "says that the write did not finish").arg(e.message());
    }
    return {};
}
