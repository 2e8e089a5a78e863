#pragma once

#include <QColor>

// The application's fixed brand colours (sRGB, opaque). Each is created once,
// on first read, and kept for the life of the process; a first read from any
// thread is safe. lightBackground() is the very object paper() returns.
namespace BrandColor {

const QColor& ink(); // 15171C
const QColor& paper(); // F5F1E8
const QColor& accent(); // C2185B
const QColor& accentOnDark(); // F06A95
const QColor& secondaryInk(); // 5E5A52
const QColor& inkOnDark(); // F3EEE5
const QColor& secondaryInkOnDark(); // B8B3AA
const QColor& danger(); // B42318
const QColor& dangerOnDark(); // F28B82
const QColor& lightBackground(); // paper()
const QColor& darkBackground(); // 121418
const QColor& charcoalBackground(); // 161513
const QColor& nightBackground(); // 0A0F1E

// An opaque colour from a 24-bit value written 0xRRGGBB.
QColor fromHex(quint32 rgb);

} // namespace BrandColor
