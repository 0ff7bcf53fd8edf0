/*
 * Gathers the trusted keys by handing each entry listed in the key folders to readKeyFile, which
 * adds either a key to Keys or a sentence to Problems. Find then looks a key up by its id in the
 * order of reading.
 */
#include "releases/TrustedKeys.h"

#include "platform/files/FileIo.h"
#include "releases/ConfigFolders.h"

#include <QDir>

namespace {

void readKeyFile(const QString &fileName, TKeyFolderKind kind, TTrustedKeys &keys)
{
    QByteArray text;
    try {
        text = ReadWholeFile(fileName, MaxPublicKeyFileSize);
    } catch (const EInOutError &e) {
        keys.Problems << QStringLiteral("%1 holds no trusted key: %2.").arg(fileName, e.SystemMessage);
        return;
    }
    const std::variant<TMinisignPublicKey, QString> key = ParseMinisignPublicKey(text);
    if (const QString *problem = std::get_if<QString>(&key))
        keys.Problems << QStringLiteral("%1 is not a minisign public key: %2.").arg(fileName, *problem);
    else
        keys.Keys << TTrustedKey{std::get<TMinisignPublicKey>(key), kind, fileName};
}

} // namespace

QList<TKeyFolder> TrustedKeyFolders()
{
    const QString keys = QStringLiteral("/%1").arg(QLatin1String(TrustedKeysFolderName));
    return {{TKeyFolderKind::Machine, MachineConfigFolder() + keys}, {TKeyFolderKind::User, UserConfigFolder() + keys}};
}

TTrustedKeys TTrustedKeys::From(const QList<TKeyFolder> &folders)
{
    TTrustedKeys keys;
    for (const TKeyFolder &folder : folders) {
        const QDir dir(folder.Path);
        // Hidden entries and subfolders are listed too, so that they reach readKeyFile instead of
        // being skipped.
        for (const QFileInfo &entry : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name))
            readKeyFile(entry.filePath(), folder.Kind, keys);
    }
    return keys;
}

const TTrustedKey *TTrustedKeys::Find(const QByteArray &keyId) const
{
    // Where two files hold the same key id the first read wins, which is the machine's with the
    // folders of TrustedKeyFolders. The pointer points into Keys, so it holds only while that list
    // is unchanged.
    for (const TTrustedKey &key : Keys)
        if (key.Key.KeyId == keyId)
            return &key;
    return nullptr;
}
