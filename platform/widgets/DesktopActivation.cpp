#include "platform/widgets/DesktopActivation.h"

#include <QWidget>

#ifdef KORVEX_HAVE_XCB
#include "platform/widgets/XcbQueries.h"
#endif

namespace {

#ifdef KORVEX_HAVE_XCB
// The window the window manager names active in the root window's _NET_ACTIVE_WINDOW; 0 when
// it names none or keeps no such property.
xcb_window_t ActiveWindowOfTheDesktop(xcb_connection_t *connection)
{
    const xcb_atom_t active = ExistingAtom(connection, "_NET_ACTIVE_WINDOW");
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (active == XCB_ATOM_NONE || !screen)
        return 0;
    const XcbReply<xcb_get_property_reply_t> property(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, screen->root, active, XCB_ATOM_WINDOW, 0, 1),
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
    xcb_connection_t *connection = QtXcbConnection();
    if (!connection || !window || !window->internalWinId())
        return false;
    return ActiveWindowOfTheDesktop(connection) == xcb_window_t(window->internalWinId());
#else
    Q_UNUSED(window);
    return false;
#endif
}
