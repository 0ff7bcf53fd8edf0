// korvex-bench-firmware: how long converting the largest Intel HEX file an image takes (65,535
// data bytes in records of 16, about 180 KiB of text) into the image file's text, as
// korvex-mkimage does. Goal: under 50 ms.
//
// Then hostile input, in a process of its own so that its memory is its own: the largest input
// read (64 MiB) filled with one-byte records at every other address, the most chunks a file of
// that size can make. Goal: refused within seconds, with memory a small multiple of the input.

#include "firmware/FirmwareInput.h"
#include "devicelink/ApplicationImage.h"
#include "platform/process/ProcessUsage.h"
#include "storage/ApplicationImageWriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

constexpr int Runs = 50;

QByteArray record(quint8 type, quint16 offset, const QByteArray &data)
{
    QByteArray bytes;
    bytes.append(char(data.size())).append(char(offset >> 8)).append(char(offset & 0xFF)).append(char(type)).append(data);
    quint8 sum = 0;
    for (char byte : bytes)
        sum += quint8(byte);
    bytes.append(char(-sum));
    return ':' + bytes.toHex().toUpper() + "\r\n";
}

QByteArray extendedLinear(quint32 address)
{
    const char upper[] = {char(address >> 24), char(address >> 16)};
    return record(0x04, 0, QByteArray(upper, 2));
}

// 65,535 bytes from 08000000 in records of 16, as an ARM build's objcopy writes them.
QByteArray largestHex()
{
    QByteArray hex = extendedLinear(0x08000000);
    for (quint32 at = 0; at < quint32(MaxImageBodySize); at += 16) {
        QByteArray data;
        for (quint32 i = at; i < std::min<quint32>(at + 16, MaxImageBodySize); ++i)
            data.append(char(i * 7));
        hex += record(0x00, quint16(at), data);
    }
    return hex + record(0x01, 0, {});
}

// One-byte records at every other address until the read limit is reached.
QByteArray hostileHex()
{
    QByteArray hex;
    for (quint32 address = 0; hex.size() < FirmwareInputReadLimit - 64; address += 2) {
        if ((address & 0xFFFF) == 0)
            hex += extendedLinear(address);
        hex += record(0x00, quint16(address), QByteArray(1, char(0xAA)));
    }
    return hex + record(0x01, 0, {});
}

int measureHostile(QTextStream &out)
{
    const QByteArray hex = hostileHex();
    const qint64 before = OwnUsage().PeakResidentKiB;
    QElapsedTimer timer;
    timer.start();
    const TFirmwareRead read = ReadFirmware(hex, {});
    out << QStringLiteral("hostile: %1 MiB of one-byte records: %2 ms, +%3 MiB; %4\n")
               .arg(QString::number(hex.size() / 1048576.0, 'f', 0), QString::number(timer.elapsed()),
                    QString::number((OwnUsage().PeakResidentKiB - before) / 1024.0, 'f', 0),
                    read.Body ? QStringLiteral("accepted") : read.Problem.left(80) + QStringLiteral("..."));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    if (app.arguments().contains(QLatin1String("--hostile")))
        return measureHostile(out);

    const QByteArray hex = largestHex();
    std::vector<double> readTimes, wholeTimes;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const TFirmwareRead read = ReadFirmware(hex, {});
        readTimes.push_back(timer.nsecsElapsed() / 1e6);
        if (!read.Body || read.Body->Body.size() != MaxImageBodySize) {
            out << "the HEX file did not convert: " << read.Problem << '\n';
            return 1;
        }
        const TApplicationImage image = BuildApplicationImage(read.Body->Body, 512);
        const QByteArray xml = ApplicationImageXml(image.Header, image.StoredBody);
        wholeTimes.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(readTimes.begin(), readTimes.end());
    std::sort(wholeTimes.begin(), wholeTimes.end());
    out << QStringLiteral("HEX file of %1 bytes, body %2 bytes, %3 runs:\n")
               .arg(QString::number(hex.size()), QString::number(MaxImageBodySize), QString::number(Runs))
        << QStringLiteral("  read: median %1 ms (fastest %2, slowest %3)\n")
               .arg(QString::number(readTimes[Runs / 2], 'f', 2), QString::number(readTimes.front(), 'f', 2),
                    QString::number(readTimes.back(), 'f', 2))
        << QStringLiteral("  read + image + XML text: median %1 ms (fastest %2, slowest %3; goal < 50 ms)\n")
               .arg(QString::number(wholeTimes[Runs / 2], 'f', 2), QString::number(wholeTimes.front(), 'f', 2),
                    QString::number(wholeTimes.back(), 'f', 2));
    out.flush();
    return QProcess::execute(QCoreApplication::applicationFilePath(), {QStringLiteral("--hostile")});
}
