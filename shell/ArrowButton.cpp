/*
 * Paints the button without calling the base class, so whatever lies beneath stays visible, and
 * keeps the tool tip as the fixed part of its accessible name.
 */
#include "shell/ArrowButton.h"

#include <QPainter>

TArrowButton::TArrowButton(const QString &does, QWidget *parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(does);
    setToolTip(does);
}

void TArrowButton::LeadTo(const QString &caption)
{
    // The tool tip keeps what the arrow does; the name adds where it leads.
    setAccessibleName(caption.isEmpty() ? toolTip() : QStringLiteral("%1: %2").arg(toolTip(), caption));
}

void TArrowButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards puts a one-pixel line on whole pixels. The focus ring's two-pixel pen
    // needs another half: on a 28-pixel button its line runs from 1 to 27 and covers 0 to 28.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (isDown())
        painter.fillRect(rect(), QColor(0, 0, 0, 45));
    if (hasFocus()) {
        painter.setPen(QPen(Qt::white, 2));
        painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    } else if (underMouse() && isEnabled()) {
        painter.setPen(QColor(255, 255, 255, 170));
        painter.drawRoundedRect(frame, 4, 4);
    }
}
