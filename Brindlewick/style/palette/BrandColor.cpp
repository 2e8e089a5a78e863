/*
 * Defines the brand colours as functions that return references to lazily built constants.
 * Building on first call rather than at program start lets initialisers in other source files read
 * a colour without depending on the order in which files are initialised.
 */
#include "Brindlewick/style/palette/BrandColor.h"

namespace BrandColor {

QColor fromHex(quint32 rgb)
{
    // Shifts out one byte per channel: 0xC2185B gives red 194, green 24, blue 91. Bits above the
    // lowest 24 are masked off, so a leading alpha byte has no effect.
    return QColor::fromRgb(int((rgb >> 16) & 0xff), int((rgb >> 8) & 0xff), int(rgb & 0xff));
}

// Function-local statics: created on first use, thread-safe by the language.
#define BW_BRAND_COLOUR(name, hex)                                                                                     \
    const QColor& name()                                                                                               \
    {                                                                                                                  \
        static const QColor colour = fromHex(hex);                                                                     \
        return colour;                                                                                                 \
    }

// Every line expands to one accessor with its own static; the name has to match a declaration in
// the header for other files to call it.
BW_BRAND_COLOUR(ink, 0x15171C)
BW_BRAND_COLOUR(paper, 0xF5F1E8)
BW_BRAND_COLOUR(accent, 0xC2185B)
BW_BRAND_COLOUR(accentOnDark, 0xF06A95)
BW_BRAND_COLOUR(secondaryInk, 0x5E5A52)
BW_BRAND_COLOUR(inkOnDark, 0xF3EEE5)
BW_BRAND_COLOUR(secondaryInkOnDark, 0xB8B3AA)
BW_BRAND_COLOUR(danger, 0xB42318)
BW_BRAND_COLOUR(dangerOnDark, 0xF28B82)
BW_BRAND_COLOUR(darkBackground, 0x121418)
BW_BRAND_COLOUR(charcoalBackground, 0x161513)
BW_BRAND_COLOUR(nightBackground, 0x0A0F1E)

#undef BW_BRAND_COLOUR

const QColor& lightBackground()
{
    return paper();
}

} // namespace BrandColor
