/*
 * Picks each brand colour role from BrandColor by isDark; nothing is stored but the flag.
 */
#include "Brindlewick/style/palette/BrandPalette.h"

#include "Brindlewick/style/palette/BrandColor.h"

QColor BrandPalette::ink() const
{
    return isDark ? BrandColor::inkOnDark() : BrandColor::ink();
}

QColor BrandPalette::secondaryInk() const
{
    return isDark ? BrandColor::secondaryInkOnDark() : BrandColor::secondaryInk();
}

QColor BrandPalette::accent() const
{
    return isDark ? BrandColor::accentOnDark() : BrandColor::accent();
}

QColor BrandPalette::onInk() const
{
    // ink() is pale in the dark look, so marks on it take the dark ink.
    return isDark ? BrandColor::ink() : BrandColor::paper();
}
