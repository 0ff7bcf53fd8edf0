#pragma once
// What the widgets ask the X server through Qt's own connection (X11 builds only): replies freed
// as xcb wants, the connection itself, and an atom by name.

#ifdef KORVEX_HAVE_XCB
#include <QGuiApplication>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

template <typename Reply>
using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

// Qt's connection to the X server; null without one (another platform, the offscreen one, or no
// application yet).
inline xcb_connection_t *QtXcbConnection()
{
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The atom called `name` where the server has it already; XCB_ATOM_NONE where it never did.
inline xcb_atom_t ExistingAtom(xcb_connection_t *connection, const char *name)
{
    const XcbReply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, true, std::strlen(name), name), nullptr),
        &std::free);
    return atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
}
#endif
