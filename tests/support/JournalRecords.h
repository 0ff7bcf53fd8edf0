#pragma once
// The write journal's record of a module on a line a test names as the user does ("COM42",
// "rfc2217://127.0.0.1:4001"), found as every front end finds it: by what the line is. For tests
// that link the device link.

#include "devicelink/JournaledWrite.h"

#include <QDeadlineTimer>

// What the line `line` names is, as a front end resolves it; the name alone where it names none.
inline TLineIdentity LineIdentityOf(const QString &line)
{
    const TLineResolution resolved = ResolveLineIdentity(line, QDeadlineTimer(5000));
    return resolved.Identity.value_or(NamedLineIdentity(line));
}

inline std::optional<TUnfinishedWrite> RecordOfModule(const TWriteJournal &journal, const QString &line, int module)
{
    return FindUnfinishedWrite(journal, LineIdentityOf(line), line, module);
}
