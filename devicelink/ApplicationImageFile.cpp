/*
 * Turns a file, or bytes already read, into an image through the caller's converter, and returns
 * either that image or a refusal naming the file. Both checking functions end in checked(), which
 * fills in the offset; LoadApplicationImageFile stops before it, so its result carries an untested
 * image and Offset 0. The image holds its own copies of the converter's bytes.
 */
#include "devicelink/ApplicationImageFile.h"

#include "storage/KorvexFileConverter.h"

namespace {

TImageFileCheck Refused(const QString &fileName, const QString &reason)
{
    // The sentence has fixed text, so Problem is non-empty and IsValid() false even when the
    // reason is empty.
    return {.Problem = ImageProblemSentence(fileName, reason), .Reason = reason};
}

QByteArray Copied(const TByteDinamicalArray &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.Data()), bytes.Length());
}

} // namespace

TApplicationImage DecodedImage(const TKorvexFileConverter &converter)
{
    return {Copied(converter.Header), Copied(converter.Body)};
}

QString ImageProblemSentence(const QString &label, const QString &reason)
{
    // Both values go in with one arg call, so a %2 inside a file name is left as it stands.
    return QStringLiteral("%1 is not a valid application image: %2").arg(label, reason);
}

// A failed load leaves the previous image's header in the converter, and that header may even
// match the empty body the failed load leaves: the load's own result is what counts.
TImageFileCheck LoadApplicationImageFile(TKorvexFileConverter &converter, const QString &fileName)
{
    if (!converter.LoadFromFile(fileName) || !converter.Decode())
        return Refused(fileName, converter.ErrorString());
    return {.Image = DecodedImage(converter)};
}

namespace {

TImageFileCheck checked(TImageFileCheck loaded, const QString &fileName)
{
    // A failed load keeps the refusal it already has; its empty image is not checked.
    if (!loaded.IsValid())
        return loaded;
    const TImageCheck check = CheckApplicationImage(loaded.Image);
    if (!check.IsValid())
        return Refused(fileName, DescribeImageProblem(check.Problem));
    loaded.Offset = check.Offset;
    return loaded;
}

} // namespace

TImageFileCheck CheckApplicationImageFile(TKorvexFileConverter &converter, const QString &fileName)
{
    return checked(LoadApplicationImageFile(converter, fileName), fileName);
}

TImageFileCheck CheckApplicationImageContent(TKorvexFileConverter &converter, const QString &fileName,
                                             const QByteArray &content)
{
    if (!converter.LoadFromContent(content) || !converter.Decode())
        return Refused(fileName, converter.ErrorString());
    return checked({.Image = DecodedImage(converter)}, fileName);
}
