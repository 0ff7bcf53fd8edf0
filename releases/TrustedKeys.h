#pragma once
// The public keys this computer trusts to sign releases: every file in the machine's and the
// user's trusted-keys folders, each a minisign public key. A file that cannot be read or parsed
// is named with the reason, never passed over in silence.

#include "releases/MinisignPublicKey.h"

#include <QList>
#include <QStringList>

enum class TKeyFolderKind { Machine, User };

struct TKeyFolder {
    TKeyFolderKind Kind = TKeyFolderKind::User;
    QString Path;
};

struct TTrustedKey {
    TMinisignPublicKey Key;
    TKeyFolderKind Folder = TKeyFolderKind::User;
    QString FileName;   // the file it came from
};

// The machine's folder first, then the user's.
QList<TKeyFolder> TrustedKeyFolders();

class TTrustedKeys {
public:
    // The keys of `folders`, in their order, each folder's files by name; a folder that does not
    // exist holds no key.
    static TTrustedKeys From(const QList<TKeyFolder> &folders);
    static TTrustedKeys OfThisComputer() { return From(TrustedKeyFolders()); }

    const TTrustedKey *Find(const QByteArray &keyId) const;

    QList<TTrustedKey> Keys;
    QStringList Problems;   // one sentence per file that holds no key, naming it
};
