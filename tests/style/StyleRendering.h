#pragma once

#include <QColor>
#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>

// Offscreen rendering helpers of the style tests.
namespace StyleRendering {

// `front` laid over `back` at `opacity` (times front's own alpha).
inline QColor over(const QColor& back, const QColor& front, qreal opacity)
{
    const qreal a = front.alphaF() * opacity;
    const auto mix = [a](qreal b, qreal f) { return f * a + b * (1 - a); };
    return QColor::fromRgbF(float(mix(back.redF(), front.redF())), float(mix(back.greenF(), front.greenF())),
                            float(mix(back.blueF(), front.blueF())));
}

// Whether two colours differ by at most `tolerance` per channel.
inline bool near(const QColor& a, const QColor& b, int tolerance = 2)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

inline QString describe(const QColor& colour)
{
    return colour.name(QColor::HexArgb).toUpper();
}

// The widget as it paints now, at device pixel ratio 1.
inline QImage render(QWidget& widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Keeps a PNG for a person to look at, in the build tree.
inline void keep(const QImage& image, const QString& name)
{
    const QString folder = QStringLiteral(BW_STYLE_PNG_DIR);
    QDir().mkpath(folder);
    image.save(folder + u'/' + name + QStringLiteral(".png"));
}

} // namespace StyleRendering
