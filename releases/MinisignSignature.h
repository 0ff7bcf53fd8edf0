#pragma once
// A signature file in minisign's format (FILE.minisig beside the file it signs), read with a
// bound and parsed into its parts: an untrusted comment line; the signature line, base64 of the
// algorithm (2 bytes), the key id (8) and the signature (64); the trusted comment line; and the
// global signature (64 bytes, base64) over the signature and the trusted comment together.

#include <QByteArray>
#include <QString>

#include <variant>

// Far above what minisign writes (its trusted comment ends at 8 KiB): a larger file is no
// signature, and is refused before a byte of it is read.
inline constexpr qint64 MaxSignatureFileSize = 16 * 1024;

// How the file was signed: Ed25519 over the BLAKE2b-512 hash of the file (minisign's default),
// or over the file itself (the earlier form).
enum class TSignatureAlgorithm { HashedEd25519, Ed25519 };

struct TMinisignSignature {
    TSignatureAlgorithm Algorithm = TSignatureAlgorithm::HashedEd25519;
    QByteArray KeyId;             // 8 bytes, as stored
    QByteArray Signature;         // 64 bytes
    QByteArray TrustedComment;    // as signed: the text after "trusted comment: ", in UTF-8
    QByteArray GlobalSignature;   // 64 bytes, over Signature followed by TrustedComment
};

// The parts of a signature file's text, or what is wrong with it in words for the user (without
// the file's name).
std::variant<TMinisignSignature, QString> ParseMinisignSignature(const QByteArray &text);

// The signature file of `signedFile`: FILE.minisig.
QString SignatureFileOf(const QString &signedFile);
