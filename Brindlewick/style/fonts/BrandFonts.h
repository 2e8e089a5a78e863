#pragma once

#include <QFont>

// The brand fonts of the launch and offline screens. Unlike the glance fonts
// these follow the desktop's text scaling: the size is given in logical
// pixels at the standard 96 dpi and set as a point size, so a desktop that
// raises its font DPI (its text-scaling setting) enlarges them.

// "Newsreader-Medium"; fallback: the system's serif font, medium weight.
QFont brandSerifFont(qreal size);
// "Geist-Medium" when `weight` is exactly Medium, "Geist-Regular" for any
// other weight; fallback: the system font in medium (for Medium) or regular.
QFont brandSansFont(qreal size, QFont::Weight weight = QFont::Normal);
