/*
 * Tries a bundled face through Typefaces::font() and, when that gives nothing, returns a system
 * font of the same pixel size, so callers get a usable font either way.
 */
#include "Brindlewick/style/fonts/GlanceFonts.h"

#include "Brindlewick/style/fonts/SystemFonts.h"
#include "Brindlewick/style/fonts/Typefaces.h"

QFont glanceMonoFont(int size)
{
    if (std::optional<QFont> font = Typefaces::font(QStringLiteral("GeistMono-Regular"), size))
        return *font;
    return SystemFonts::fixed(size);
}

QFont glanceSansFont(int size, QFont::Weight weight)
{
    // Tested from heavy to light: Bold lands on the SemiBold face and Light on Regular. The
    // fallback below receives the original weight, so there Bold stays Bold.
    const QString face = weight >= QFont::DemiBold ? QStringLiteral("Geist-SemiBold")
        : weight == QFont::Medium                  ? QStringLiteral("Geist-Medium")
                                                   : QStringLiteral("Geist-Regular");
    if (std::optional<QFont> font = Typefaces::font(face, size))
        return *font;
    return SystemFonts::general(size, weight);
}

QFont glanceSerifFont(int size)
{
    if (std::optional<QFont> font = Typefaces::font(QStringLiteral("Newsreader-Medium"), size))
        return *font;
    return SystemFonts::serif(size, QFont::Medium);
}
