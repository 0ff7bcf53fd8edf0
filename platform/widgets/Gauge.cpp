/*
 * Keeps two values apart: FDrawn, which is painted and given to whoever asks, and QProgressBar's
 * own value, which is the last one told to assistive technology. SetProgress always updates the
 * first and redraws, but passes it on to the second only when TimeToTell agrees. TGaugeAccessible,
 * made by a factory that the first gauge installs, answers from the drawn value.
 */
#include "platform/widgets/Gauge.h"

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QPainter>

#include <cstdlib>

namespace {

// A progress bar whose value is the one drawn, not the last one told.
class TGaugeAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit TGaugeAccessible(TGauge *gauge) : QAccessibleWidget(gauge, QAccessible::ProgressBar) {}

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast comes before the conversion to void*: the value interface is a second base, at
        // another address than the object's start.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return QStringLiteral("%1%").arg(Gauge()->Progress());
        return QAccessibleWidget::text(kind);
    }

    QVariant currentValue() const override { return Gauge()->Progress(); }
    void setCurrentValue(const QVariant &) override {}   // shows, takes no input
    QVariant maximumValue() const override { return Gauge()->maximum(); }
    QVariant minimumValue() const override { return Gauge()->minimum(); }
    QVariant minimumStepSize() const override { return 1; }

private:
    const TGauge *Gauge() const { return static_cast<const TGauge *>(widget()); }
};

QAccessibleInterface *GaugeAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String(TGauge::staticMetaObject.className()) && object && object->isWidgetType())
        return new TGaugeAccessible(static_cast<TGauge *>(object));
    return nullptr;
}

} // namespace

TGauge::TGauge(QWidget *parent) : QProgressBar(parent)
{
    static const bool installed = (QAccessible::installFactory(GaugeAccessible), true);
    Q_UNUSED(installed);
    setRange(0, 100);
    // A new QProgressBar stands at -1; from 0 on, TimeToTell measures its first step from the true
    // start.
    setValue(0);
    setTextVisible(true);
}

void TGauge::SetProgress(int percent)
{
    // Stored before setValue, which may repaint at once and would otherwise paint the old
    // percentage.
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
    // The first value under a new pace needs only the step, not the interval.
    FToldAt.reset();
}

bool TGauge::TimeToTell(int percent) const
{
    if (!FPace || percent == maximum())   // the end is told at once, whatever the pace
        return true;
    // With a step of 10 and an interval of 500 ms, after 20 was told, 29 is held back as too near,
    // 31 after 300 ms as too early, and 34 after 600 ms is told. The distance counts downwards
    // too, so a restarted gauge is heard.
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
    // Rounded down to whole pixels: a field 198 wide at 37% gets a bar of 73.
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
    // Replaces the first clip with the rest of the field. Both texts are centred in the same
    // field, so a digit across the bar's edge changes colour there.
    painter.setClipRect(field.adjusted(bar.width(), 0, 0, 0));
    painter.setPen(Qt::black);
    painter.drawText(field, Qt::AlignCenter, text);
}
