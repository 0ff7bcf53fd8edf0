/*
 * Dims the screen in one of two ways, chosen at construction. With translucency, a single
 * top-level layer is shown at reduced opacity; without it, a shade is laid as a child over each of
 * the program's visible windows. The hidden layer still holds the background colour in its
 * palette, and the shades take theirs from it. SetVisible clears both ways before it shows either.
 */
#include "loading/Eclipse.h"

#include "platform/widgets/AccessibleRoles.h"
#include "platform/widgets/Translucency.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>

namespace {

// Darkens the window it covers by painting the layer's colour, at the layer's opacity, over
// the window's own contents.
class TShade : public QWidget {
public:
    TShade(QWidget *window, const QColor &colour) : QWidget(window), FColour(colour)
    {
        setObjectName(QStringLiteral("EclipseShade"));
        // Clicks go through the shade to the window beneath, so dimming alone blocks no input.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        HideFromAssistiveTechnology(this);
        setGeometry(window->rect());
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), FColour); }

private:
    QColor FColour;
};

// The program's own windows on screen, not the boxes shown over them.
QList<QWidget *> ShownApplicationWindows()
{
    QList<QWidget *> shown;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // The type must be exactly Qt::Window, which leaves out dialogs, tool tips and popups. The
        // layer has this type too, but it is hidden whenever shades are made.
        if (widget->isVisible() && widget->windowType() == Qt::Window)
            shown << widget;
    }
    return shown;
}

} // namespace

TEclipse::TEclipse(QObject *owner) : TEclipse(owner, TranslucentWindowsWork()) {}

TEclipse::TEclipse(QObject *owner, bool translucent)
    : QObject(owner), FLayer(std::make_unique<QWidget>()), FTranslucent(translucent)
{
    // Not focusable and shown without activation: the overlay above it takes the focus.
    FLayer->setObjectName(QStringLiteral("EclipseLayer"));
    FLayer->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    FLayer->setAttribute(Qt::WA_ShowWithoutActivating);
    FLayer->setAutoFillBackground(true);
    // The virtual geometry spans all the screens of the desktop, not just the primary one.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        FLayer->setGeometry(screen->virtualGeometry());
    SetBGColor(Qt::black);
    SetAlphaBlend(DefaultAlphaBlend);
}

// The shades are children of other windows, so freeing this object would not take them along.
TEclipse::~TEclipse() { RemoveTheShades(); }

QColor TEclipse::BGColor() const
{
    return FLayer->palette().color(QPalette::Window);
}

void TEclipse::SetBGColor(const QColor &color)
{
    QPalette palette = FLayer->palette();
    palette.setColor(QPalette::Window, color);
    FLayer->setPalette(palette);
}

void TEclipse::SetAlphaBlend(quint8 opacity)
{
    FAlphaBlend = opacity;
    // Qt takes opacity from 0.0 to 1.0: the default 150 becomes about 0.59.
    FLayer->setWindowOpacity(opacity / 255.0);
}

bool TEclipse::Visible() const
{
    return FLayer->isVisible() || !FShades.empty();
}

void TEclipse::SetVisible(bool visible)
{
    // Starting from nothing keeps a second call with true from stacking shades, and covers the
    // windows visible at that moment.
    RemoveTheShades();
    FLayer->hide();
    if (!visible)
        return;
    if (FTranslucent)
        FLayer->show();
    else
        ShadeTheWindows();
}

QList<QWidget *> TEclipse::Shades() const
{
    QList<QWidget *> shades;
    for (const QPointer<QWidget> &shade : FShades) {
        if (shade)
            shades << shade.data();
    }
    return shades;
}

void TEclipse::ShadeTheWindows()
{
    QColor colour = BGColor();
    // Window opacity works on top-level windows only, so a shade carries the opacity in its
    // colour. Both are copied here: a later change reaches shades only when SetVisible makes new
    // ones.
    colour.setAlpha(FAlphaBlend);
    for (QWidget *window : ShownApplicationWindows()) {
        auto *shade = new TShade(window, colour);
        shade->show();
        shade->raise();
        shade->repaint();   // the device action that follows keeps the event loop busy
        FShades.emplace_back(shade);
    }
}

void TEclipse::RemoveTheShades()
{
    // A shade that went with its window reads as null here, and deleting null does nothing.
    for (const QPointer<QWidget> &shade : FShades)
        delete shade.data();
    FShades.clear();
}
