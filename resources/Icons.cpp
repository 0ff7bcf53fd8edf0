#include "resources/Icons.h"

#include <QIconEngine>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPixmapCache>
#include <QResource>

// The drawings live in a static library; the linker keeps them only when something refers to
// their registration, which this does (outside any namespace, as the macro requires).
static void RegisterIcons()
{
    Q_INIT_RESOURCE(resources);
}

namespace {

void RegisterOnce()
{
    static const bool registered = (RegisterIcons(), true);
    Q_UNUSED(registered);
}

// The picture drawn from `name` at build time at this many pixels, if there is one
// (resources/CMakeLists.txt lists them): a null pixmap otherwise.
QPixmap DrawnAtBuildTime(const QString &name, const QSize &pixels)
{
    RegisterOnce();
    if (pixels.width() != pixels.height())
        return {};
    const QResource raster(QStringLiteral(":/drawn/%1-%2.rgba").arg(name, QString::number(pixels.width())));
    constexpr qint64 bytesPerPixel = 4;
    if (!raster.isValid() || raster.compressionAlgorithm() != QResource::NoCompression
        || raster.size() != bytesPerPixel * pixels.width() * pixels.height())
        return {};
    return QPixmap::fromImage(
        QImage(raster.data(), pixels.width(), pixels.height(), QImage::Format_RGBA8888_Premultiplied));
}

// `name` drawn now, at `size` on a screen of that density, by Qt's SVG renderer through its
// image plugin: the plugin, and Qt Svg with it, is loaded only when a size not drawn at build
// time is first wanted, not at every start.
QPixmap DrawnNow(const QString &name, const QSize &size, qreal devicePixelRatio)
{
    if (size.isEmpty())
        return {};
    QImageReader reader(QStringLiteral(":/icons/%1.svg").arg(name), "svg");
    reader.setScaledSize(size * devicePixelRatio);
    const QImage image = reader.read();
    if (image.isNull()) {
        qWarning("Cannot draw %s: %s", qPrintable(reader.fileName()), qPrintable(reader.errorString()));
        return {};
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

class TDrawingIconEngine : public QIconEngine {
public:
    explicit TDrawingIconEngine(QString name) : FName(std::move(name)) {}

    QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override { return IconPixmap(FName, size); }
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        painter->drawPixmap(rect, IconPixmap(FName, rect.size(), painter->device()->devicePixelRatioF()));
    }
    QIconEngine *clone() const override { return new TDrawingIconEngine(FName); }
    // None listed: it is scalable, so each platform asks for the sizes it shows.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {}; }

private:
    const QString FName;
};

} // namespace

QPixmap IconPixmap(const QString &name, const QSize &size, qreal devicePixelRatio)
{
    const QString key = QStringLiteral("korvex-icon %1 %2x%3 %4")
                            .arg(name, QString::number(size.width()), QString::number(size.height()),
                                 QString::number(devicePixelRatio));
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    pixmap = DrawnAtBuildTime(name, size * devicePixelRatio);
    if (pixmap.isNull())
        pixmap = DrawnNow(name, size, devicePixelRatio);
    else
        pixmap.setDevicePixelRatio(devicePixelRatio);
    if (!pixmap.isNull())
        QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QIcon IconDrawing(const QString &name)
{
    return QIcon(new TDrawingIconEngine(name));
}
