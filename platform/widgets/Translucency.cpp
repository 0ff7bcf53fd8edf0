/*
 * Answers from the name of Qt's platform plugin alone, except on X11, where each call makes
 * blocking round trips to the server; whatever cannot be established counts as no.
 */
#include "platform/widgets/Translucency.h"

#include <QGuiApplication>

#ifdef KORVEX_HAVE_XCB
#include "platform/widgets/XcbQueries.h"

namespace {

// A compositing manager owns the selection _NET_WM_CM_S<screen> while it runs.
bool X11CompositorRuns()
{
    xcb_connection_t *connection = QtXcbConnection();
    if (!connection)
        return false;
    const xcb_atom_t selection = ExistingAtom(connection, "_NET_WM_CM_S0");
    if (selection == XCB_ATOM_NONE)
        return false;   // never interned: no compositor has run on this display
    const XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr),
        &std::free);
    // A failed request gives a null reply, which counts as no compositor.
    return owner && owner->owner != XCB_NONE;
}

} // namespace
#endif

bool TranslucentWindowsWork()
{
    if (!qGuiApp)
        return false;
    const QString platform = QGuiApplication::platformName();
    // The prefix also takes in variants such as "wayland-egl".
    if (platform == QLatin1String("windows") || platform.startsWith(QLatin1String("wayland")))
        return true;
#ifdef KORVEX_HAVE_XCB
    if (platform == QLatin1String("xcb"))
        return X11CompositorRuns();
#endif
    // Also reached on xcb when built without KORVEX_HAVE_XCB, since nothing can be queried then.
    return false;
}
