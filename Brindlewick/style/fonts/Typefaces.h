#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <optional>

// The five bundled faces, asked for by PostScript name ("Geist-Regular",
// "Geist-Medium", "Geist-SemiBold", "GeistMono-Regular",
// "Newsreader-Medium"). Qt matches fonts by family, weight and style, so each
// name maps to those three (from the face's own name table); a face counts
// as available only when QFontInfo confirms that Qt would draw with exactly
// that face. The files, with their OFL licences, are resources of this
// library (":/brindlewick/fonts/<PostScript name>.ttf").
//
// Sizes are logical pixels: a size of 13 is 13 device-independent pixels,
// whatever the screen's DPI.
namespace Typefaces {

struct Face {
    QString postScriptName;
    QString family;
    QFont::Weight weight;
    QFont::Style style;
};

// The five faces.
const QList<Face>& all();
std::optional<Face> byPostScriptName(const QString& postScriptName);

// Registers the bundled faces with Qt's font database; the launch calls it
// once before the first view. Returns whether all five loaded. Repeated
// calls do nothing more.
bool registerBundled();
// Removes them again (tests use it to show the fallbacks).
void unregisterBundled();

// The face at `pixelSize` logical pixels when it is available now; looked
// up afresh on every call.
std::optional<QFont> font(const QString& postScriptName, int pixelSize);

// Whether Qt draws `font` with `face` (family, weight and style all match).
bool drawsWith(const QFont& font, const Face& face);

} // namespace Typefaces
