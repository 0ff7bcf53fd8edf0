#pragma once
// What a release's signature says of it, as one value: made once per file and run from the
// very bytes that are written (see CheckReleaseSignature), and told by every front end from
// here, so the window, korvex-cli's line and the reports cannot disagree.

#include "releases/SigningPolicy.h"
#include "releases/TrustedKeys.h"

#include <QByteArray>
#include <QString>

enum class TSignatureStatus {
    Unsigned,        // there is no FILE.minisig
    Malformed,       // FILE.minisig is no signature minisign writes (or could not be read)
    UnknownKey,      // signed by a key in no trusted-keys folder: it cannot be checked
    DoesNotVerify,   // by a trusted key, but not over these bytes or this trusted comment
    Trusted,         // by a trusted key, over these bytes and this trusted comment
};

struct TReleaseSignature {
    TSignatureStatus Status = TSignatureStatus::Unsigned;
    QString SignatureFile{};    // FILE.minisig
    QString KeyId{};            // as minisign shows it, once the signature file parsed
    QString KeyComment{};       // a trusted key's comment
    QString TrustedComment{};   // as signed; only where the signature verifies
    QString Reason{};           // Malformed, DoesNotVerify: what is wrong

    bool IsTrusted() const { return Status == TSignatureStatus::Trusted; }
    // "blink.xml: signed by key 98ED1EC799D0DBD7 (Blink board releases): "release 1.4.2"", or what
    // else is the case, for `label` (the file as the user named it).
    QString Sentence(const QString &label) const;
    // "signed by key ... (...): "..."", "not signed", ...: the sentence without the file.
    QString Summary() const;
    // Why `label` may not be written under `policy`; empty when it may. A signature that does
    // not verify, or that is no signature, is refused under any policy.
    QString Refusal(const QString &label, const TSigningPolicy &policy) const;
};

// Why a file may not be written, where its signature refuses it (`signatureRefusal`, from
// Refusal) and it is no sound image either (`imageProblem`, a sentence naming the file; empty
// where it is sound): the signature first, since it is refused whatever the file holds, and the
// file's own fault after it, so that a new signature alone is not taken for the mend.
QString WriteRefusal(const QString &signatureRefusal, const QString &imageProblem);

// Checks the signature beside `fileName` over `content`, the file's bytes as they were read for
// writing, against `keys`.
TReleaseSignature CheckReleaseSignature(const QString &fileName, const QByteArray &content, const TTrustedKeys &keys);

// "trusted", "unsigned", "unknown key", "malformed", "does not verify": for reports and their tools.
QString SignatureStatusName(TSignatureStatus status);
