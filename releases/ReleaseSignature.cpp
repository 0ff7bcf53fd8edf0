/*
 * Finds the signature file beside a file, parses it, looks up its key and verifies two signatures,
 * recording how far it got as a status with a reason. The content comes from the caller and is not
 * read again, so the verdict is about those very bytes. Summary words the result, and Refusal
 * combines it with the signing policy to decide whether a write is stopped.
 */
#include "releases/ReleaseSignature.h"

#include "platform/files/FileIo.h"
#include "releases/MinisignSignature.h"
#include "releases/MinisignText.h"

#include <QFileInfo>

#include <sodium.h>

namespace {

bool sodiumReady()
{
    // Initialized on the first call and kept for the life of the process. sodium_init gives 0 on
    // success, 1 when it was done already and -1 on failure, so both 0 and 1 count as ready.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The pointer is borrowed: it holds only while `array` lives unchanged.
const unsigned char *bytes(const QByteArray &array)
{
    return reinterpret_cast<const unsigned char *>(array.constData());
}

// libsodium is given no length for the signature or the key and reads 64 and 32 bytes, so both
// must have had their sizes checked by the parsers.
bool verifies(const QByteArray &signature, const QByteArray &message, const QByteArray &key)
{
    return crypto_sign_verify_detached(bytes(signature), bytes(message), quint64(message.size()), bytes(key)) == 0;
}

// What the signature is over: the file's BLAKE2b-512 hash, or, in the earlier form, the file.
QByteArray signedMessage(TSignatureAlgorithm algorithm, const QByteArray &content)
{
    if (algorithm == TSignatureAlgorithm::Ed25519)
        return content;
    // Left uninitialized because the hash fills all 64 bytes. No key is passed, as minisign's hash
    // is unkeyed.
    QByteArray hash(crypto_generichash_BYTES_MAX, Qt::Uninitialized);
    crypto_generichash(reinterpret_cast<unsigned char *>(hash.data()), size_t(hash.size()), bytes(content),
                       quint64(content.size()), nullptr, 0);
    return hash;
}

// Fills in a result that already names its signature file. The key id is set before the lookup, so
// that an unknown key can still be named in the message.
TReleaseSignature checked(TReleaseSignature result, const TMinisignSignature &signature, const QByteArray &content,
                          const TTrustedKeys &keys)
{
    result.KeyId = KeyIdText(signature.KeyId);
    const TTrustedKey *key = keys.Find(signature.KeyId);
    if (!key) {
        result.Status = TSignatureStatus::UnknownKey;
        return result;
    }
    // The name shown for the key comes from the trusted key's own file, not from the signature's
    // untrusted comment, which nothing signs.
    result.KeyComment = key->Key.Comment;
    // Set ahead of the checks so that failure is the default: only the last branch, reached when
    // both signatures verify, replaces it.
    result.Status = TSignatureStatus::DoesNotVerify;
    if (!sodiumReady())
        result.Reason = QStringLiteral("the signature library could not be started");
    else if (!verifies(signature.Signature, signedMessage(signature.Algorithm, content), key->Key.Key))
        result.Reason = QStringLiteral("the file is not the one that was signed");
    else if (!verifies(signature.GlobalSignature, signature.Signature + signature.TrustedComment, key->Key.Key))
        result.Reason = QStringLiteral("the trusted comment is not the one that was signed");
    else {
        // The trusted comment is copied only now that the global signature has verified it; in the
        // other outcomes the field stays unset.
        result.Status = TSignatureStatus::Trusted;
        result.TrustedComment = QString::fromUtf8(signature.TrustedComment);
    }
    return result;
}

} // namespace

TReleaseSignature CheckReleaseSignature(const QString &fileName, const QByteArray &content, const TTrustedKeys &keys)
{
    TReleaseSignature result{.SignatureFile = SignatureFileOf(fileName)};
    // exists() follows links and is false for a dangling one. The second test sends such a link on
    // to be read, so that it ends as malformed instead of passing for unsigned.
    if (!QFileInfo::exists(result.SignatureFile) && !QFileInfo(result.SignatureFile).isSymLink())
        return result;
    // Holds for both early returns below, an unreadable file and one that does not parse;
    // `checked` replaces it in every outcome.
    result.Status = TSignatureStatus::Malformed;
    QByteArray text;
    try {
        text = ReadWholeFile(result.SignatureFile, MaxSignatureFileSize);
    } catch (const EInOutError &e) {
        result.Reason = e.SystemMessage;
        return result;
    }
    const std::variant<TMinisignSignature, QString> signature = ParseMinisignSignature(text);
    if (const QString *problem = std::get_if<QString>(&signature)) {
        result.Reason = *problem;
        return result;
    }
    return checked(result, std::get<TMinisignSignature>(signature), content, keys);
}

QString TReleaseSignature::Summary() const
{
    switch (Status) {
    case TSignatureStatus::Unsigned:   // the signature file is always beside the file: its name says where
        return QStringLiteral("not signed (there is no %1)").arg(QFileInfo(SignatureFile).fileName());
    case TSignatureStatus::Malformed:
        return QStringLiteral("%1 is not a minisign signature: %2").arg(SignatureFile, Reason);
    case TSignatureStatus::UnknownKey:
        return QStringLiteral("signed by key %1, which is in no trusted-keys folder").arg(KeyId);
    case TSignatureStatus::DoesNotVerify:
        return QStringLiteral("the signature by key %1 (%2) does not verify: %3").arg(KeyId, KeyComment, Reason);
    case TSignatureStatus::Trusted:
        return QStringLiteral("signed by key %1 (%2): \"%3\"").arg(KeyId, KeyComment, TrustedComment);
    }
    return {};
}

QString TReleaseSignature::Sentence(const QString &label) const
{
    return QStringLiteral("%1: %2").arg(label, Summary());
}

// A signature that is malformed or does not verify stops the write even when the policy requires
// none. Unsigned files and unknown keys are refused only under RequireSigned. An empty result
// means no objection.
QString TReleaseSignature::Refusal(const QString &label, const TSigningPolicy &policy) const
{
    const bool claimsFalsely = Status == TSignatureStatus::Malformed || Status == TSignatureStatus::DoesNotVerify;
    if (claimsFalsely)
        return QStringLiteral("%1 is not written: %2.").arg(label, Summary());
    if (IsTrusted() || !policy.RequireSigned)
        return {};
    return QStringLiteral("%1 is not written: %2, and %3 requires a signature by a trusted key.")
        .arg(label, Summary(), policy.RequiredBy);
}

// Joins two problems into one message, ending the second with a full stop only if it lacks one:
// "A." and "B" give "A. B.", and so do "A." and "B.".
QString WriteRefusal(const QString &signatureRefusal, const QString &imageProblem)
{
    if (imageProblem.isEmpty())
        return signatureRefusal;
    const QLatin1String fullStop(imageProblem.endsWith(QLatin1Char('.')) ? "" : ".");
    return QStringLiteral("%1 %2%3").arg(signatureRefusal, imageProblem, fullStop);
}

QString SignatureStatusName(TSignatureStatus status)
{
    switch (status) {
    case TSignatureStatus::Unsigned: return QStringLiteral("unsigned");
    case TSignatureStatus::Malformed: return QStringLiteral("malformed");
    case TSignatureStatus::UnknownKey: return QStringLiteral("unknown key");
    case TSignatureStatus::DoesNotVerify: return QStringLiteral("does not verify");
    case TSignatureStatus::Trusted: return QStringLiteral("trusted");
    }
    // Reached only by a value outside the enum; with no default case, a compiler can warn when a
    // new status is left out.
    return {};
}
