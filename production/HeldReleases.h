#pragma once
// info names the release a module holds: the run reads its releases folder once (--releases DIR,
// or the user's), and each target whose module answered, with no standing journal record, gets
// the folder's match for its descriptor.

#include "production/CliOptions.h"
#include "production/TargetOutcome.h"
#include "releases/ReleaseFolder.h"
#include "releases/TrustedKeys.h"

#include <QTextStream>

#include <optional>

// The run's releases folder, for info; each file there that is no release is named on `err`.
// Empty for another command, or where there is no folder.
std::optional<TReleaseFolder> ReadRunReleases(const TCliOptions &options, const TTrustedKeys &keys, QTextStream &err);

void NameHeldRelease(TTargetOutcome &outcome, const TReleaseFolder &folder);
