/*
 * Shows a modal ring of dots and closes itself when its timer stops. Run starts the timer and then
 * blocks in exec; each tick moves the ring on a step, and the stop handler ends exec through done.
 * The dots are children of the dialog, and both the round robin and the window mask work on them,
 * so they must exist before FormCreate runs.
 */
#include "loading/CountDown.h"

#include "loading/RoundRobin.h"
#include "platform/widgets/AccessibleRoles.h"
#include "platform/widgets/FocusReturn.h"
#include "platform/widgets/GradientShape.h"
#include "platform/widgets/Translucency.h"

#include <QApplication>
#include <QCloseEvent>
#include <QRegion>
#include <QScreen>

TCountDownDlg *CountDownDlg = nullptr;

TCountDownDlg::TCountDownDlg(QWidget *owner) : TCountDownDlg(owner, TranslucentWindowsWork()) {}

TCountDownDlg::TCountDownDlg(QWidget *owner, bool translucent)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("CountDownDlg"));
    ShowAsBox(this);
    setAccessibleName(tr("Please wait"));
    setFixedSize(213, 188);
    Shape1 = NewDot("Shape1", 90, 16);
    Shape2 = NewDot("Shape2", 132, 35);
    Shape3 = NewDot("Shape3", 151, 76);
    Shape4 = NewDot("Shape4", 135, 116);
    Shape5 = NewDot("Shape5", 90, 135);
    Shape6 = NewDot("Shape6", 46, 116);
    Shape7 = NewDot("Shape7", 30, 76);
    Shape8 = NewDot("Shape8", 49, 35);

    ProcessTimer = new TProcessTimer(this);
    ProcessTimer->setObjectName(QStringLiteral("ProcessTimer"));
    ProcessTimer->ExecutingMode = temByTicks;
    ProcessTimer->SetInterval(100);
    ProcessTimer->SetMaxTickCount(10);
    ProcessTimer->OnTimer = [this](TProcessTimer *sender) { ProcessTimerTimer(sender); };
    ProcessTimer->OnStop = [this](TProcessTimer *sender) { ProcessTimerStop(sender); };

    FormCreate(translucent);
}

TCountDownDlg::~TCountDownDlg()
{
    // Another instance may be the global one, so the pointer is cleared only when it refers to
    // this dialog.
    if (CountDownDlg == this)
        CountDownDlg = nullptr;
}

void TCountDownDlg::FormCreate(bool translucent)
{
    FRoundRobin = std::make_unique<TRoundRobin>();
    for (TjvShape *dot : {Shape1, Shape2, Shape3, Shape4, Shape5, Shape6, Shape7, Shape8})
        FRoundRobin->Add(dot);

    if (translucent) {
        setAttribute(Qt::WA_TranslucentBackground);
        return;
    }
    // No see-through windows here: keep only the dots' pixels of the form.
    QRegion dots;
    // The dots are direct children, so their geometry is already in the coordinates setMask
    // expects.
    for (const TjvShape *dot : {Shape1, Shape2, Shape3, Shape4, Shape5, Shape6, Shape7, Shape8})
        dots += QRegion(dot->geometry(), QRegion::Ellipse);
    setMask(dots);
}

TjvShape *TCountDownDlg::NewDot(const char *name, int left, int top)
{
    auto *dot = new TjvShape(this);
    dot->setObjectName(QLatin1String(name));
    dot->setGeometry(left, top, 35, 35);
    dot->SetShape(jstCircle);
    dot->SetGradient(true);
    dot->SetBrushColor(Qt::cyan);
    dot->SetGradientColor(Qt::blue);
    dot->SetFillDirection(jgdSWNE);
    HideFromAssistiveTechnology(dot);   // the box's name says what the ring means
    return dot;
}

void TCountDownDlg::Run()
{
    FRoundRobin->ShowAll();
    // This has to come before exec, which does not return until the dialog is done or hidden.
    ProcessTimer->SetActive(true);
    CentreOnScreen();
    exec();
}

void TCountDownDlg::Finish()
{
    ProcessTimer->SetActive(false);
    hide();
    ReturnFocus(parentWidget());
}

// QDialog turns Escape into a call of reject, whose own version would hide the dialog and end
// exec.
void TCountDownDlg::reject() {}

void TCountDownDlg::closeEvent(QCloseEvent *event)
{
    event->ignore();
    // Only a close from the window system is spontaneous; one made by the program's own close() is
    // ignored without being passed on.
    if (event->spontaneous() && parentWidget())
        parentWidget()->window()->close();
}

void TCountDownDlg::CentreOnScreen()
{
    // On a free area of 1920 by 1080 at the origin, the centre (959, 539) less the form's own
    // (106, 93) puts the top left corner at (853, 446).
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void TCountDownDlg::ProcessTimerTimer(TProcessTimer *)
{
    FRoundRobin->Step();
    // Pending events are handled before the tick returns, so other handlers can run inside this
    // call.
    QApplication::processEvents();
}

void TCountDownDlg::ProcessTimerStop(TProcessTimer *)
{
    done(QDialog::Accepted);
}
