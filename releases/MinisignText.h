#pragma once
// The text rules minisign's signature and public key files share: lines ended by a newline,
// comment lines by their prefix, base64 lines of a fixed size; and how a key id is shown.

#include <QByteArray>
#include <QList>
#include <QString>

#include <variant>

inline constexpr char UntrustedCommentPrefix[] = "untrusted comment: ";
inline constexpr char TrustedCommentPrefix[] = "trusted comment: ";
inline constexpr qsizetype MinisignAlgorithmSize = 2;   // "ED", "Ed"
inline constexpr qsizetype MinisignKeyIdSize = 8;

// Exactly `count` lines (a carriage return before each newline taken off), or what is wrong.
std::variant<QList<QByteArray>, QString> MinisignLines(const QByteArray &text, int count);

// Why line `number` is no comment line with `prefix`; empty when it is one.
QString CommentLineProblem(const QByteArray &line, const char *prefix, int number);

// Line `number` decoded from base64, which must give exactly `size` bytes; or what is wrong.
std::variant<QByteArray, QString> MinisignBase64(const QByteArray &line, int number, qsizetype size);

// A key id as minisign shows it: its 8 bytes as one little-endian number, in 16 hex digits.
QString KeyIdText(const QByteArray &keyId);
