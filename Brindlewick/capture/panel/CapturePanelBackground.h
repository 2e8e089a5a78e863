#pragma once

#include <QtGlobal>

class QImage;
class QWidget;

// A picture the X server itself shows in a window the moment the window
// is mapped, before the program has drawn anything: the window's
// background pixmap. The capture panel holds the card as its next show
// will draw it, so the card is on the screen as soon as the window
// manager maps the panel, without waiting for the program's paint.
//
// The picture is uploaded ahead (`hold`) and kept on the server. While the
// window is up it is let go (`release`): then parts the window gains or
// gets back show what they showed before, as for any window of the
// program, and never a stale copy of the card. Off X11 it does nothing.
class CapturePanelBackground {
public:
    explicit CapturePanelBackground(QWidget* window);
    ~CapturePanelBackground();
    CapturePanelBackground(const CapturePanelBackground&) = delete;
    CapturePanelBackground& operator=(const CapturePanelBackground&) = delete;

    // Uploads `image`, the window's whole size in device pixels, and makes
    // it the window's background. False (and nothing held) off X11 or
    // where the server's pixel layout is not the image's.
    bool hold(const QImage& image);
    // The window's background is nothing again; the picture stays on the
    // server for `restore`.
    void release();
    // The last held picture is the background again.
    void restore();
    bool isHeld() const { return m_pixmap != 0; }
    // The held picture (an X pixmap) and its depth; 0 when none is held.
    quint32 pixmap() const { return m_pixmap; }
    quint8 depth() const { return m_depth; }

private:
    void setBackground(quint32 pixmap);
    void freePixmap();

    QWidget* m_window;
    quint32 m_pixmap = 0;
    quint32 m_windowId = 0;
    quint8 m_depth = 0;
};
