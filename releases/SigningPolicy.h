#pragma once
// Whether every application written must carry a valid signature by a trusted key:
// `require-signed = yes` in the machine's policy.conf (a rule nothing below it relaxes), in the
// user's, or asked for by the run itself (korvex-cli's --require-signed). A policy file that
// cannot be read as policy requires signatures, and says why: a slip never relaxes a rule.

#include <QString>
#include <QStringList>

struct TSigningPolicy {
    bool RequireSigned = false;
    QString RequiredBy{};     // who asks for it, for the refusal: "the machine's policy (/etc/korvex/policy.conf)"
    QStringList Problems{};   // a policy file that could not be read as policy, named with the reason
};

// The policy of the machine's file, then the user's, then the run's own request.
TSigningPolicy SigningPolicyFrom(const QString &machineFile, const QString &userFile, bool requestedByRun);
// The same with this computer's files.
TSigningPolicy SigningPolicyOfThisComputer(bool requestedByRun);
