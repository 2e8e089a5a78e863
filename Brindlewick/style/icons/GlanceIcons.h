#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

// The symbols of the native views, drawn from the bundled open icon set
// (":/brindlewick/icons/<symbol>.svg", ISC licence) and tinted with a role's
// colour. Symbols are asked for by the names the views use:
// "arrow.up", "checkmark", "checkmark.shield", "doc", "gearshape", "link",
// "mic", "number", "paperclip", "pencil.line", "plus", "scribble",
// "stop.fill", "waveform", "xmark". A name ending in ".fill" is drawn filled.
// The weight thins or thickens the strokes as a font weight would.
namespace GlanceIcons {

QStringList symbols();
bool exists(const QString& symbol);

// Draws `symbol` into `rect` (square; the icon is centred and scaled to fit)
// in `colour`, honouring the colour's alpha and the painter's opacity. An
// unknown symbol draws nothing.
void paint(QPainter& painter, const QRectF& rect, const QString& symbol, const QColor& colour,
           QFont::Weight weight = QFont::Normal);

// The symbol as a pixmap of `size` logical pixels at `devicePixelRatio`.
QPixmap pixmap(const QString& symbol, int size, const QColor& colour, qreal devicePixelRatio = 1.0,
               QFont::Weight weight = QFont::Normal);

} // namespace GlanceIcons
