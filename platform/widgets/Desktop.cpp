// Windows and macOS always have their desktop. Elsewhere Qt takes Wayland when
// WAYLAND_DISPLAY names a compositor, and otherwise the X server that DISPLAY names (the one
// platform plugin this build ships besides the headless ones), which is asked directly.

#include "platform/widgets/Desktop.h"

#include <QtGlobal>

#ifdef KORVEX_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace {

#ifdef KORVEX_HAVE_XCB
bool XServerAnswers(const QByteArray &display)
{
    xcb_connection_t *connection = xcb_connect(display.constData(), nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}
#endif

} // namespace

QString MissingDesktop()
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return {};
#else
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return {};
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty())
        return QStringLiteral("DISPLAY and WAYLAND_DISPLAY are not set");
#ifdef KORVEX_HAVE_XCB
    if (!XServerAnswers(display))
        return QStringLiteral("the display %1 (DISPLAY) cannot be reached").arg(QString::fromLocal8Bit(display));
#endif
    return {};
#endif
}
