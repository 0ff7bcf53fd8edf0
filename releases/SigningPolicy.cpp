/*
 * Works out whether a release must be signed from two optional files and the run's own request.
 * readPolicyFile turns each file into yes, no or unset, and SigningPolicyFrom takes the first
 * source that says yes. Both files are read even when the first already settles the matter, so the
 * problems of both are gathered.
 */
#include "releases/SigningPolicy.h"

#include "platform/files/FileIo.h"
#include "releases/ConfigFolders.h"

#include <QFileInfo>

#include <optional>

namespace {

constexpr qint64 MaxPolicyFileSize = 64 * 1024;

// require-signed as one file sets it: yes, no, or unset; a problem sets it to yes.
std::optional<bool> readPolicyFile(const QString &fileName, QStringList &problems)
{
    if (!QFileInfo::exists(fileName))
        return std::nullopt;
    QByteArray text;
    try {
        text = ReadWholeFile(fileName, MaxPolicyFileSize);
    } catch (const EInOutError &e) {
        problems << QStringLiteral("%1 could not be read (%2), so signatures are required.").arg(fileName, e.SystemMessage);
        return true;
    }
    std::optional<bool> required;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype number = 1; number <= lines.size(); ++number) {
        const QByteArray line = lines[number - 1].trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const qsizetype equals = line.indexOf('=');
        // Without an equals sign the index is -1: qMax keeps first() in range, sliced(0) takes the
        // whole line as the value, and the test below refuses it.
        const QByteArray name = line.first(qMax(equals, 0)).trimmed();
        const QByteArray value = line.sliced(equals + 1).trimmed();
        if (equals < 0 || name != "require-signed" || (value != "yes" && value != "no")) {
            problems << QStringLiteral("%1, line %2: \"%3\" is not a policy setting (the one there is: require-signed = "
                                       "yes or no), so signatures are required.")
                            .arg(fileName, QString::number(number), QString::fromUtf8(line));
            // The first bad line ends the reading and outweighs an earlier "no".
            return true;
        }
        // A later setting replaces an earlier one: "yes" followed by "no" gives no.
        required = value == "yes";
    }
    return required;
}

} // namespace

TSigningPolicy SigningPolicyFrom(const QString &machineFile, const QString &userFile, bool requestedByRun)
{
    TSigningPolicy policy;
    const std::optional<bool> machine = readPolicyFile(machineFile, policy.Problems);
    const std::optional<bool> user = readPolicyFile(userFile, policy.Problems);
    // A "no" counts the same as unset, so it cannot cancel a demand from elsewhere: machine "no"
    // with user "yes" still requires signatures, in the user's name.
    if (machine.value_or(false))
        policy.RequiredBy = QStringLiteral("the machine's policy (%1)").arg(machineFile);
    else if (user.value_or(false))
        policy.RequiredBy = QStringLiteral("your policy (%1)").arg(userFile);
    else if (requestedByRun)
        policy.RequiredBy = QStringLiteral("--require-signed");
    policy.RequireSigned = !policy.RequiredBy.isEmpty();
    return policy;
}

TSigningPolicy SigningPolicyOfThisComputer(bool requestedByRun)
{
    const QString file = QStringLiteral("/%1").arg(QLatin1String(PolicyFileName));
    return SigningPolicyFrom(MachineConfigFolder() + file, UserConfigFolder() + file, requestedByRun);
}
