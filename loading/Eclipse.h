#pragma once
// The dimming layer: a borderless black window over the whole desktop, made translucent, that
// darkens everything while a device action runs. It is made for one action and freed at its
// end; freeing it is what takes the dimming away.
//
// Where translucent windows do not work (an X desktop without a compositor), that window would
// black out the screen; there the program's own windows are dimmed instead, each by a shade
// painted over its contents, and the overlays shown above them stay bright. Keeping the user's
// input away from the main window meanwhile is the business of those overlays, not of this
// layer.

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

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
    void SetVisible(bool visible);
    // The shades over the program's windows where translucency does not work; none otherwise.
    QList<QWidget *> Shades() const;

    static constexpr quint8 DefaultAlphaBlend = 150;

private:
    void ShadeTheWindows();
    void RemoveTheShades();

    std::unique_ptr<QWidget> FLayer;
    std::vector<QPointer<QWidget>> FShades;   // owned by their windows, which may go first
    bool FTranslucent;
    quint8 FAlphaBlend = DefaultAlphaBlend;
};
