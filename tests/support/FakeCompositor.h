#pragma once

#include <QByteArray>

#include <xcb/xcb.h>

#include <cstdlib>

// Another client of the test's X server that takes the compositing
// manager's selection (_NET_WM_CM_S<n>), as a compositor does when it
// starts, and lets it go when destroyed. Header only: the tests that use it
// link xcb themselves.
class FakeCompositor {
public:
    FakeCompositor()
    {
        m_connection = xcb_connect(nullptr, &m_screenNumber);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(m_screenNumber);
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(name.size()), name.constData()), nullptr);
        xcb_set_selection_owner(m_connection, m_window, atom->atom, XCB_CURRENT_TIME);
        std::free(atom);
        xcb_flush(m_connection);
    }
    ~FakeCompositor() { xcb_disconnect(m_connection); }
    FakeCompositor(const FakeCompositor&) = delete;
    FakeCompositor& operator=(const FakeCompositor&) = delete;

private:
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = 0;
    int m_screenNumber = 0;
};
