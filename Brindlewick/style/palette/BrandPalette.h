#pragma once

#include <QColor>

// The two-look palette of the launch and offline screens and of the brand
// mark: the brand colours for a light or a dark surface.
struct BrandPalette {
    bool isDark = false;

    QColor ink() const; // 15171C light, F3EEE5 dark
    QColor secondaryInk() const; // 5E5A52 light, B8B3AA dark
    QColor accent() const; // C2185B light, F06A95 dark
    QColor onInk() const; // F5F1E8 light, 15171C dark

    bool operator==(const BrandPalette&) const = default;
};
