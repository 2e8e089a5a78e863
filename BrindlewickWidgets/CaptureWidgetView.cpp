/*
 * Draws the capture card and reports where it can be clicked. paint and hitRegions take their
 * places from the same helpers, voiceMarkRect and modeButtonRect, so the drawn circles and the
 * clickable areas stay in step. buttonModes decides which buttons exist and in what order, and
 * both loops pass the list index on as the position. The entry is ignored throughout. The scheme
 * affects only the card background and the button discs, while text and glyph colours are fixed.
 */
#include "BrindlewickWidgets/CaptureWidgetView.h"

#include "BrindlewickWidgets/TextKit.h"
#include "BrindlewickWidgets/WidgetPalette.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace widgets {

namespace {

const TextStyle sayItStyle{WidgetFace::newsreaderMedium, 20.5};
const TextStyle sortItStyle{WidgetFace::newsreaderItalic, 15};
// The gap between the second text line and the top of the buttons.
constexpr double buttonsAbove = 9.5;

// The colours that stay the same in both appearances.
const QColor voiceDisc(0xF06A95);
const QColor voiceGlyph(0x15171C);
const QColor firstLine(0xF3EEE5);
const QColor secondLine(0xB9B2A6);
const QColor modeGlyph(0xF3EEE5);

// A free function has no tr() of a QObject class to use, so the context is given by hand. Without
// a matching translation Qt returns the source text.
QString tr(const char* text)
{
    return QCoreApplication::translate("CaptureWidgetView", text);
}

// A mode button's accessibility label, the same in every language.
QString modeLabel(WidgetLink::CaptureMode mode)
{
    switch (mode) {
    case WidgetLink::CaptureMode::note:
        return QStringLiteral("Note");
    case WidgetLink::CaptureMode::link:
        return QStringLiteral("Link");
    case WidgetLink::CaptureMode::file:
        return QStringLiteral("File");
    // Voice leaves the switch and shares the final return, which also covers a value outside the
    // enum. With no default, a compiler can still warn when a new mode lacks a case.
    case WidgetLink::CaptureMode::voice:
        break;
    }
    return QStringLiteral("Voice");
}

QRectF content(const QRectF& bounds)
{
    const double p = WidgetPalette::smallPadding;
    // adjusted adds to the edge coordinates, so right and bottom need negative values to move
    // inward.
    return bounds.adjusted(p, p, -p, -p);
}

QPen glyphPen(const QColor& color, double width)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A microphone about `size` points high, centred on `centre`.
void drawMic(QPainter& painter, QPointF centre, double size, const QColor& color)
{
    // The glyph is laid out on a 24 by 24 grid whose middle, (12, 12), falls on the centre. For a
    // size of 18.5 one unit is about 0.77, which makes the 2 unit stroke about 1.54 wide.
    const double u = size / 24;
    const auto at = [&](double x, double y) { return centre + QPointF((x - 12) * u, (y - 12) * u); };
    painter.setPen(glyphPen(color, 2 * u));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(at(9, 2), at(15, 15)), 3 * u, 3 * u);
    // The cup runs from the right end down through (12, 17) and up to the left end. The stem below
    // starts at that same lowest point, so the two join.
    QPainterPath cup(at(19, 10));
    cup.cubicTo(at(19, 14), at(16, 17), at(12, 17));
    cup.cubicTo(at(8, 17), at(5, 14), at(5, 10));
    painter.drawPath(cup);
    painter.drawLine(at(12, 17), at(12, 22));
}

void drawModeGlyph(QPainter& painter, WidgetLink::CaptureMode mode, QPointF centre, double size, const QColor& color)
{
    // The same grid as in drawMic. At a size of 12 a unit is 0.5 and the stroke is 1 wide.
    const double u = size / 24;
    const auto at = [&](double x, double y) { return centre + QPointF((x - 12) * u, (y - 12) * u); };
    painter.setPen(glyphPen(color, 2 * u));
    painter.setBrush(Qt::NoBrush);
    switch (mode) {
    case WidgetLink::CaptureMode::note: {
        QPainterPath pencil(at(15, 5));
        pencil.lineTo(at(19, 9));
        pencil.lineTo(at(9, 19));
        pencil.lineTo(at(4, 20));
        pencil.lineTo(at(5, 15));
        pencil.closeSubpath();
        painter.drawPath(pencil);
        painter.drawLine(at(13, 21), at(21, 21));
        break;
    }
    case WidgetLink::CaptureMode::link:
        // The links are drawn flat around the origin, then moved and turned by the transform, so
        // this case works in plain multiples of u instead of at(). They span -10 to 1 and -1 to
        // 10, an overlap of 2 units in the middle. The save and restore keep the rotation from
        // reaching whatever is drawn next.
        painter.save();
        painter.translate(centre);
        painter.rotate(-45);
        painter.drawRoundedRect(QRectF(-10 * u, -3.5 * u, 11 * u, 7 * u), 3.5 * u, 3.5 * u);
        painter.drawRoundedRect(QRectF(-1 * u, -3.5 * u, 11 * u, 7 * u), 3.5 * u, 3.5 * u);
        painter.restore();
        break;
    case WidgetLink::CaptureMode::file: {
        QPainterPath page(at(14, 2));
        page.lineTo(at(6, 2));
        page.lineTo(at(6, 22));
        page.lineTo(at(18, 22));
        page.lineTo(at(18, 6));
        page.closeSubpath();
        painter.drawPath(page);
        painter.drawLine(at(9, 13), at(15, 13));
        painter.drawLine(at(9, 17), at(15, 17));
        break;
    }
    case WidgetLink::CaptureMode::voice:
        drawMic(painter, centre, size, color);
        break;
    }
}

} // namespace

QList<WidgetLink::CaptureMode> CaptureWidgetView::buttonModes()
{
    using Mode = WidgetLink::CaptureMode;
    return {Mode::note, Mode::link, Mode::file};
}

QRectF CaptureWidgetView::voiceMarkRect(const QRectF& bounds)
{
    const QRectF box = content(bounds);
    return {box.left(), box.top(), voiceMarkSize, voiceMarkSize};
}

QRectF CaptureWidgetView::modeButtonRect(const QRectF& bounds, int index)
{
    const QRectF box = content(bounds);
    // Placed from the left by index and from the bottom edge upward. With a size of 28 and a
    // spacing of 5.5, button 1 starts 33.5 and button 2 starts 67 to the right of button 0. The
    // index is not checked against the number of modes.
    return {box.left() + index * (modeButtonSize + modeButtonSpacing), box.bottom() - modeButtonSize, modeButtonSize,
            modeButtonSize};
}

void CaptureWidgetView::paint(QPainter& painter, const QRectF& bounds, const platform::WidgetEntry&,
                              platform::WidgetScheme scheme) const
{
    const WidgetPalette palette(scheme == platform::WidgetScheme::dark);
    const QRectF box = content(bounds);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(bounds, palette.inkBackground());

    const QRectF voice = voiceMarkRect(bounds);
    painter.setPen(Qt::NoPen);
    painter.setBrush(voiceDisc);
    painter.drawEllipse(voice);
    drawMic(painter, voice.center(), 18.5, voiceGlyph);

    // The two lines sit on the buttons, bottom up.
    const QFont sortIt = sortItStyle.font();
    const QFont sayIt = sayItStyle.font();
    // Worked out upward from the bottom edge. If that edge is at 150 and the lines are 20 and 27
    // high, the buttons start at 122, the second line at 92.5 and the first at 65.5. Adding the
    // ascent to a line's top gives its baseline.
    const double buttonsTop = box.bottom() - modeButtonSize;
    const double sortItTop = buttonsTop - buttonsAbove - TextKit::lineHeight(sortIt);
    const double sayItTop = sortItTop - TextKit::lineHeight(sayIt);
    TextKit::drawLine(painter, sayIt, firstLine, tr("Say it."), QPointF(box.left(), sayItTop + TextKit::ascent(sayIt)),
                      box.width());
    TextKit::drawLine(painter, sortIt, secondLine, tr("We'll sort it."),
                      QPointF(box.left(), sortItTop + TextKit::ascent(sortIt)), box.width());

    const QList<WidgetLink::CaptureMode> modes = buttonModes();
    for (int i = 0; i < modes.size(); ++i) {
        const QRectF button = modeButtonRect(bounds, i);
        // Pen and brush are set again for each button, because drawModeGlyph leaves its own pen
        // and an empty brush behind.
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.inkRaised());
        painter.drawEllipse(button);
        drawModeGlyph(painter, modes.at(i), button.center(), 12, modeGlyph);
    }
    painter.restore();
}

QUrl CaptureWidgetView::widgetURL(const platform::WidgetEntry&) const
{
    // hitRegions gives the voice mark an empty intent, so the voice link has to come from here.
    return WidgetLink::capture(WidgetLink::CaptureMode::voice);
}

QList<platform::WidgetHitRegion> CaptureWidgetView::hitRegions(const QRectF& bounds, const platform::WidgetEntry&) const
{
    QList<platform::WidgetHitRegion> regions;
    // The same list and index as in paint, so region i covers the circle drawn for mode i.
    const QList<WidgetLink::CaptureMode> modes = buttonModes();
    for (int i = 0; i < modes.size(); ++i) {
        regions.append({modeButtonRect(bounds, i),
                        platform::WidgetIntent{OpenDeepLinkIntent::name, WidgetLink::capture(modes.at(i))},
                        modeLabel(modes.at(i))});
    }
    // Not a button: a click on the mark opens voice capture as the widget does.
    regions.append({voiceMarkRect(bounds), platform::WidgetIntent{}, tr("Voice capture")});
    return regions;
}

} // namespace widgets
