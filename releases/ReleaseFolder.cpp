#include "releases/ReleaseFolder.h"

#include "devicelink/ApplicationImageFile.h"
#include "firmware/FirmwareInput.h"
#include "platform/files/FileIo.h"
#include "storage/KorvexFileConverter.h"

#include <QDir>
#include <QStandardPaths>

namespace {

// The release `file` is, or why it is none, from its content as read.
std::variant<TRelease, QString> readRelease(const QFileInfo &file, const QByteArray &content, const TTrustedKeys &keys)
{
    const TReleaseSignature signature = CheckReleaseSignature(file.filePath(), content, keys);
    if (!signature.IsTrusted())
        return signature.Summary();
    TKorvexFileConverter converter;
    const TImageFileCheck image = CheckApplicationImageContent(converter, file.fileName(), content);
    if (!image.IsValid())
        return image.Reason;
    return TRelease{file.fileName(), signature, DescriptorOfImage(ImageBytes(image.Image.Header))};
}

// A signature or a public key kept beside the releases: never a release, and never read as one.
bool isSignatureOrKey(const QFileInfo &file)
{
    return file.suffix() == QLatin1String("minisig") || file.suffix() == QLatin1String("pub");
}

// Whether `file` could be a release: what write-app takes (an image file, or a build's HEX,
// S-records or ELF, told from the content), or anything a signature is made for. A note or a
// listing is none: naming those as "not signed" would hide the one file that matters among them.
bool isReleaseCandidate(const QFileInfo &file, const QByteArray &content)
{
    if (QFileInfo::exists(SignatureFileOf(file.filePath())))
        return true;
    return LooksLikeImageFile(content) || DetectFirmwareFormat(content) != TFirmwareFormat::Binary;
}

// The release `file` is; why it is none; or an empty reason for a file that is no candidate.
std::variant<TRelease, QString> releaseOrProblem(const QFileInfo &file, const TTrustedKeys &keys)
{
    if (isSignatureOrKey(file))
        return QString();
    QByteArray content;
    try {
        content = ReadWholeFile(file.filePath());
    } catch (const EInOutError &e) {
        return e.SystemMessage;
    }
    if (!isReleaseCandidate(file, content))
        return QString();
    return readRelease(file, content, keys);
}

} // namespace

QString DefaultReleasesFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/korvex/releases");
}

TReleaseFolder TReleaseFolder::Read(const QString &path, const TTrustedKeys &keys)
{
    TReleaseFolder folder{.Path = path, .Exists = QFileInfo(path).isDir()};
    const QDir dir(path);
    for (const QFileInfo &file : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        const std::variant<TRelease, QString> release = releaseOrProblem(file, keys);
        if (const QString *problem = std::get_if<QString>(&release)) {
            if (!problem->isEmpty())
                folder.Problems << QStringLiteral("%1 is not counted as a release: %2.").arg(file.filePath(), *problem);
        } else {
            folder.Releases << std::get<TRelease>(release);
        }
    }
    return folder;
}

TReleaseMatch TReleaseFolder::Match(const TSegmentDescriptor &held) const
{
    TReleaseMatch match{Path};
    for (const TRelease &release : Releases)
        if (held.Holds(release.Descriptor))
            match.Releases << release;
    return match;
}

QString TReleaseMatch::Text() const
{
    QStringList named;
    for (const TRelease &release : Releases)
        named << QStringLiteral("%1, %2").arg(release.FileName, release.Signature.Summary());
    if (named.isEmpty())
        return QStringLiteral("matches no release in %1").arg(Folder);
    return QStringLiteral("holds %1").arg(named.join(QStringLiteral("; and ")));
}
