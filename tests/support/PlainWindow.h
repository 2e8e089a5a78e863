#pragma once

#include "support/EventWait.h"

#include <QColor>
#include <QElapsedTimer>
#include <QPainter>
#include <QRasterWindow>

// The colour of PlainWindow, which a test finds it by on the screen.
inline const QColor plainColour(0x6A, 0x2C, 0x91);

// A plain window of a desktop test's own, all of it `plainColour`: a native
// window of the desktop (a Wayland one under QT_QPA_PLATFORM=wayland) that,
// focused, holds the keyboard.
class PlainWindow : public QRasterWindow {
public:
    // Waits until the window is active, then runs the event loop a little
    // longer. Qt's Wayland platform answers the activation by asking the
    // compositor, with an activation token a round trip away, to activate
    // the window once more. A test that blocks right after (a screenshot, a
    // launch, a sleep) holds that request back until its event loop runs
    // again, and the compositor then gives the focus back to this window,
    // away from whatever came forward meanwhile: a program whose window the
    // user is in answers at once.
    bool awaitActive(int timeoutMs = 10000)
    {
        if (!waitUntil([&] { return isActive(); }, timeoutMs))
            return false;
        QElapsedTimer settling;
        settling.start();
        waitUntil([&] { return settling.elapsed() >= 100; }, 1000);
        return true;
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), plainColour); }
};
