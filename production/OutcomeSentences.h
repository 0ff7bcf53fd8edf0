#pragma once
// The sentences an attempt at a target is told in: what a one-target run prints, and what a
// production run's log repeats with the port and module in front.

#include "production/TargetOutcome.h"

#include <QString>

struct TAttemptSentences {
    // On success, for standard output: "Application fw.xml written: every frame acknowledged, the
    // descriptor read back."
    QString Done;
    QString Failed;   // otherwise, for standard error: the headline, then "step: cause", and what is at stake
};

// Each non-empty text ends in a newline.
TAttemptSentences AttemptSentences(const TTargetOutcome &outcome, const TAttemptOutcome &attempt);
