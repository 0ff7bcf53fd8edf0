#pragma once
// The dimming layer: a borderless black window over the whole desktop, made translucent, that
// darkens everything while a device action runs. It is made for one action and freed at its
// end; freeing it is what takes the dimming away.
//
// Where translucent windows do not work, showing it would black out the screen, so it stays
// hidden there; keeping the user's input away from the main window meanwhile is the business
// of the modal overlays shown above it, not of this layer.

#include <QColor>
#include <QObject>
#include <memory>

class QWidget;

class TEclipse : public QObject {
    Q_OBJECT
public:
    explicit TEclipse(QObject *owner = nullptr);   // asks the desktop whether translucency works
    TEclipse(QObject *owner, bool translucent);
    ~TEclipse() override;

    QColor BGColor() const;
    void SetBGColor(const QColor &color);
    quint8 AlphaBlend() const { return FAlphaBlend; }   // opacity, 0 (invisible) to 255 (opaque)
    void SetAlphaBlend(quint8 opacity);
    bool Visible() const;
    void SetVisible(bool visible);   // shows it only where translucency works

    static constexpr quint8 DefaultAlphaBlend = 150;

private:
    std::unique_ptr<QWidget> FLayer;
    bool FTranslucent;
    quint8 FAlphaBlend = DefaultAlphaBlend;
};
