#pragma once
// What the window's parts are to assistive technology. Left to themselves, a plain top-level
// widget is a filler and every QFrame a frame, so a screen reader takes the nearest panel for
// the window, finds it never active and drops every focus event inside it. Here the program's
// window is a frame named after its title, active while it has the focus; a panel is a panel
// (a grouping); a frame drawn as a line is a separator; and what only decorates is left out of
// the tree altogether, so it is never read out.

class QString;
class QWidget;

// The program's own window (not a box shown over it).
void ShowAsApplicationWindow(QWidget *window);
// A box the program shows over its window while it works.
void ShowAsBox(QWidget *box);
// A panel of controls inside the window, read with `name` when the focus enters it (an empty
// name: none).
void ShowAsPanel(QWidget *panel, const QString &name);
// A picture, shade or label whose meaning another control carries already.
void HideFromAssistiveTechnology(QWidget *decoration);
bool HiddenFromAssistiveTechnology(const QWidget *widget);
