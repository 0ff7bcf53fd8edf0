#pragma once
// Keys and signatures made at test time by Debian's minisign, a program of its own, so that the
// signatures the tests check were never made by the code they test. Keys have no password
// (-W); minisign's home is the test's own folder.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

#include <optional>

struct TMinisignKeyPair {
    QString PublicFile;
    QString SecretFile;
    QString KeyId;   // as minisign writes it in the public key's comment, padded to 16 digits
};

// Runs minisign in `home`; true when it succeeded.
inline bool RunMinisign(const QString &home, const QStringList &arguments)
{
    QProcess minisign;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    minisign.setProcessEnvironment(environment);
    minisign.setWorkingDirectory(home);
    minisign.setProcessChannelMode(QProcess::MergedChannels);
    minisign.start(QStringLiteral("minisign"), arguments);
    if (!minisign.waitForFinished(30000) || minisign.exitStatus() != QProcess::NormalExit || minisign.exitCode() != 0) {
        qWarning("minisign %s: %s", qPrintable(arguments.join(' ')), minisign.readAll().constData());
        return false;
    }
    return true;
}

// A key pair named `name` in `home`: name.pub and name.key. The public key's comment is
// replaced by `comment` when one is given, as a maker names a key.
inline std::optional<TMinisignKeyPair> MakeMinisignKeys(const QString &home, const QString &name,
                                                        const QString &comment = {})
{
    const TMinisignKeyPair keys{QDir(home).filePath(name + ".pub"), QDir(home).filePath(name + ".key"), {}};
    if (!RunMinisign(home, {"-G", "-W", "-f", "-p", keys.PublicFile, "-s", keys.SecretFile}))
        return std::nullopt;
    QFile file(keys.PublicFile);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    TMinisignKeyPair made = keys;
    made.KeyId = QString::fromLatin1(lines[0].split(' ').last()).rightJustified(16, '0');
    if (!comment.isEmpty()) {
        lines[0] = "untrusted comment: " + comment.toUtf8();
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(lines.join('\n')) < 0)
            return std::nullopt;
    }
    return made;
}

// Signs `file` into file.minisig with `trustedComment`; `legacy` signs the file itself ("Ed")
// instead of its hash ("ED").
inline bool MinisignFile(const QString &home, const TMinisignKeyPair &keys, const QString &file,
                         const QString &trustedComment, bool legacy = false)
{
    QStringList arguments{"-S", "-s", keys.SecretFile, "-m", file, "-t", trustedComment};
    if (legacy)
        arguments.prepend("-l");
    return RunMinisign(home, arguments);
}
