/*
 * Reads the releases folder for an info run and matches the image a module holds against it, to
 * name the release in the outcome.
 */
#include "production/HeldReleases.h"

std::optional<TReleaseFolder> ReadRunReleases(const TCliOptions &options, const TTrustedKeys &keys, QTextStream &err)
{
    if (options.Command != TCliCommand::Info)
        return std::nullopt;
    const bool named = !options.ReleasesFolder.isEmpty();
    TReleaseFolder folder = TReleaseFolder::Read(named ? options.ReleasesFolder : DefaultReleasesFolder(), keys);
    // A missing default folder is passed over silently, a missing named one is reported; either
    // way info goes on without release names.
    if (!folder.Exists) {
        if (named)
            err << QStringLiteral("korvex-cli: --releases: %1 is not a folder.").arg(folder.Path) << '\n';
        return std::nullopt;
    }
    // Problems are told but do not discard the folder.
    for (const QString &problem : folder.Problems)
        err << "korvex-cli: " << problem << '\n';
    return folder;
}

void NameHeldRelease(TTargetOutcome &outcome, const TReleaseFolder &folder)
{
    // A module whose last write did not finish may promise an image its body does not hold.
    if (outcome.Tried() && outcome.Last().Held && !outcome.Last().Unfinished)
        outcome.HeldRelease = folder.Match(*outcome.Last().Held);
}
