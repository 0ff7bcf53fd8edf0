#pragma once
// Whether the desktop holds a window of the program for the active one. Asked where Qt and the
// desktop disagree: after a file dialog the X11 window manager may take the program's window
// for the active one already, so that asking it to activate that window changes nothing, while
// Qt never heard of the activation and so tells assistive technology of no focus at all.

class QWidget;

// True only where the desktop can be asked (X11) and names `window` as its active window.
bool DesktopHasActivated(const QWidget *window);
