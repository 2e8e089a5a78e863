/*
 * Turns a colour role into a colour for the palette's theme. Most roles are one row of four values
 * handed to pick(), which selects a column by theme and converts it through BrandColor. The
 * remaining roles split only between light and the three dark looks. The palette reads no state
 * but theme, so calls may come in any order.
 */
#include "Brindlewick/style/palette/GlancePalette.h"

#include "Brindlewick/style/palette/BrandColor.h"

namespace {

// Works on its own copy, so the colour passed in keeps its alpha.
QColor withOpacity(QColor colour, qreal opacity)
{
    colour.setAlphaF(float(opacity));
    return colour;
}

} // namespace

// The arguments differ only by position: swapping two compiles and silently gives two looks each
// other's colour.
QColor GlancePalette::pick(quint32 light, quint32 dark, quint32 charcoal, quint32 night) const
{
    switch (theme) {
    case GlanceTheme::light:
        return BrandColor::fromHex(light);
    case GlanceTheme::dark:
        return BrandColor::fromHex(dark);
    case GlanceTheme::charcoal:
        return BrandColor::fromHex(charcoal);
    case GlanceTheme::night:
        return BrandColor::fromHex(night);
    }
    Q_UNREACHABLE();
}

// clang-format off
QColor GlancePalette::background() const    { return pick(0xF5F1E8, 0x121418, 0x161513, 0x0A0F1E); }
QColor GlancePalette::card() const          { return pick(0xFBF9F4, 0x1B1E24, 0x1E1C1A, 0x0F1629); }
QColor GlancePalette::hoverFill() const     { return pick(0xECE6D9, 0x23272F, 0x272420, 0x171F36); }
QColor GlancePalette::hairline() const      { return pick(0xE2DBCC, 0x2A2E36, 0x2C2926, 0x1A2338); }
QColor GlancePalette::primaryText() const   { return pick(0x15171C, 0xF3EEE5, 0xCFC9BF, 0xB9BFCA); }
QColor GlancePalette::secondaryText() const { return pick(0x5E5A52, 0xB8B3AA, 0x9B968C, 0x8B93A2); }
QColor GlancePalette::outlineStroke() const { return pick(0x857E71, 0x6A6E78, 0x6B665E, 0x4A5470); }
QColor GlancePalette::accent() const        { return pick(0xC2185B, 0xF06A95, 0xF06A95, 0xC97040); }
// Light and dark invert text and surface here, while charcoal and night use a deep blue, so the
// text on it needs its own row below.
QColor GlancePalette::primaryFill() const   { return pick(0x15171C, 0xF3EEE5, 0x22355D, 0x202D4C); }
QColor GlancePalette::onPrimaryFill() const { return pick(0xF5F1E8, 0x15171C, 0xF3EEE5, 0xE3E6EC); }

QColor GlancePalette::ink() const            { return pick(0x15171C, 0x1B1E24, 0x1E1C1A, 0x0F1629); }
QColor GlancePalette::onInk() const          { return pick(0xF5F1E8, 0xF3EEE5, 0xCFC9BF, 0xB9BFCA); }
QColor GlancePalette::onInkSecondary() const { return pick(0xB8B3AA, 0xB8B3AA, 0x9B968C, 0x8B93A2); }
// Ink is dark even in the light look, so the light column takes the dark look's accent, F06A95
// instead of C2185B.
QColor GlancePalette::accentOnInk() const    { return pick(0xF06A95, 0xF06A95, 0xF06A95, 0xC97040); }
// clang-format on

QColor GlancePalette::danger() const
{
    return theme == GlanceTheme::light ? BrandColor::danger() : BrandColor::dangerOnDark();
}

QColor GlancePalette::onAccent() const
{
    return theme == GlanceTheme::light ? QColor(Qt::white) : BrandColor::fromHex(0x15171C);
}

QColor GlancePalette::hairlineOnInk() const
{
    // The light look's secondary text, 5E5A52, would hardly show on its 15171C ink, so that look
    // uses translucent white instead.
    if (theme == GlanceTheme::light)
        return withOpacity(Qt::white, 0.28);
    return withOpacity(secondaryText(), 0.45);
}
