/*
 * Picks a face or its system fallback at a whole pixel size, then passes either one through
 * SystemFonts::scaled(), which replaces that pixel size with a point size from the exact value.
 */
#include "Brindlewick/style/fonts/BrandFonts.h"

#include "Brindlewick/style/fonts/SystemFonts.h"
#include "Brindlewick/style/fonts/Typefaces.h"

#include <cmath>

namespace {

// The availability check needs a whole pixel size; the face does not depend on it.
int checkSize(qreal size)
{
    // A size of 17.6 is checked at 18 and still set as 13.2 points; 0.3 rounds to 0 and is raised
    // to 1, since Qt rejects pixel sizes of 0 or less.
    return std::max(1, int(std::lround(size)));
}

} // namespace

QFont brandSerifFont(qreal size)
{
    if (std::optional<QFont> font = Typefaces::font(QStringLiteral("Newsreader-Medium"), checkSize(size)))
        return SystemFonts::scaled(*font, size);
    return SystemFonts::scaled(SystemFonts::serif(checkSize(size), QFont::Medium), size);
}

QFont brandSansFont(qreal size, QFont::Weight weight)
{
    const bool medium = weight == QFont::Medium;
    const QString face = medium ? QStringLiteral("Geist-Medium") : QStringLiteral("Geist-Regular");
    if (std::optional<QFont> font = Typefaces::font(face, checkSize(size)))
        return SystemFonts::scaled(*font, size);
    return SystemFonts::scaled(SystemFonts::general(checkSize(size), medium ? QFont::Medium : QFont::Normal), size);
}
