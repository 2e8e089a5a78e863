#pragma once

#include <QColor>
#include <QRect>

#include <vector>

class ScreenCastWatch;

// What the desktop itself takes to show an X window, for the benchmarks that
// time one of ours on the GNOME test desktop: a BareX11Window at `geometry`
// (where a card of ours stood) in `colour`, mapped `runs` times. Each time is
// from the map request to the first frame of `cast` that shows the window,
// in milliseconds. Where the window manager puts it is read from a first
// map, not timed. Empty when it never showed, or when the screen shows the
// colour there before the map. Header and source in bench/ only.
std::vector<double> timeBareWindow(ScreenCastWatch& cast, QRect geometry, QColor colour, bool managed, int runs);

// Both kinds (taken in, override-redirect), as lines of figures; false when
// a window never showed.
bool printBareWindowFigures(ScreenCastWatch& cast, QRect geometry, QColor colour, int runs);
