/*
 * Carries a launch's activation token from the request that brought it to the window that is
 * raised for it. take() stores the token and tells the window system about it straight away;
 * bringForward() then uses it up, so take() has to run first. The stored token is shared by both
 * and is replaced by each new request, even by an empty one. On X11 the work is done with client
 * messages and window properties, elsewhere through an environment variable.
 */
#include "Brindlewick/app/StartupActivation.h"
#include "platform/X11Atom.h"

#include <QApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>
#include <QtGui/private/qtx11extras_p.h>

#include <xcb/xcb.h>

#include <cstring>
#include <utility>

namespace {

// A value of a startup-notification message, quoted when it must be.
QByteArray quoted(const QByteArray& value)
{
    if (!value.contains(' ') && !value.contains('"') && !value.contains('\\'))
        return value;
    // Quotes and backslashes inside the value get a backslash in front: a"b becomes "a\"b", and a
    // b becomes "a b".
    QByteArray out("\"");
    for (const char c : value) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

// Sends one startup-notification message to the root window, in the pieces
// of 20 bytes the protocol carries: the first as _NET_STARTUP_INFO_BEGIN,
// the rest as _NET_STARTUP_INFO, the last ending in its terminating zero.
void sendStartupMessage(xcb_connection_t* connection, xcb_window_t root, xcb_window_t sender,
                        const QByteArray& message)
{
    const xcb_atom_t begin = platform::internX11Atom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = platform::internX11Atom(connection, "_NET_STARTUP_INFO");
    if (begin == XCB_ATOM_NONE || more == XCB_ATOM_NONE)
        return;
    const QByteArray text = message + '\0';
    // A message of 45 bytes is 46 with its zero and goes out as pieces of 20, 20 and 6 bytes. The
    // event is zeroed for each piece, so the unused tail of the last one holds zeros.
    for (qsizetype offset = 0; offset < text.size(); offset += 20) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = sender;
        event.type = offset == 0 ? begin : more;
        std::memcpy(event.data.data8, text.constData() + offset, size_t(std::min<qsizetype>(20, text.size() - offset)));
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&event));
    }
    // xcb only buffers the events; without the flush they could wait there until something else is
    // sent.
    xcb_flush(connection);
}

// A window of ours to name as the sender: the first top-level one made.
xcb_window_t ownWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // winId() would create a native window for a widget that has none yet, so only widgets
        // already created are asked.
        if (widget->testAttribute(Qt::WA_WState_Created))
            return xcb_window_t(widget->winId());
    }
    return XCB_WINDOW_NONE;
}

// The token of the last request, until a window is brought forward with it.
QString& pendingToken()
{
    static QString token;
    return token;
}

void setStartupId(xcb_connection_t* connection, xcb_window_t window, const QByteArray& token)
{
    const xcb_atom_t property = platform::internX11Atom(connection, "_NET_STARTUP_ID");
    const xcb_atom_t utf8 = platform::internX11Atom(connection, "UTF8_STRING");
    if (property == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE)
        return;
    // The length is in bytes and leaves out the terminating zero, as the property stores its own
    // size.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, utf8, 8, uint32_t(token.size()),
                        token.constData());
    xcb_flush(connection);
}

} // namespace

namespace StartupActivation {

std::optional<quint32> launchTime(const QString& startupId)
{
    // The time must end the id: "app_TIME12345" gives 12345, "app_TIME12345x" gives none. Ten
    // digits are enough for 32 bits; a larger value such as 9999999999 fails in toUInt. Zero is
    // refused as well, because X11 reads it as "current time" and not as a moment.
    static const QRegularExpression time(QStringLiteral("_TIME(\\d{1,10})$"));
    const QRegularExpressionMatch match = time.match(startupId);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const quint32 value = match.captured(1).toUInt(&ok);
    return ok && value != 0 ? std::optional(value) : std::nullopt;
}

void take(const QString& token)
{
    // Stored before the empty check, so a request without a token also clears one left from an
    // earlier request.
    pendingToken() = token;
    if (token.isEmpty())
        return;
    if (!QX11Info::isPlatformX11() || !QX11Info::connection()) {
        qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
        return;
    }
    if (const std::optional<quint32> time = launchTime(token)) {
        // Both only move forward: an older time leaves them as they are.
        QX11Info::setAppTime(*time);
        QX11Info::setAppUserTime(*time);
    }
    // The message needs a sender window; while no top-level window has been created it is not
    // sent.
    if (const xcb_window_t sender = ownWindow(); sender != XCB_WINDOW_NONE)
        sendStartupMessage(QX11Info::connection(), QX11Info::appRootWindow(), sender,
                           "remove: ID=" + quoted(token.toUtf8()));
}

void takeForUserAction(const QString& token)
{
    take(token);
    if (!token.isEmpty() || !QX11Info::isPlatformX11() || !QX11Info::connection())
        return;
    // Asks the X server and waits for its reply; zero means no time was obtained, and the
    // application's times stay as they were.
    if (const quint32 now = QX11Info::getTimestamp(); now != 0) {
        QX11Info::setAppTime(now);
        QX11Info::setAppUserTime(now);
    }
}

void bringForward(QWidget* window)
{
    if (!window)
        return;
    // Taken out and cleared in one step, so a later call without a new request cannot reuse the
    // token.
    const QString token = std::exchange(pendingToken(), QString());
    window->raise();
    window->activateWindow();
    if (!token.isEmpty() && QX11Info::isPlatformX11() && QX11Info::connection()
        && window->testAttribute(Qt::WA_WState_Created))
        setStartupId(QX11Info::connection(), xcb_window_t(window->winId()), token.toUtf8());
    // The window is the timer's context, so the check is dropped if the window is destroyed first.
    // A window hidden in the meantime raises no alert.
    QTimer::singleShot(AttentionDelayMs, window, [guard = QPointer<QWidget>(window)] {
        if (guard && guard->isVisible() && !guard->isActiveWindow())
            QApplication::alert(guard);
    });
}

} // namespace StartupActivation
