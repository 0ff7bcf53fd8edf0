#pragma once
// A public key file in minisign's format, as `minisign -G` writes it: an untrusted comment line
// (which names the key for people) and the base64 of "Ed" (2 bytes), the key id (8) and the
// Ed25519 public key (32).

#include <QByteArray>
#include <QString>

#include <variant>

// Far above the two lines minisign writes.
inline constexpr qint64 MaxPublicKeyFileSize = 8 * 1024;

struct TMinisignPublicKey {
    QByteArray KeyId;   // 8 bytes, as stored
    QByteArray Key;     // 32 bytes
    QString Comment;    // the untrusted comment, as the key's name for people
};

// The key a public key file's text holds, or what is wrong with it (without the file's name).
std::variant<TMinisignPublicKey, QString> ParseMinisignPublicKey(const QByteArray &text);
