#include "releases/ReleaseFolder.h"

#include "devicelink/ApplicationImageFile.h"
#include "platform/files/FileIo.h"
#include "storage/KorvexFileConverter.h"

#include <QDir>
#include <QStandardPaths>

namespace {

// The release `fileName` is, or why it is none.
std::variant<TRelease, QString> readRelease(const QFileInfo &file, const TTrustedKeys &keys)
{
    QByteArray content;
    try {
        content = ReadWholeFile(file.filePath());
    } catch (const EInOutError &e) {
        return e.SystemMessage;
    }
    const TReleaseSignature signature = CheckReleaseSignature(file.filePath(), content, keys);
    if (!signature.IsTrusted())
        return signature.Summary();
    TKorvexFileConverter converter;
    const TImageFileCheck image = CheckApplicationImageContent(converter, file.fileName(), content);
    if (!image.IsValid())
        return image.Reason;
    return TRelease{file.fileName(), signature, DescriptorOfImage(ImageBytes(image.Image.Header))};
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
        if (file.fileName().endsWith(QLatin1String(".minisig")))
            continue;
        const std::variant<TRelease, QString> release = readRelease(file, keys);
        if (const QString *problem = std::get_if<QString>(&release))
            folder.Problems << QStringLiteral("%1 is not counted as a release: %2.").arg(file.filePath(), *problem);
        else
            folder.Releases << std::get<TRelease>(release);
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
