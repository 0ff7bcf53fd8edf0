#pragma once
// The program's pictures are SVG drawings compiled into the binary (resources.qrc). They are
// rendered at the size a control shows them, at the screen's pixel density, so they stay sharp
// at any scaling.

#include <QPixmap>
#include <QSize>
#include <QString>

// name is the drawing's file name without ".svg", e.g. "chip". A name that is not in the
// resources gives a null pixmap.
QPixmap IconPixmap(const QString &name, const QSize &size, qreal devicePixelRatio = 1.0);
