#include "platform/widgets/FocusReturn.h"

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

// The focus within the window is the user's from now on (a Tab meanwhile is kept): only a
// window that is not active, or has no control focused, is given them back.
void Check(const QPointer<QWidget> &window, int checksLeft)
{
    if (!window || !window->isVisible() || !OursToTake(window))
        return;
    if (!SeenFocused(window)) {
        if (!window->isActiveWindow())
            window->activateWindow();
        else if (QWidget *focused = window->focusWidget())
            focused->setFocus(Qt::OtherFocusReason);
    }
    if (checksLeft > 0)
        QTimer::singleShot(CheckIntervalMs, window, [window, checksLeft] { Check(window, checksLeft - 1); });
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
    Check(window, Checks);
}
