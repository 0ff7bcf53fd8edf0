#pragma once
// Whether a window can be shown at all. Without a desktop Qt ends the program with an abort
// and a core dump as soon as the application object is made; asked first, the program can say
// in words what is missing and end as any refusing program does.

#include <QString>

// Why no desktop can show a window here ("DISPLAY and WAYLAND_DISPLAY are not set", "the
// display :1 (DISPLAY) cannot be reached"); empty when one can, or when the user chose Qt's
// platform with QT_QPA_PLATFORM. Safe before any Qt application object exists, and never aborts.
QString MissingDesktop();
