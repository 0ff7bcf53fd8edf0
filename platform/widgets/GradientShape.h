#pragma once
// A rectangle or circle filled with one colour or with a linear gradient from the brush colour
// to the gradient colour, drawn without an outline. Used for header strips, title bars and the
// dots of the count-down ring; outside a circle the parent shows through.

#include <QColor>
#include <QWidget>

enum TjvShapeType { jstRectangle, jstCircle };

// Where the gradient runs to, starting in the brush colour: jgdUp from the bottom edge to the
// top, jgdLeft from the right edge to the left, jgdSWNE from the lower left corner to the upper
// right.
enum TjvGradientDirection { jgdUp, jgdLeft, jgdSWNE };

class TjvShape : public QWidget {
    Q_OBJECT
public:
    explicit TjvShape(QWidget *parent = nullptr);

    TjvShapeType Shape() const { return FShape; }
    void SetShape(TjvShapeType shape);
    QColor BrushColor() const { return FBrushColor; }
    void SetBrushColor(const QColor &color);
    QColor GradientColor() const { return FGradientColor; }
    void SetGradientColor(const QColor &color);
    bool Gradient() const { return FGradient; }
    void SetGradient(bool on);
    TjvGradientDirection FillDirection() const { return FFillDirection; }
    void SetFillDirection(TjvGradientDirection direction);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QBrush Fill() const;

    TjvShapeType FShape = jstRectangle;
    QColor FBrushColor = Qt::white;
    QColor FGradientColor = Qt::black;
    bool FGradient = false;
    TjvGradientDirection FFillDirection = jgdUp;
};
