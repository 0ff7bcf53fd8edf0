#include "resources/Icons.h"

#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <memory>

// The drawings live in a static library; the linker keeps them only when something refers to
// their registration, which this does (outside any namespace, as the macro requires).
static void RegisterIcons()
{
    Q_INIT_RESOURCE(resources);
}

namespace {

// The parsed drawing of `name`, read on first use; an invalid one when there is no such drawing.
QSvgRenderer &Drawing(const QString &name)
{
    static const bool registered = (RegisterIcons(), true);
    Q_UNUSED(registered);
    static QHash<QString, std::shared_ptr<QSvgRenderer>> drawings;
    std::shared_ptr<QSvgRenderer> &drawing = drawings[name];
    if (!drawing)
        drawing = std::make_shared<QSvgRenderer>(QStringLiteral(":/icons/%1.svg").arg(name));
    return *drawing;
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
    QSvgRenderer &drawing = Drawing(name);
    if (!drawing.isValid() || size.isEmpty())
        return {};
    pixmap = QPixmap(size * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    drawing.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QIcon IconDrawing(const QString &name)
{
    return QIcon(new TDrawingIconEngine(name));
}
