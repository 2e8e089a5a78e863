#pragma once

#include <QFont>

// The fonts of the native views (capture panel, glance). Each asks for its
// bundled face and falls back to the system font of the same size when the
// face is not available. Sizes are logical pixels and do not follow the
// desktop's text scaling: these views are laid out to fixed sizes.
//
//     painter.setFont(glanceSansFont(13, QFont::Medium));

// "GeistMono-Regular"; fallback: the system's fixed-width font.
QFont glanceMonoFont(int size);
// "Geist-SemiBold" for DemiBold and heavier, "Geist-Medium" for Medium,
// "Geist-Regular" for every lighter weight; fallback: the system font in the
// weight asked for.
QFont glanceSansFont(int size, QFont::Weight weight = QFont::Normal);
// "Newsreader-Medium"; fallback: the system's serif font, medium weight.
QFont glanceSerifFont(int size);
