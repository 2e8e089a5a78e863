#pragma once

#include <QColor>
#include <QPainter>
#include <QRasterWindow>

// The colour of PlainWindow, which a test finds it by on the screen.
inline const QColor plainColour(0x6A, 0x2C, 0x91);

// A plain window of a desktop test's own, all of it `plainColour`: a native
// window of the desktop (a Wayland one under QT_QPA_PLATFORM=wayland) that,
// focused, holds the keyboard.
class PlainWindow : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), plainColour); }
};
