#include "platform/widgets/FocusReturn.h"

#include "platform/widgets/DesktopActivation.h"

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

// Over the next half second: the desktop's answer comes late, or goes to nobody.
constexpr int Checks = 5;
constexpr int CheckIntervalMs = 100;

// As a screen reader finds them: the window active, its focus on a control.
bool SeenFocused(QWidget *window)
{
    const QAccessibleInterface *seenWindow = QAccessible::queryAccessibleInterface(window);
    QWidget *focused = window->focusWidget();
    const QAccessibleInterface *seenControl = focused ? QAccessible::queryAccessibleInterface(focused) : nullptr;
    return seenWindow && seenWindow->state().active && seenControl && seenControl->state().focused;
}

// Another of the program's windows on view and active (a box opened meanwhile) keeps its
// focus; the box just closed may still count as active until the desktop answers. A window of
// another program can only be one the desktop gave the activation to, as no window of this one is.
bool OursToTake(const QWidget *window)
{
    const QWidget *active = QApplication::activeWindow();
    return !active || active == window || !active->isVisible();
}

// Asked to activate a window it holds for the active one already, the desktop does nothing, and
// Qt, which missed the activation, would never learn of it: then Qt is told what the desktop holds.
void Activate(QWidget *window)
{
    if (!DesktopHasActivated(window)) {
        window->activateWindow();
        return;
    }
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QApplication::setActiveWindow(window);
    QT_WARNING_POP
}

// The focus within the window is the user's from now on (a Tab meanwhile is kept): only a
// window that is not active, or has no control focused, is given them back. Once the window
// has been seen focused at two checks in a row, its focus is told to assistive technology once
// more: Qt tells it as the window is activated, before the activation itself reaches the screen
// reader, which then drops it as not for the active window and says only the window's name
// (Orca, in most closes of a file dialog). Told again, it is heard; a screen reader that heard it
// already takes it for the focus it has.
void Check(const QPointer<QWidget> &window, int checksLeft, int seenBefore)
{
    if (!window || !window->isVisible() || !OursToTake(window))
        return;
    int seen = 0;
    if (!SeenFocused(window)) {
        if (!window->isActiveWindow())
            Activate(window);
        else if (QWidget *focused = window->focusWidget())
            focused->setFocus(Qt::OtherFocusReason);
    } else if (seenBefore > 0) {
        QAccessibleEvent told(window->focusWidget(), QAccessible::Focus);
        QAccessible::updateAccessibility(&told);
        return;
    } else {
        seen = 1;
    }
    if (checksLeft > 0)
        QTimer::singleShot(CheckIntervalMs, window, [window, checksLeft, seen] { Check(window, checksLeft - 1, seen); });
}

} // namespace

void ReturnFocus(QWidget *window, QWidget *control)
{
    if (!window)
        return;
    window = window->window();
    // Given to the window's own focus even while it is not active: it holds once it is.
    if (control && control->window() == window && control->isVisible() && control->isEnabled())
        control->setFocus(Qt::OtherFocusReason);
    Check(window, Checks, 0);
}
