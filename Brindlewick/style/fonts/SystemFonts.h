#pragma once

#include <QFont>

// The desktop's own fonts at a size in logical pixels: what the style kit
// falls back to when a bundled face is missing.
namespace SystemFonts {

QFont general(int pixelSize, QFont::Weight weight);
QFont fixed(int pixelSize);
QFont serif(int pixelSize, QFont::Weight weight);

// The same fonts sized in points, so that they follow the desktop's text
// scaling (see BrandFonts.h).
QFont scaled(QFont font, qreal size);

} // namespace SystemFonts
