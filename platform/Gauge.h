#pragma once
// A horizontal bar showing a percentage: a white field with a thin border, filled from the
// left in the fore colour, optionally with the percentage written over it. It is a progress
// bar to assistive technology, which reads the value from it.

#include <QColor>
#include <QProgressBar>

class TGauge : public QProgressBar {
    Q_OBJECT
public:
    explicit TGauge(QWidget *parent = nullptr);

    int Progress() const { return value(); }
    void SetProgress(int percent);   // clamped to 0..100

    QColor ForeColor() const { return FForeColor; }
    void SetForeColor(const QColor &color);
    bool ShowText() const { return isTextVisible(); }
    void SetShowText(bool on) { setTextVisible(on); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor FForeColor = Qt::black;
};
