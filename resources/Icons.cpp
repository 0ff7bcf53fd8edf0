#include "resources/Icons.h"

#include <QPainter>
#include <QSvgRenderer>

// The drawings live in a static library; the linker keeps them only when something refers to
// their registration, which this does (outside any namespace, as the macro requires).
static void RegisterIcons()
{
    Q_INIT_RESOURCE(resources);
}

QPixmap IconPixmap(const QString &name, const QSize &size, qreal devicePixelRatio)
{
    static const bool registered = (RegisterIcons(), true);
    Q_UNUSED(registered);

    QSvgRenderer renderer(QStringLiteral(":/icons/%1.svg").arg(name));
    if (!renderer.isValid() || size.isEmpty())
        return {};
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}
