/*
 * Prints the keys under the folder each came from, then whether signatures are required and by
 * whom, then what could not be read. Keys, policy and problems come from the rules handed in; the
 * folders themselves are asked for here.
 */
#include "production/KeysListing.h"

#include "production/CliSession.h"
#include "releases/MinisignText.h"

namespace {

QString folderHeading(const TKeyFolder &folder)
{
    if (folder.Kind == TKeyFolderKind::Machine)
        return QStringLiteral("The machine's folder, %1 (set when Korvex was built; its keys and policy stand for "
                              "every user):").arg(folder.Path);
    return QStringLiteral("Your folder, %1:").arg(folder.Path);
}

} // namespace

void TellSigningRuleProblems(const TSigningRules &rules, QTextStream &err)
{
    for (const QString &problem : rules.Problems())
        err << "korvex-cli: " << problem << '\n';
    err.flush();
}

int ListTrustedKeys(const TSigningRules &rules, QTextStream &out, QTextStream &err)
{
    for (const TKeyFolder &folder : TrustedKeyFolders()) {
        out << folderHeading(folder) << '\n';
        int listed = 0;
        // The keys of all folders stand in one list, so it is walked once per folder; a folder
        // without a match keeps its heading and says so.
        for (const TTrustedKey &key : rules.Keys.Keys) {
            if (key.Folder != folder.Kind)
                continue;
            out << QStringLiteral("  %1  %2  (%3)").arg(KeyIdText(key.Key.KeyId), key.Key.Comment, key.FileName) << '\n';
            ++listed;
        }
        if (listed == 0)
            out << "  no keys\n";
    }
    out << (rules.Policy.RequireSigned ? QStringLiteral("Signatures are required by %1.").arg(rules.Policy.RequiredBy)
                                       : QStringLiteral("Signatures are not required (require-signed = yes in either "
                                                        "policy.conf, or --require-signed, requires them)."))
        << '\n';
    // Flushed before the problems are told, so that a terminal showing both streams has the
    // listing first.
    out.flush();
    TellSigningRuleProblems(rules, err);
    return rules.Problems().isEmpty() ? ExitSuccess : ExitLocalProblem;
}
