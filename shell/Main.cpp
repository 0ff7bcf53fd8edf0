/*
 * Builds the main window: a header with two arrows and a caption, and below it the area handed to
 * the presenter. Clicks on the arrows go to the presenter; SetFormCaption and PanelArrived bring
 * the caption, the neighbours' names and the new panel back to the header. PanelArrived also
 * remembers which control gets the focus, for showEvent to give again. Closing asks the loading
 * view first and may be put off until its operation has ended.
 */
#include "shell/Main.h"

#include "loading/Loading.h"
#include "platform/widgets/AccessibleRoles.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/GradientShape.h"
#include "platform/widgets/UserDialogs.h"
#include "resources/Icons.h"
#include "shell/ArrowButton.h"
#include "shell/MainViewPresenter.h"
#include "platform/widgets/Placed.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

TdlgMain *dlgMain = nullptr;

namespace {

QLabel *Picture(QWidget *parent, const char *name, const QRect &geometry, const QString &icon)
{
    auto *picture = Placed(new QLabel(parent), name, geometry);
    picture->setPixmap(IconPixmap(icon, geometry.size(), qGuiApp->devicePixelRatio()));
    HideFromAssistiveTechnology(picture);   // the arrow buttons over it say where they lead
    return picture;
}

TArrowButton *ArrowButton(QWidget *parent, const char *name, const QRect &geometry, const QString &does)
{
    return Placed(new TArrowButton(does, parent), name, geometry);
}

// The first control of `panel` the Tab key would reach, if any.
QWidget *FirstControl(QWidget *panel)
{
    // The focus chain is a ring through the whole window, so the walk ends when it is back at the
    // panel, and controls outside the panel are passed over. Visibility is asked relative to the
    // panel, which works before the window is shown.
    for (QWidget *widget = panel->nextInFocusChain(); widget && widget != panel; widget = widget->nextInFocusChain()) {
        if (panel->isAncestorOf(widget) && widget->isVisibleTo(panel) && widget->isEnabled()
            && (widget->focusPolicy() & Qt::TabFocus))
            return widget;
    }
    return nullptr;
}

} // namespace

TdlgMain::TdlgMain(const TEdition &edition, QWidget *parent) : QWidget(parent, Qt::Window)
{
    // Set before anything is built, so that code run during construction already finds the window.
    dlgMain = this;
    setObjectName(QStringLiteral("dlgMain"));
    setWindowTitle(QStringLiteral("Korvex"));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                   | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(MonospaceFont(12));
    setFixedSize(ClientWidth, ClientHeight);
    ShowAsApplicationWindow(this);
    // The order matters: the presenter made in FormCreate is given pnlBG and this window, whose
    // callbacks use the header's controls, so these must exist by then.
    CreateControls();
    BindEvents();
    FormCreate(edition);
    CentreOnScreen();
}

TdlgMain::~TdlgMain()
{
    // The presenter goes first, while the controls it was given and dlgMain are still there.
    FPresenter.reset();
    if (dlgMain == this)
        dlgMain = nullptr;
}

void TdlgMain::CreateControls()
{
    Panel1 = Placed(new QFrame(this), "Panel1", QRect(0, 0, ClientWidth, 41));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    jvShape1 = Placed(new TjvShape(Panel1), "jvShape1", QRect(1, 1, 598, 39));
    jvShape1->SetBrushColor(QColor(118, 185, 0));
    jvShape1->SetGradientColor(QColor(98, 171, 0));
    jvShape1->SetGradient(true);
    jvShape1->SetFillDirection(jgdUp);
    HideFromAssistiveTechnology(jvShape1);

    Image4 = Picture(Panel1, "Image4", QRect(25, 5, 30, 30), QStringLiteral("arrow-left"));
    Image5 = Picture(Panel1, "Image5", QRect(63, 5, 30, 30), QStringLiteral("arrow-right"));
    // The names run against the direction: btnMoveToRight lies over the left arrow and leads to
    // the previous panel, btnMoveToLeft over the right arrow to the next. Made after the pictures,
    // the buttons stack above them and get the clicks; each sits one pixel inside its 30-pixel
    // picture.
    btnMoveToRight = ArrowButton(Panel1, "btnMoveToRight", QRect(26, 6, 28, 28),
                                 QStringLiteral("Previous panel"));
    btnMoveToLeft = ArrowButton(Panel1, "btnMoveToLeft", QRect(64, 6, 28, 28),
                                QStringLiteral("Next panel"));

    lbFormCaption = Placed(new QLabel(QStringLiteral("lbFormCaption"), Panel1), "lbFormCaption",
                           QRect(192, 10, 185, 23));
    lbFormCaption->setAlignment(Qt::AlignCenter);
    lbFormCaption->setFont(SansFont(16, true));
    QPalette white = lbFormCaption->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    lbFormCaption->setPalette(white);

    pnlBG = Placed(new QFrame(this), "pnlBG", QRect(0, 41, ClientWidth, ClientHeight - 41));
}

void TdlgMain::BindEvents()
{
    connect(btnMoveToLeft, &QToolButton::clicked, this, &TdlgMain::btnMoveToLeftClick);
    connect(btnMoveToRight, &QToolButton::clicked, this, &TdlgMain::btnMoveToRightClick);
}

void TdlgMain::FormCreate(const TEdition &edition)
{
    FPresenter = std::make_unique<TMainViewPresenter>(pnlBG, this, edition);
}

// With the native window made, the frame is known where the platform can tell it before the
// window is mapped; otherwise the client area is centred.
void TdlgMain::CentreOnScreen()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    create();
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void TdlgMain::btnMoveToLeftClick() { FPresenter->MoveToLeft(); }

void TdlgMain::btnMoveToRightClick() { FPresenter->MoveToRight(); }

void TdlgMain::SetFormCaption(const QString &value) { lbFormCaption->setText(value); }

void TdlgMain::PanelArrived(QWidget *panel, const QString &previousCaption, const QString &nextCaption)
{
    PointArrow(btnMoveToRight, Image4, QStringLiteral("arrow-left"), previousCaption);
    PointArrow(btnMoveToLeft, Image5, QStringLiteral("arrow-right"), nextCaption);
    QWidget *control = FirstControl(panel);
    // A panel without a usable control leaves the focus to an arrow: the one back, unless there is
    // no previous panel, in which case PointArrow has just disabled it.
    FFirstControl = control ? control : (previousCaption.isEmpty() ? btnMoveToLeft : btnMoveToRight);
    FFirstControl->setFocus(Qt::TabFocusReason);
}

// Focus given before the window was first shown does not hold: give it again.
void TdlgMain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous event comes from the window system, as when a minimised window is restored;
    // the focus then stays where the user left it.
    if (FFirstControl && !event->spontaneous())
        FFirstControl->setFocus(Qt::TabFocusReason);
}

void TdlgMain::PointArrow(TArrowButton *button, QLabel *picture, const QString &icon, const QString &leadsTo)
{
    const bool enabled = !leadsTo.isEmpty();
    button->setEnabled(enabled);
    button->LeadTo(leadsTo);
    // Drawn afresh from the icon rather than from the picture shown, which may be the greyed one,
    // so that the colours return when the arrow is enabled again.
    const QPixmap drawing = IconPixmap(icon, picture->size(), qGuiApp->devicePixelRatio());
    picture->setPixmap(enabled ? drawing : QIcon(drawing).pixmap(picture->size(), QIcon::Disabled));
}

void TdlgMain::MoveAside(int steps)
{
    // The frame's extra height stands for the title bar, with 24 pixels as the least where the
    // frame is not known yet. Two steps at 24 move the window 48 pixels right and down; zero steps
    // leave it in place.
    const int titleBar = qMax(24, frameGeometry().height() - height());
    move(pos() + QPoint(steps * titleBar, steps * titleBar));
}

void TdlgMain::closeEvent(QCloseEvent *event)
{
    // Whatever fails from here on goes to the status line: a box would hold the close up.
    StopAskingTheUser();
    TdlgLoading *loading = FPresenter ? FPresenter->LoadingView() : nullptr;
    // Closed from the event loop, once the operation has fully unwound.
    const auto closeLater = [this] { QTimer::singleShot(0, this, &QWidget::close); };
    // When the view takes the callback this close is refused, and closeLater later starts a new
    // one that passes through here again.
    if (loading && loading->CloseWhenIdle(closeLater)) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}
