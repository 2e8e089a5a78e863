#pragma once

#include <QRect>
#include <QRegion>
#include <QTimer>
#include <QWindow>

// The card on the screen from the shortcut on, before the window manager
// has taken the panel in: a window the window manager leaves alone
// (override-redirect), so the X server shows it the moment the program
// maps it, with the panel's held picture (`CapturePanelBackground`) as its
// background, where the panel opens and cut to its shape. It goes as soon
// as the panel is up, when the panel is put away, and at the latest after
// `longest`. The program never draws into it, and clicks go through it to
// the window below. Off X11 it does nothing.
class CapturePanelCover {
public:
    static constexpr int longest = 1000; // ms

    CapturePanelCover();
    CapturePanelCover(const CapturePanelCover&) = delete;
    CapturePanelCover& operator=(const CapturePanelCover&) = delete;

    // Makes the window ahead for pictures of `depth`, so that a show only
    // maps it.
    void prepare(quint8 depth);
    // Shows `pixmap` (an X pixmap of `depth`, the window's size) at
    // `geometry` on the screen, cut to `mask` unless it is empty.
    void show(quint32 pixmap, quint8 depth, const QRect& geometry, const QRegion& mask);
    void hide();
    bool isShown() const { return m_window.isVisible(); }
    // The cover's X window (0 until it is prepared), for tests.
    quint32 windowId() const;

private:
    QWindow m_window;
    QTimer m_timeout;
    quint8 m_depth = 0;
};
