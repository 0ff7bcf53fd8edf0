/*
 * Takes a key file's text apart in stages, each of which ends the parse with its own message: line
 * count, comment prefix, base64 and size, then the algorithm tag. The fields are cut by offset
 * only after the size check has passed.
 */
#include "releases/MinisignPublicKey.h"

#include "releases/MinisignText.h"

namespace {

constexpr qsizetype KeySize = 32;

} // namespace

std::variant<TMinisignPublicKey, QString> ParseMinisignPublicKey(const QByteArray &text)
{
    const std::variant<QList<QByteArray>, QString> lines = MinisignLines(text, 2);
    if (const QString *problem = std::get_if<QString>(&lines))
        return *problem;
    const QList<QByteArray> &line = std::get<QList<QByteArray>>(lines);
    if (const QString problem = CommentLineProblem(line[0], UntrustedCommentPrefix, 1); !problem.isEmpty())
        return problem;
    // 2 + 8 + 32 = 42 bytes exactly, so the last `sliced(10)` leaves the 32 bytes of the key.
    const std::variant<QByteArray, QString> key = MinisignBase64(line[1], 2, MinisignAlgorithmSize + MinisignKeyIdSize + KeySize);
    if (const QString *problem = std::get_if<QString>(&key))
        return *problem;
    const QByteArray &parts = std::get<QByteArray>(key);
    // Case matters: "ED" is refused here, though a signature may carry it.
    if (!parts.startsWith("Ed"))
        return QStringLiteral("its algorithm is %1, and only Ed25519 (\"Ed\") is known")
            .arg(QString::fromLatin1(parts.first(MinisignAlgorithmSize).toHex().toUpper()));
    return TMinisignPublicKey{parts.mid(MinisignAlgorithmSize, MinisignKeyIdSize), parts.sliced(MinisignAlgorithmSize + MinisignKeyIdSize),
                              QString::fromUtf8(line[0].sliced(qstrlen(UntrustedCommentPrefix)))};
}
