/*
 * Parses the four lines of a signature file from top to bottom, so the first faulty line is the
 * one reported. It checks form only: no cryptography happens here, and the key id and both
 * signatures are handed on as raw bytes for the caller to verify.
 */
#include "releases/MinisignSignature.h"

#include "releases/MinisignText.h"

namespace {

constexpr qsizetype SignatureSize = 64;
// 2 + 8 + 64 = 74 bytes before base64.
constexpr qsizetype SignatureLineSize = MinisignAlgorithmSize + MinisignKeyIdSize + SignatureSize;

// The tag decides which message is verified later: "ED" the file's hash, "Ed" the file's content.
// An unknown tag is shown in hex, since its bytes need not be printable.
std::variant<TSignatureAlgorithm, QString> algorithmOf(const QByteArray &tag)
{
    if (tag == "ED")
        return TSignatureAlgorithm::HashedEd25519;
    if (tag == "Ed")
        return TSignatureAlgorithm::Ed25519;
    return QStringLiteral("its algorithm is %1, and only Ed25519 (\"ED\", or the earlier \"Ed\") is known")
        .arg(QString::fromLatin1(tag.toHex().toUpper()));
}

} // namespace

QString SignatureFileOf(const QString &signedFile)
{
    return signedFile + QStringLiteral(".minisig");
}

std::variant<TMinisignSignature, QString> ParseMinisignSignature(const QByteArray &text)
{
    const std::variant<QList<QByteArray>, QString> lines = MinisignLines(text, 4);
    if (const QString *problem = std::get_if<QString>(&lines))
        return *problem;
    const QList<QByteArray> &line = std::get<QList<QByteArray>>(lines);
    if (const QString problem = CommentLineProblem(line[0], UntrustedCommentPrefix, 1); !problem.isEmpty())
        return problem;
    const std::variant<QByteArray, QString> signature = MinisignBase64(line[1], 2, SignatureLineSize);
    if (const QString *problem = std::get_if<QString>(&signature))
        return *problem;
    if (const QString problem = CommentLineProblem(line[2], TrustedCommentPrefix, 3); !problem.isEmpty())
        return problem;
    const std::variant<QByteArray, QString> global = MinisignBase64(line[3], 4, SignatureSize);
    if (const QString *problem = std::get_if<QString>(&global))
        return *problem;

    const QByteArray &parts = std::get<QByteArray>(signature);
    // The size was checked above, so taking the first two bytes cannot run past the end.
    const std::variant<TSignatureAlgorithm, QString> algorithm = algorithmOf(parts.first(MinisignAlgorithmSize));
    if (const QString *problem = std::get_if<QString>(&algorithm))
        return *problem;
    // The prefix is cut off because the global signature covers only the text after it; the
    // comment stays as bytes so that what is verified is exactly what was read.
    return TMinisignSignature{std::get<TSignatureAlgorithm>(algorithm), parts.mid(MinisignAlgorithmSize, MinisignKeyIdSize),
                              parts.sliced(MinisignAlgorithmSize + MinisignKeyIdSize),
                              line[2].sliced(qstrlen(TrustedCommentPrefix)), std::get<QByteArray>(global)};
}
