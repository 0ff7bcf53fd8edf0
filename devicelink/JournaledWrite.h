#pragma once
// The write journal's record of one write, kept as the device layer's failure record says:
// written before the write's first frame, brought up to date as the module acknowledges more,
// and at the end removed (the write is complete), left with where it stopped (the module is
// incomplete), or put back as it stood before (the write stopped before it changed anything).

#include "devicelink/DeviceFailure.h"
#include "platform/serial/LineIdentity.h"
#include "storage/WriteJournal.h"

#include <optional>

struct TApplicationImage;

// The record of a write starting now to `module` on `line`, which the user named `lineName`: of
// `image`, for an application write (its descriptor and body), otherwise of the data file's content.
TUnfinishedWrite StartingWrite(const TLineIdentity &line, const QString &lineName, int module, const QString &command,
                               const QString &fileName, const TApplicationImage *image);

// The module's record on `line`, however the line was named when it was written: filed under the
// line's key, or, from before lines had keys, under `lineName` (also when it cannot be read) or
// under any name that stands for `line` now.
std::optional<TUnfinishedWrite> FindUnfinishedWrite(const TWriteJournal &journal, const TLineIdentity &line,
                                                    const QString &lineName, int module);
// Removes every record FindUnfinishedWrite would find; true when there was one. Raises
// EInOutError when one stays.
bool ClearUnfinishedWrite(const TWriteJournal &journal, const TLineIdentity &line, const QString &lineName, int module);

class TJournaledWrite {
public:
    // Records `write` (its Acknowledged not yet known); raises EInOutError when the record
    // cannot be written, and then nothing may be sent.
    TJournaledWrite(const TWriteJournal &journal, TUnfinishedWrite write);

    // The module has acknowledged this many bytes; written down at each further tenth, so that
    // a process killed half-way leaves a record that says about how far it came.
    void Reached(qint64 acknowledged);
    // The write ended, done (read back where that was asked) or failed so: clears the record,
    // brings it up to where the write stopped, or puts back the one from before. Empty, or the
    // sentence that says which of those failed, why, and what the journal says now, for the
    // write's outcome.
    [[nodiscard]] QString Finish(bool done, const TDeviceFailure &failure);

private:
    const TWriteJournal &FJournal;
    TUnfinishedWrite FWrite;
    std::optional<TUnfinishedWrite> FBefore;   // the module's record from an earlier write
    int FTenthsRecorded = 0;
};
