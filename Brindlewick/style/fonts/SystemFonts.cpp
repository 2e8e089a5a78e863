#include "Brindlewick/style/fonts/SystemFonts.h"

#include <QFontDatabase>

namespace SystemFonts {

QFont general(int pixelSize, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setWeight(weight);
    font.setPixelSize(pixelSize);
    return font;
}

QFont fixed(int pixelSize)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setWeight(QFont::Normal);
    font.setPixelSize(pixelSize);
    return font;
}

QFont serif(int pixelSize, QFont::Weight weight)
{
    // fontconfig's generic "serif" is the desktop's chosen serif face.
    QFont font(QStringLiteral("serif"));
    font.setStyleHint(QFont::Serif);
    font.setWeight(weight);
    font.setPixelSize(pixelSize);
    return font;
}

QFont scaled(QFont font, qreal size)
{
    // 96 logical pixels to the inch, 72 points: a point size that is `size`
    // pixels at the standard DPI and grows with the desktop's font DPI.
    font.setPointSizeF(size * 72.0 / 96.0);
    return font;
}

} // namespace SystemFonts
