/*
 * Talks to the X server over Qt's own xcb connection to prepare a window before it is shown and to
 * read back what became of it. Writers queue property changes and flush them; readers send one
 * request, block for its reply and fall back to an empty or negative answer when that reply is
 * missing or has the wrong form. Property and state names pass through one process-wide table of
 * atoms. The public functions that use the connection test isX11() first, since there is none to
 * use on other platforms.
 */
#include "Brindlewick/capture/panel/CapturePanelX11.h"

#include <QGuiApplication>
#include <QHash>
#include <QWidget>
#include <QtGui/private/qtx11extras_p.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

// xcb hands out replies allocated with malloc, so they must go to free() and not to delete. A
// unique_ptr holding null never calls its deleter, so a failed request needs no special case.
struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// Atoms are interned once per name: a round trip to the server each.
xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    // Keyed by name alone and not locked: callers must stay on one thread and use one connection,
    // as atoms are numbered per server.
    static QHash<QByteArray, xcb_atom_t> known;
    const QByteArray key(name);
    if (const auto found = known.constFind(key); found != known.constEnd())
        return found.value();
    // The 0 asks the server to create an unknown atom, so XCB_ATOM_NONE here means that the
    // request failed. Such a failure is not stored, and the next call asks again.
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(key.size()), name), nullptr));
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    if (value != XCB_ATOM_NONE)
        known.insert(key, value);
    return value;
}

QByteArray atomName(xcb_connection_t* connection, xcb_atom_t atom)
{
    const Reply<xcb_get_atom_name_reply_t> reply(
        xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, atom), nullptr));
    if (!reply)
        return {};
    // The name in the reply has no terminating zero, so its length has to be passed along.
    return QByteArray(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
}

QList<xcb_atom_t> atomList(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property)
{
    // The length is counted in units of 32 bits: at most 1024 atoms are read, and a longer list is
    // cut there.
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_ATOM, 0, 1024), nullptr));
    QList<xcb_atom_t> atoms;
    // An unset property answers with format 0 and no type, and so ends here as an empty list.
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_ATOM)
        return atoms;
    const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    for (int i = 0; i < count; ++i)
        atoms.append(values[i]);
    return atoms;
}

} // namespace

namespace CapturePanelX11 {

bool isX11()
{
    return QX11Info::isPlatformX11() && QX11Info::connection();
}

void noteUserTime(quint32 timestamp)
{
    if (!isX11() || timestamp == 0)
        return;
    // Both only move forward: an older time leaves them as they are.
    QX11Info::setAppTime(timestamp);
    QX11Info::setAppUserTime(timestamp);
}

void markAsFloatingHelper(QWidget* window)
{
    if (!isX11() || !window)
        return;
    xcb_connection_t* connection = QX11Info::connection();
    // winId() creates the native window if there is none yet, which lets the properties be set
    // before the first show.
    const auto id = xcb_window_t(window->winId());
    // Withdrawn, the window carries no state the window manager kept (it
    // drops the property at the unmap), so it is written whole, without a
    // round trip to read it first; Qt adds its own states as it maps.
    QList<xcb_atom_t> atoms;
    for (const char* name : {"_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        const xcb_atom_t wanted = atom(connection, name);
        if (wanted != XCB_ATOM_NONE)
            atoms.append(wanted);
    }
    const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32, uint32_t(atoms.size()),
                        atoms.constData());
    // 0xFFFFFFFF: every desktop.
    const uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom(connection, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL,
                        32, 1, &allDesktops);
    // xcb buffers requests; the flush sends them now instead of with some later request.
    xcb_flush(connection);
}

bool isViewable(QWidget* window)
{
    if (!isX11() || !window)
        return window && window->isVisible();
    xcb_connection_t* connection = QX11Info::connection();
    const Reply<xcb_get_window_attributes_reply_t> reply(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, xcb_window_t(window->winId())), nullptr));
    // Viewable means that the window and all its ancestors are mapped; a window mapped inside an
    // unmapped parent does not count.
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

bool isPointerButtonHeld()
{
    if (!isX11())
        return QGuiApplication::mouseButtons() != Qt::NoButton;
    xcb_connection_t* connection = QX11Info::connection();
    const Reply<xcb_query_pointer_reply_t> reply(
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, QX11Info::appRootWindow()), nullptr));
    // The reply's mask also holds modifier keys such as Shift, so it is narrowed to buttons 1 to
    // 3. Buttons 4 and 5, the wheel, do not count as held.
    constexpr uint16_t buttons = XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3;
    return reply && (reply->mask & buttons) != 0;
}

QList<QByteArray> windowStates(QWidget* window)
{
    QList<QByteArray> names;
    if (!isX11() || !window)
        return names;
    xcb_connection_t* connection = QX11Info::connection();
    for (xcb_atom_t state : atomList(connection, xcb_window_t(window->winId()), atom(connection, "_NET_WM_STATE")))
        names.append(atomName(connection, state));
    return names;
}

qint64 windowDesktop(QWidget* window)
{
    if (!isX11() || !window)
        return -1;
    xcb_connection_t* connection = QX11Info::connection();
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, xcb_window_t(window->winId()),
                                                atom(connection, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 0, 1),
                               nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return -1;
    // Widened from unsigned 32 bits, so "every desktop" reads as 4294967295 and stays distinct
    // from the -1 for unset.
    return *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
}

} // namespace CapturePanelX11
