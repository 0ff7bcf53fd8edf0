#include "loading/Eclipse.h"

#include "platform/Translucency.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

TEclipse::TEclipse(QObject *owner) : TEclipse(owner, TranslucentWindowsWork()) {}

TEclipse::TEclipse(QObject *owner, bool translucent)
    : QObject(owner), FLayer(std::make_unique<QWidget>()), FTranslucent(translucent)
{
    // Not focusable and shown without activation: the overlay above it takes the focus.
    FLayer->setObjectName(QStringLiteral("EclipseLayer"));
    FLayer->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    FLayer->setAttribute(Qt::WA_ShowWithoutActivating);
    FLayer->setAutoFillBackground(true);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        FLayer->setGeometry(screen->virtualGeometry());
    SetBGColor(Qt::black);
    SetAlphaBlend(DefaultAlphaBlend);
}

TEclipse::~TEclipse() = default;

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
    FLayer->setWindowOpacity(opacity / 255.0);
}

bool TEclipse::Visible() const
{
    return FLayer->isVisible();
}

void TEclipse::SetVisible(bool visible)
{
    if (visible && FTranslucent)
        FLayer->show();
    else
        FLayer->hide();
}
