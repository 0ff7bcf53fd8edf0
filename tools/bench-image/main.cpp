// korvex-bench-image: how long loading and decoding the largest application image takes, and how
// much memory it needs on top of what the program holds already. The image has a 65,535-byte
// body in 32-byte pieces (131,070 hex digits). Goal: under 20 ms and under 10 MB.
//
// Then the same for hostile input: files shaped to cost a reader the most, each of the largest
// size accepted, a much larger file, a pipe with no writer and an endless device. Each is loaded
// in a process of its own, so that its memory is its own. Goal: each loads or fails within a
// second, with bounded memory.

#include "platform/files/NamedPipe.h"
#include "platform/process/ProcessUsage.h"
#include "storage/KorvexFileConverter.h"
#include "tests/support/HostileInput.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

QString Fixed(double value, int width, int decimals) { return QString::number(value, 'f', decimals).rightJustified(width); }

constexpr qsizetype BodyLength = MaxImageBodySize;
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

bool loadAndDecode(TKorvexFileConverter &converter, const QString &fileName)
{
    converter.LoadFromFile(fileName);
    return converter.Decode() && converter.Body.Length() == BodyLength;
}

// Writes hostile shape `index` to the file and prints its name; 1 when there is no such shape.
// A process of its own, so that the shapes' memory never counts as a load's.
int writeShape(int index, const QString &fileName)
{
    const QList<THostileShape> shapes = HostileShapes();
    if (index >= shapes.size())
        return 1;
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(shapes[index].Content) != shapes[index].Content.size())
        return 2;
    QTextStream(stdout) << shapes[index].Name;
    return 0;
}

// Loads one file and says how long it took, how much memory it added and what came of it.
int loadOnce(const QString &fileName)
{
    TKorvexFileConverter converter;
    const qint64 before = OwnUsage().PeakResidentKiB;
    const double cpuBefore = OwnUsage().ProcessorMs;
    QElapsedTimer timer;
    timer.start();
    const bool sound = converter.LoadFromFile(fileName) && converter.Decode();
    const double ms = timer.nsecsElapsed() / 1e6;
    QTextStream(stdout) << QStringLiteral("%1 ms (CPU %2 ms), +%3 MiB: %4\n")
                               .arg(Fixed(ms, 7, 1), Fixed(OwnUsage().ProcessorMs - cpuBefore, 6, 1),
                                    Fixed((OwnUsage().PeakResidentKiB - before) / 1024.0, 5, 1),
                                    sound ? QStringLiteral("loaded") : converter.ErrorString());
    return 0;
}

QString runSelf(const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), arguments);
    child.waitForFinished(-1);
    if (exitCode)
        *exitCode = child.exitCode();
    return QString::fromUtf8(child.readAllStandardOutput());
}

void report(QTextStream &out, const QString &name, const QString &fileName)
{
    out << QStringLiteral("  %1 ").arg(name + ':', -42) << runSelf({QStringLiteral("--load"), fileName});
    out.flush();
}

void measureHostileInput(QTextStream &out)
{
    out << "\nhostile input, each in a process of its own (goal: under 1 s each, bounded memory):\n";
    QTemporaryDir folder;
    const QString shapeFile = folder.filePath("hostile.xml");
    int exitCode = 0;
    for (int index = 0;; ++index) {
        const QString name = runSelf({QStringLiteral("--write"), QString::number(index), shapeFile}, &exitCode);
        if (exitCode != 0)
            break;
        report(out, name, shapeFile);
    }
    const QString huge = folder.filePath("huge.xml");
    QFile file(huge);
    if (file.open(QIODevice::WriteOnly) && file.resize(100 * 1024 * 1024))   // sparse: no disk space
        report(out, QStringLiteral("a file of 100 MiB"), huge);
    const QString pipe = folder.filePath("pipe.xml");
    if (MakeNamedPipe(pipe))
        report(out, QStringLiteral("a pipe with no writer"), pipe);
#ifdef Q_OS_UNIX
    report(out, QStringLiteral("/dev/zero"), QStringLiteral("/dev/zero"));
#endif
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 3 && arguments[1] == QLatin1String("--load"))
        return loadOnce(arguments[2]);
    if (arguments.size() == 4 && arguments[1] == QLatin1String("--write"))
        return writeShape(arguments[2].toInt(), arguments[3]);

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
    const qint64 before = OwnUsage().PeakResidentKiB;
    QElapsedTimer first;
    first.start();
    if (!loadAndDecode(converter, fileName)) {
        out << "the image did not decode\n";
        return 1;
    }
    const double firstMs = first.nsecsElapsed() / 1e6;
    const qint64 extraKiB = OwnUsage().PeakResidentKiB - before;

    std::vector<double> times;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        loadAndDecode(converter, fileName);
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    out << QStringLiteral("load + decode: first %1 ms; over %2 runs min %3 ms, median %4 ms, max %5 ms (goal < 20 ms)\n")
               .arg(Fixed(firstMs, 0, 2), QString::number(Runs), Fixed(times.front(), 0, 2),
                    Fixed(times[times.size() / 2], 0, 2), Fixed(times.back(), 0, 2));
    if (before > 0)
        out << QStringLiteral("extra peak memory of the first load: %1 MiB (goal < 10 MB)\n").arg(extraKiB / 1024.0, 0, 'f', 2);
    else
        out << "extra peak memory: not measured on this system\n";
    measureHostileInput(out);
    return 0;
}
