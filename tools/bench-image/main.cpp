// korvex-bench-image: how long loading and decoding the largest application image takes, and how
// much memory it needs on top of what the program holds already. The image has a 65,535-byte
// body in 32-byte pieces (131,070 hex digits). Goal: under 20 ms and under 10 MB.

#include "KorvexFileConverter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

constexpr qsizetype BodyLength = 0xFFFF;
constexpr qsizetype PieceLength = 32;
constexpr int Runs = 50;

QByteArray largestImage()
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<config Application=\"TarselKorvex\" Version=\"1\">\n  <FirmwareList>\n";
    for (qsizetype at = 0; at < BodyLength; at += PieceLength) {
        QByteArray piece;
        for (qsizetype i = at; i < std::min(BodyLength, at + PieceLength); ++i)
            piece.append(char(i * 7));
        xml += "    <Item>\n      <Code>" + piece.toHex().toUpper() + "</Code>\n    </Item>\n";
    }
    return xml + "  </FirmwareList>\n  <Profile>FFFF12340000ABCD</Profile>\n</config>\n";
}

// The most memory the process has held so far, in KiB (0 where it cannot be asked).
long peakMemoryKiB()
{
#ifdef Q_OS_UNIX
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;   // KiB on Linux
#else
    return 0;
#endif
}

bool loadAndDecode(TKorvexFileConverter &converter, const QString &fileName)
{
    converter.LoadFromFile(fileName);
    return converter.Decode() && converter.Body.Length() == BodyLength;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir folder;
    const QString fileName = folder.filePath("largest.xml");
    {
        QFile file(fileName);
        if (!file.open(QIODevice::WriteOnly) || file.write(largestImage()) < 0 || !file.flush()) {
            out << "cannot write " << fileName << "\n";
            return 1;
        }
        out << "image file: " << file.size() << " bytes, body " << BodyLength << " bytes in "
            << (BodyLength + PieceLength - 1) / PieceLength << " pieces\n";
    }

    TKorvexFileConverter converter;
    const long before = peakMemoryKiB();
    QElapsedTimer first;
    first.start();
    if (!loadAndDecode(converter, fileName)) {
        out << "the image did not decode\n";
        return 1;
    }
    const double firstMs = first.nsecsElapsed() / 1e6;
    const long extraKiB = peakMemoryKiB() - before;

    std::vector<double> times;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        loadAndDecode(converter, fileName);
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    out << QStringLiteral("load + decode: first %1 ms; over %2 runs min %3 ms, median %4 ms, max %5 ms (goal < 20 ms)\n")
               .arg(firstMs, 0, 'f', 2)
               .arg(Runs)
               .arg(times.front(), 0, 'f', 2)
               .arg(times[times.size() / 2], 0, 'f', 2)
               .arg(times.back(), 0, 'f', 2);
    if (before > 0)
        out << QStringLiteral("extra peak memory of the first load: %1 MiB (goal < 10 MB)\n").arg(extraKiB / 1024.0, 0, 'f', 2);
    else
        out << "extra peak memory: not measured on this system\n";
    return 0;
}
