#pragma once
// The rules a run checks every release by: the trusted keys and the policy of this computer,
// read once at the run's start.

#include "releases/SigningPolicy.h"
#include "releases/TrustedKeys.h"

struct TSigningRules {
    TTrustedKeys Keys;
    TSigningPolicy Policy;

    // Every key file and policy file that could not be read as such, each named.
    QStringList Problems() const { return Keys.Problems + Policy.Problems; }
};

// `requestedByRun`: the run asks for signatures itself (korvex-cli's --require-signed).
inline TSigningRules SigningRulesOfThisComputer(bool requestedByRun)
{
    return {TTrustedKeys::OfThisComputer(), SigningPolicyOfThisComputer(requestedByRun)};
}
