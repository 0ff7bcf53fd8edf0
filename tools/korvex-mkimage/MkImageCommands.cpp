/*
 * Makes an image file from firmware and reports on existing image files, turning each result into
 * an exit status. MakeImage settles every question about paths before it reads the firmware, and
 * replaces the output only once the image is complete. ShowImageInfo goes through load, decode and
 * check, and stops at the first of the first two that fails. File errors thrown along the way are
 * caught in these two functions and end as ExitRefused.
 */
#include "tools/korvex-mkimage/MkImageCommands.h"

#include "devicelink/ApplicationImage.h"
#include "devicelink/ApplicationImageFile.h"
#include "devicelink/Crc16.h"
#include "platform/files/FileIdentity.h"
#include "platform/files/FileIo.h"
#include "platform/files/NumberText.h"
#include "storage/KorvexFileConverter.h"
#include "firmware/FirmwareText.h"
#include "storage/ApplicationImageWriter.h"
#include "devicelink/ImageHeaderText.h"

namespace {

void reportMade(const TMakeImageRequest &request, const TFirmwareBody &firmware, const TApplicationImage &image,
                QTextStream &err)
{
    // The span only views image.Header, so the image must outlive it.
    const std::span<const quint8> header = ImageBytes(image.Header);
    QString data = RangesText(firmware.Ranges);
    if (firmware.FilledBytes > 0)
        data += QStringLiteral("; gaps: %1 filled with %2")
                    .arg(ByteCountText(firmware.FilledBytes), HexDigits(request.Firmware.Fill, 2));
    const QString output = request.Output == QLatin1String(StandardOutputName) ? QStringLiteral("the image to standard output")
                                                                                : request.Output;
    err << QStringLiteral("korvex-mkimage: wrote %1 from %2 (%3)\n")
               .arg(output, request.Input, FirmwareFormatName(firmware.Format))
        << QStringLiteral("  data:    %1\n").arg(data)
        << QStringLiteral("  body:    %1 from %2, CRC %3\n")
               .arg(ByteCountText(firmware.Body.size()), AddressText(firmware.Base), Crc16Text(ImageHeaderWord(header, 1)))
        << QStringLiteral("  word 2:  %1\n").arg(Word2Text(request.Word2))
        << QStringLiteral("  header:  %1\n").arg(HeaderWordsText(header));
}

// What a file that did not load as an image is, for the formats that can be told by content.
QString notAnImage(const QString &fileName, const QString &loadProblem)
{
    // The file is read again because the converter reports only its own complaint. This read may
    // throw too, and ShowImageInfo catches that.
    const QByteArray content = ReadWholeFile(fileName, FirmwareInputReadLimit);
    if (content.isEmpty())
        return QStringLiteral("%1 is empty, not an application image").arg(fileName);
    const TFirmwareFormat format = DetectFirmwareFormat(content);
    // Binary names no particular format to tell the user about, so the loader's complaint is
    // passed on instead.
    if (format == TFirmwareFormat::Binary)
        return QStringLiteral("%1 is not an application image: %2").arg(fileName, loadProblem);
    return QStringLiteral("%1; %2").arg(NotAnImageText(fileName, format), MakeImageHintText(fileName));
}

void reportHeader(const TApplicationImage &image, QTextStream &out)
{
    const std::span<const quint8> header = ImageBytes(image.Header);
    // The lines below read words 0 to 3, so a header of any other length is not printed.
    if (header.size() != ImageHeaderSize)
        return;
    QString body = QStringLiteral("%1, CRC %2")
                       .arg(ByteCountText(ImageHeaderWord(header, 0)), Crc16Text(ImageHeaderWord(header, 1)));
    // Word 0 gives the length the header claims. The real size is added only when the two differ.
    if (image.StoredBody.size() != ImageHeaderWord(header, 0))
        body += QStringLiteral(" (the file holds %1)").arg(GroupedCount(image.StoredBody.size()));
    // The last two bytes hold the CRC itself and are left out, so the sum runs over bytes 0 to 5,
    // the same range BuildApplicationImage uses.
    const quint16 headerCrc = Crc16(header.first(ImageHeaderSize - 2));
    const QString crcVerdict = headerCrc == ImageHeaderWord(header, 3)
                                   ? QStringLiteral("its CRC holds")
                                   : QStringLiteral("its CRC fails: bytes 0 to 5 give %1").arg(Crc16Text(headerCrc));
    out << QStringLiteral("  body:    %1\n").arg(body)
        << QStringLiteral("  word 2:  %1\n").arg(Word2Text(ImageHeaderWord(header, 2)))
        << QStringLiteral("  header:  %1, %2\n").arg(HeaderWordsText(header), crcVerdict);
}

} // namespace

// An empty identity key for the output skips the same-file test, so two empty keys do not count as
// a match.
int MakeImage(const TMakeImageRequest &request, QTextStream &err)
{
    // Not even --force lets the image replace the firmware it is made of: that would be lost.
    if (const QString output = FileIdentityKey(request.Output); !output.isEmpty() && output == FileIdentityKey(request.Input)) {
        err << QStringLiteral("korvex-mkimage: %1 is the input %2 itself; name another file for the image\n")
                   .arg(request.Output, request.Input);
        return ExitRefused;
    }
    if (const QString problem = WriteDestinationProblem(request.Output, request.Force,
                                                        {true, QStringLiteral("use --force to replace it")});
        !problem.isEmpty()) {
        err << "korvex-mkimage: " << problem << '\n';
        return ExitRefused;
    }
    try {
        const TFirmwareRead read = ReadFirmware(ReadWholeFile(request.Input, FirmwareInputReadLimit), request.Firmware);
        if (!read.Body) {
            err << QStringLiteral("korvex-mkimage: %1: %2\n").arg(request.Input, read.Problem);
            return ExitRefused;
        }
        const TApplicationImage image = BuildApplicationImage(read.Body->Body, request.Word2);
        // This is the first step that touches the output, so refused firmware leaves an existing
        // file as it was. The report follows it because it says the image was written.
        ReplaceFileContent(request.Output, ApplicationImageXml(image.Header, image.StoredBody));
        reportMade(request, *read.Body, image, err);
    } catch (const EInOutError &e) {
        err << "korvex-mkimage: " << e.message() << '\n';
        return ExitRefused;
    }
    return ExitDone;
}

// A file that does not load gives ExitRefused and a message on err. One that loads but fails
// decoding or the check gives ExitUnsoundImage, with the finding on out, since that is the answer
// asked for.
int ShowImageInfo(const QString &fileName, QTextStream &out, QTextStream &err)
{
    try {
        TKorvexFileConverter converter;
        if (!converter.LoadFromFile(fileName)) {
            const QString problem = notAnImage(fileName, converter.ErrorString());
            err << "korvex-mkimage: " << problem << '\n';
            return ExitRefused;
        }
        // A header that did not decode is no header: only the decoding's complaint is told.
        if (!converter.Decode()) {
            out << ImageProblemSentence(fileName, converter.ErrorString()) << '\n';
            return ExitUnsoundImage;
        }
        const TApplicationImage image = DecodedImage(converter);
        const TImageCheck check = CheckApplicationImage(image);
        out << (check.IsValid() ? QStringLiteral("%1: a sound application image").arg(fileName)
                                : ImageProblemSentence(fileName, DescribeImageProblem(check.Problem)))
            << '\n';
        // The header is printed for an unsound image too, so the user can see which value is off.
        reportHeader(image, out);
        return check.IsValid() ? ExitDone : ExitUnsoundImage;
    } catch (const EInOutError &e) {
        err << "korvex-mkimage: " << e.message() << '\n';
        return ExitRefused;
    }
}
