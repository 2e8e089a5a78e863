#include "Brindlewick/capture/panel/CapturePanelCover.h"

#include "Brindlewick/capture/panel/CapturePanelX11.h"

#include <QtGui/private/qtx11extras_p.h>

#include <xcb/xcb.h>

CapturePanelCover::CapturePanelCover()
{
    // All that Qt gives a tool tip's window anyway: with a flag missing, Qt
    // would make the window anew at its first show, without its background.
    m_window.setFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint
                      | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput);
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(longest);
    QObject::connect(&m_timeout, &QTimer::timeout, &m_window, [this] { hide(); });
}

void CapturePanelCover::prepare(quint8 depth)
{
    if (!CapturePanelX11::isX11() || (m_window.handle() && depth == m_depth))
        return;
    // A 32-bit picture needs a window with an alpha channel to show it.
    m_window.destroy();
    QSurfaceFormat format = m_window.format();
    format.setAlphaBufferSize(depth == 32 ? 8 : 0);
    m_window.setFormat(format);
    m_depth = depth;
    m_window.create();
}

void CapturePanelCover::show(quint32 pixmap, quint8 depth, const QRect& geometry, const QRegion& mask)
{
    if (!CapturePanelX11::isX11() || !pixmap)
        return;
    prepare(depth);
    m_window.setGeometry(geometry);
    m_window.setMask(mask);
    xcb_connection_t* connection = QX11Info::connection();
    const uint32_t background = pixmap;
    xcb_change_window_attributes(connection, xcb_window_t(m_window.winId()), XCB_CW_BACK_PIXMAP, &background);
    m_window.raise();
    m_window.show();
    xcb_flush(connection);
    m_timeout.start();
}

void CapturePanelCover::hide()
{
    m_timeout.stop();
    if (!m_window.isVisible())
        return;
    m_window.hide();
    if (CapturePanelX11::isX11())
        xcb_flush(QX11Info::connection());
}

quint32 CapturePanelCover::windowId() const
{
    return m_window.handle() ? quint32(m_window.winId()) : 0;
}
