#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace platform {

// The X server's atom for `name`, asked for and waited on at once;
// XCB_ATOM_NONE when the server gives none. Header only, for the places
// that already talk to X through xcb.
inline xcb_atom_t internX11Atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace platform
