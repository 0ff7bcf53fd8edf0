#pragma once
// korvex-cli keys: the keys this computer trusts to sign releases, folder by folder, each with
// its id, its comment and its file; every file that holds no key; and who requires signatures.

#include "releases/SigningRules.h"

#include <QTextStream>

// The listing on `out`, the files that hold no key (and policy files that are no policy) on
// `err`. Returns the exit status: 0, or 2 when a file could not be read as a key or a policy.
int ListTrustedKeys(const TSigningRules &rules, QTextStream &out, QTextStream &err);

// Each key file or policy file that could not be read as such, one line each on `err`.
void TellSigningRuleProblems(const TSigningRules &rules, QTextStream &err);
