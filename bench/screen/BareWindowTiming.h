#pragma once

#include <QColor>
#include <QSize>

#include <vector>

class ScreenCastWatch;

// What the desktop itself takes to show an X window, for the benchmarks that
// time one of ours on the GNOME test desktop: a bare window that the X server
// of $DISPLAY (XWayland there) fills with `colour` itself, with no drawing by
// any client, mapped `runs` times. Each time is from the map request to the
// first frame of `cast` that shows the window, in milliseconds. With
// `managed`, the window manager takes it in, as it does our windows;
// otherwise it is override-redirect and left alone. Where the window manager
// puts it is read from a first map, not timed. Empty when it never showed,
// or when the screen shows the colour there before the map.
// Header and source in bench/ only.
std::vector<double> timeBareWindow(ScreenCastWatch& cast, QSize size, QColor colour, bool managed, int runs);

// Both kinds, as lines of figures; false when a window never showed.
bool printBareWindowFigures(ScreenCastWatch& cast, QSize size, QColor colour, int runs);
