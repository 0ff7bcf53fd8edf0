#pragma once
// The releases folder: signed application images ($XDG_DATA_HOME/korvex/releases, or the folder
// a run names), each with the descriptor it leaves in a module, so that a module's descriptor
// (body length, CRC-16, word 2) names the release it holds. Only images whose signature by a
// trusted key verifies count; a file that could be a release but fails is named once, and never
// matched.

#include "devicelink/SegmentDescriptor.h"
#include "releases/ReleaseSignature.h"

#include <QList>
#include <QString>
#include <QStringList>

struct TRelease {
    QString FileName;               // its name in the folder
    TReleaseSignature Signature;    // trusted
    TSegmentDescriptor Descriptor;  // what the image leaves in a module
};

// The releases of a folder that a module's descriptor matches: each one, or none.
struct TReleaseMatch {
    QString Folder;
    QList<TRelease> Releases{};

    // "holds blink-1.4.2.xml, signed by key ... (...): "release 1.4.2"" (each match, joined by
    // "; and "), or "matches no release in DIR".
    QString Text() const;
};

// $XDG_DATA_HOME/korvex/releases, or ~/.local/share/korvex/releases.
QString DefaultReleasesFolder();

class TReleaseFolder {
public:
    // Reads every file of `path` that could be a release: an image or a build's output, or a
    // file signed; never the signatures and public keys beside them, nor notes.
    static TReleaseFolder Read(const QString &path, const TTrustedKeys &keys);

    TReleaseMatch Match(const TSegmentDescriptor &held) const;

    QString Path;
    bool Exists = false;
    QList<TRelease> Releases{};
    QStringList Problems{};   // each file that is not counted as a release, named with the reason
};
