#pragma once

#include "support/PlainWindow.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>

#include <vector>

class DesktopApp;
class GnomeDesktop;

// What the benchmarks from Ctrl+Alt+Space to the capture panel on the real
// test desktops share (bench_shortcut_panel_gnome, bench_shortcut_panel_plasma):
// the application started as its user runs it, a plain Wayland window of the
// benchmark's own (PlainWindow, as the desktop tests have it) that holds the
// keyboard when the key goes down, one press timed by the compositor's
// screenshots, and the figures. Desktop input and screenshots go through
// GnomeDesktop (tests/support), which drives either test desktop. Header and
// source in bench/ only.

// Starts `app` and waits (two minutes at most) until its main window stands
// on the screen: a change against `empty` (outside `ignored`) over 600
// pixels wide, the same in two screenshots in a row. An empty string when it
// did; otherwise why not.
QString startAndAwaitMainWindow(GnomeDesktop& desktop, DesktopApp& app, const QImage& empty,
                                const QRegion& ignored = {});

// Shows `window` at `size`; its bounds on the screen once they are at least
// `minimumWidth` wide (within 20 s), otherwise an empty rectangle.
QRect showPlainWindow(GnomeDesktop& desktop, PlainWindow& window, QSize size, int minimumWidth);

// One press for the panel, as `pressForThePanel` timed it.
struct PanelShow {
    // Whether the window took the focus; nothing was pressed otherwise.
    bool focused = false;
    // Whether the panel showed within 20 s.
    bool shown = false;
    // Milliseconds from the press: the start of the last screenshot that did
    // not show the panel (it came after that) and the end of the first that
    // showed it (it was there by then).
    double notYetShownAt = 0;
    double shownBy = 0;
    // The screen before the press, the first screenshot with the panel, and
    // what changed there: the panel's card.
    QImage before;
    QImage shot;
    QRect card;
};

// Clicks `window` at `focusAt` and waits until it is active (10 s); then
// presses Ctrl+Alt+Space through the compositor and polls its screenshots
// until one shows a change against the screen before the press, outside
// `ignored`, of 600 pixels wide or more: the capture panel's card.
PanelShow pressForThePanel(GnomeDesktop& desktop, PlainWindow& window, QPoint focusAt, const QRegion& ignored);

// The two lines of figures: median, p90 and worst of the lower bounds and of
// the upper bounds (neither empty).
void printPanelBounds(const std::vector<double>& lower, const std::vector<double>& upper);
