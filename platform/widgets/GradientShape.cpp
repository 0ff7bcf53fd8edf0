/*
 * Paints one shape over the widget's whole area; each setter stores its value and schedules a
 * repaint, and paintEvent has Fill build the brush anew, so the gradient follows the widget's
 * current size.
 */
#include "platform/widgets/GradientShape.h"

#include <QLinearGradient>
#include <QPainter>

TjvShape::TjvShape(QWidget *parent) : QWidget(parent) {}

void TjvShape::SetShape(TjvShapeType shape)
{
    FShape = shape;
    update();
}

void TjvShape::SetBrushColor(const QColor &color)
{
    FBrushColor = color;
    update();
}

void TjvShape::SetGradientColor(const QColor &color)
{
    FGradientColor = color;
    update();
}

void TjvShape::SetGradient(bool on)
{
    FGradient = on;
    update();
}

void TjvShape::SetFillDirection(TjvGradientDirection direction)
{
    FFillDirection = direction;
    update();
}

QBrush TjvShape::Fill() const
{
    if (!FGradient)
        return FBrushColor;
    // In QRectF the bottom edge is y plus height: at a height of 100, jgdUp runs from 100 to 0,
    // with an even mix of both colours at 50.
    const QRectF area = rect();
    QLinearGradient gradient;
    switch (FFillDirection) {
    case jgdUp:
        gradient = QLinearGradient(area.bottomLeft(), area.topLeft());
        break;
    case jgdLeft:
        gradient = QLinearGradient(area.topRight(), area.topLeft());
        break;
    case jgdSWNE:
        gradient = QLinearGradient(area.bottomLeft(), area.topRight());
        break;
    }
    gradient.setColorAt(0, FBrushColor);
    gradient.setColorAt(1, FGradientColor);
    return gradient;
}

void TjvShape::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Fill());
    if (FShape == jstCircle) {
        // Only the curved edge needs smoothing. A widget that is not square gets an ellipse.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawEllipse(QRectF(rect()));
    } else {
        painter.drawRect(rect());
    }
}
