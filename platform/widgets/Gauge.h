#pragma once
// A horizontal bar showing a percentage: a white field with a thin border, filled from the
// left in the fore colour, optionally with the percentage written over it. It is a progress
// bar to assistive technology, which reads the value from it.
//
// A screen reader speaks each value it is told and drops everything, the outcome that follows
// too, once too many come at once; so a gauge may be given a pace at which it tells the values
// it draws. Asked, it answers with the value drawn ("where am I" during a write).

#include <QColor>
#include <QProgressBar>

#include <chrono>
#include <functional>
#include <optional>

class TGauge : public QProgressBar {
    Q_OBJECT
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // A value is told once it lies Step or more from the last told and Interval or more has
    // passed since; 100 is told at once, so that a finished write is never left told short.
    struct TSpokenPace {
        int Step = 10;
        std::chrono::milliseconds Interval{500};
        Clock Now = std::chrono::steady_clock::now;
    };

    explicit TGauge(QWidget *parent = nullptr);

    int Progress() const { return FDrawn; }
    void SetProgress(int percent);   // clamped to 0..100
    // Without a pace every value drawn is told.
    void SetSpokenPace(TSpokenPace pace);

    QColor ForeColor() const { return FForeColor; }
    void SetForeColor(const QColor &color);
    bool ShowText() const { return isTextVisible(); }
    void SetShowText(bool on) { setTextVisible(on); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool TimeToTell(int percent) const;

    QColor FForeColor = Qt::black;
    int FDrawn = 0;
    std::optional<TSpokenPace> FPace;
    std::optional<std::chrono::steady_clock::time_point> FToldAt;
};
