// korvex-render-icon: draws one of the program's SVG drawings at build time, with the same
// renderer that draws it in the window, so both look alike: as the PNG files an icon theme
// expects, or as the bare pixels (RGBA, 8 bits each, premultiplied, row by row) of a picture
// the window reads without any decoder.
//
// Usage: korvex-render-icon ICON.svg SIZE OUTPUT.png|OUTPUT.rgba

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QTextStream err(stderr);
    if (argc != 4) {
        err << "usage: korvex-render-icon ICON.svg SIZE OUTPUT.png|OUTPUT.rgba\n";
        return 2;
    }
    QSvgRenderer renderer{QString::fromLocal8Bit(argv[1])};
    bool sizeOk = false;
    const int size = QString::fromLocal8Bit(argv[2]).toInt(&sizeOk);
    if (!renderer.isValid() || !sizeOk || size < 1 || size > 1024) {
        err << "korvex-render-icon: cannot draw " << argv[1] << " at " << argv[2] << " pixels\n";
        return 2;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(0, 0, size, size));
    painter.end();
    const QString output = QString::fromLocal8Bit(argv[3]);
    bool written = false;
    if (output.endsWith(QLatin1String(".rgba"))) {
        const QImage pixels = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
        QFile file(output);
        written = file.open(QIODevice::WriteOnly)
                  && file.write(reinterpret_cast<const char *>(pixels.constBits()), pixels.sizeInBytes())
                         == pixels.sizeInBytes();
    } else {
        written = image.save(output, "PNG");
    }
    if (!written) {
        err << "korvex-render-icon: cannot write " << argv[3] << '\n';
        return 2;
    }
    return 0;
}
