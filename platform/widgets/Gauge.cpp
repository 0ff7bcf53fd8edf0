#include "platform/widgets/Gauge.h"

#include <QPainter>

#include <cstdlib>

TGauge::TGauge(QWidget *parent) : QProgressBar(parent)
{
    setRange(0, 100);
    setValue(0);
    setTextVisible(true);
}

void TGauge::SetProgress(int percent)
{
    FDrawn = qBound(0, percent, 100);
    if (TimeToTell(FDrawn)) {
        if (FPace)
            FToldAt = FPace->Now();
        setValue(FDrawn);   // tells assistive technology while the gauge is shown
    }
    update();
}

void TGauge::SetSpokenPace(TSpokenPace pace)
{
    FPace = std::move(pace);
    FToldAt.reset();
}

bool TGauge::TimeToTell(int percent) const
{
    if (!FPace || percent == maximum())   // the end is told at once, whatever the pace
        return true;
    if (std::abs(percent - value()) < FPace->Step)
        return false;
    return !FToldAt || FPace->Now() - *FToldAt >= FPace->Interval;
}

void TGauge::SetForeColor(const QColor &color)
{
    FForeColor = color;
    update();
}

void TGauge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect field = rect().adjusted(1, 1, -1, -1);
    painter.fillRect(rect(), Qt::white);
    QRect bar = field;
    bar.setWidth(field.width() * FDrawn / 100);
    painter.fillRect(bar, FForeColor);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (!isTextVisible())
        return;
    // White over the bar and black over the empty field, so the text reads on both.
    const QString text = QStringLiteral("%1%").arg(FDrawn);
    painter.setClipRect(bar);
    painter.setPen(Qt::white);
    painter.drawText(field, Qt::AlignCenter, text);
    painter.setClipRect(field.adjusted(bar.width(), 0, 0, 0));
    painter.setPen(Qt::black);
    painter.drawText(field, Qt::AlignCenter, text);
}
