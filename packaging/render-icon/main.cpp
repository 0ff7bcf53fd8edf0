// korvex-render-icon: draws the program's SVG icon as the PNG files an icon theme expects, at
// build time, with the same renderer that draws it in the window, so both look alike.
//
// Usage: korvex-render-icon ICON.svg SIZE OUTPUT.png

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QTextStream err(stderr);
    if (argc != 4) {
        err << "usage: korvex-render-icon ICON.svg SIZE OUTPUT.png\n";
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
    if (!image.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        err << "korvex-render-icon: cannot write " << argv[3] << '\n';
        return 2;
    }
    return 0;
}
