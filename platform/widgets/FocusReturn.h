#pragma once
// The focus taken back after a box or dialog over the window has closed. The desktop does not
// always hand the window its activation back (seen on X11 after file dialogs, also in a bare Qt
// program): then no window of the program is active, a screen reader hears nothing, not even
// the keys, and only minimising and restoring the window brings it back. So the window makes
// itself active again and gives the focus to the control that had it, and checks a few times
// over the next half second that assistive technology sees the window active and a control
// focused, since the desktop may answer late or not at all; then it tells that focus to
// assistive technology once more, since a screen reader may have dropped it (see Check).

class QWidget;

// `control`: where the focus goes back to, when it is still on view and enabled; otherwise
// the window's own focus stays where the window put it. Leaves the focus alone while another
// window of the program (a second box) or another program is active.
void ReturnFocus(QWidget *window, QWidget *control = nullptr);
