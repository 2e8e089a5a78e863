#pragma once

#include <QColor>
#include <QRect>
#include <QSize>
#include <QString>

struct xcb_connection_t;

// A bare window on the X server of $DISPLAY (XWayland on the test desktops)
// that the X server fills with one colour itself: no program draws it. The
// benchmarks time it to compare what the desktop alone takes to show a
// window with what it takes to show one of ours. With `managed`, the window
// manager takes it in, as it does our windows, and may put it elsewhere
// than `geometry` asks; otherwise it is override-redirect and stands there.
// Header and source in bench/ only.
class BareX11Window {
public:
    BareX11Window(QRect geometry, QColor colour, bool managed);
    ~BareX11Window();
    BareX11Window(const BareX11Window&) = delete;
    BareX11Window& operator=(const BareX11Window&) = delete;

    // Maps it once, gives the window manager 1.5 s to place it, and unmaps
    // it: where it stood on the screen, or an empty rectangle with
    // `errorString`.
    QRect place();
    // The map and unmap requests, sent at once.
    void map();
    void unmap();

    QString errorString() const { return m_error; }

private:
    xcb_connection_t* m_connection = nullptr;
    quint32 m_window = 0;
    QSize m_size;
    QString m_error;
};
