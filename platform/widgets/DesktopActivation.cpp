#include "platform/widgets/DesktopActivation.h"

#include <QWidget>

#ifdef KORVEX_HAVE_XCB
#include <QGuiApplication>
#include <xcb/xcb.h>

#include <cstring>
#include <memory>
#endif

namespace {

#ifdef KORVEX_HAVE_XCB
// The window the window manager names active in the root window's _NET_ACTIVE_WINDOW; 0 when
// it names none or keeps no such property.
xcb_window_t ActiveWindowOfTheDesktop(xcb_connection_t *connection)
{
    const char name[] = "_NET_ACTIVE_WINDOW";
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, std::strlen(name), name), nullptr), &std::free);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!atom || atom->atom == XCB_ATOM_NONE || !screen)
        return 0;
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> property(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, screen->root, atom->atom, XCB_ATOM_WINDOW, 0, 1),
                               nullptr),
        &std::free);
    if (!property || xcb_get_property_value_length(property.get()) < int(sizeof(xcb_window_t)))
        return 0;
    return *static_cast<const xcb_window_t *>(xcb_get_property_value(property.get()));
}
#endif

} // namespace

bool DesktopHasActivated(const QWidget *window)
{
#ifdef KORVEX_HAVE_XCB
    // The offscreen platform offers the interface too, without a connection.
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection || !window || !window->internalWinId())
        return false;
    return ActiveWindowOfTheDesktop(connection) == xcb_window_t(window->internalWinId());
#else
    Q_UNUSED(window);
    return false;
#endif
}
