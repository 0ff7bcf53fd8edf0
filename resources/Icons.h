#pragma once
// The program's pictures are SVG drawings compiled into the binary (resources.qrc). They are
// rendered at the size a control shows them, at the screen's pixel density, so they stay sharp
// at any scaling. Each drawing is read once and each size drawn once: the arrows, for one, are
// asked for again at every slide. The pictures the window shows when it opens were drawn at build
// time at their sizes, by the same renderer, so that start-up loads no SVG renderer for them.

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

// name is the drawing's file name without ".svg", e.g. "chip". A name that is not in the
// resources gives a null pixmap.
QPixmap IconPixmap(const QString &name, const QSize &size, qreal devicePixelRatio = 1.0);

// The drawing as an icon that is drawn for each size when that size is first asked for (a
// title bar wants 16 pixels, a task switcher 256), not for every size up front.
QIcon IconDrawing(const QString &name);
