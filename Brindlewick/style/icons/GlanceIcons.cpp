#include "Brindlewick/style/icons/GlanceIcons.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace GlanceIcons {

namespace {

QString resourcePath(const QString& symbol)
{
    return QStringLiteral(":/brindlewick/icons/%1.svg").arg(symbol);
}

// The icon set draws 2-unit strokes on a 24-unit grid; font weights move
// that the way a heavier or lighter symbol would look.
QByteArray strokeWidth(QFont::Weight weight)
{
    if (weight <= QFont::Light)
        return "1.5";
    if (weight <= QFont::Normal)
        return "2";
    if (weight <= QFont::DemiBold)
        return "2.5";
    return "3";
}

QByteArray tinted(const QString& symbol, const QColor& colour, QFont::Weight weight)
{
    QFile file(resourcePath(symbol));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray svg = file.readAll();
    const QByteArray rgb = colour.name(QColor::HexRgb).toLatin1();
    svg.replace("currentColor", rgb);
    svg.replace("stroke-width=\"2\"", "stroke-width=\"" + strokeWidth(weight) + '"');
    if (symbol.endsWith(QLatin1String(".fill")))
        svg.replace("fill=\"none\"", "fill=\"" + rgb + '"');
    return svg;
}

} // namespace

QStringList symbols()
{
    return {QStringLiteral("arrow.up"),    QStringLiteral("checkmark"), QStringLiteral("checkmark.shield"),
            QStringLiteral("doc"),         QStringLiteral("gearshape"), QStringLiteral("link"),
            QStringLiteral("mic"),         QStringLiteral("number"),    QStringLiteral("paperclip"),
            QStringLiteral("pencil.line"), QStringLiteral("plus"),      QStringLiteral("scribble"),
            QStringLiteral("stop.fill"),   QStringLiteral("waveform"),  QStringLiteral("xmark")};
}

bool exists(const QString& symbol)
{
    return QFile::exists(resourcePath(symbol));
}

void paint(QPainter& painter, const QRectF& rect, const QString& symbol, const QColor& colour, QFont::Weight weight)
{
    const QByteArray svg = tinted(symbol, colour, weight);
    if (svg.isEmpty())
        return;
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return;
    const qreal side = std::min(rect.width(), rect.height());
    const QRectF target(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    painter.save();
    painter.setOpacity(painter.opacity() * colour.alphaF());
    renderer.render(&painter, target);
    painter.restore();
}

QPixmap pixmap(const QString& symbol, int size, const QColor& colour, qreal devicePixelRatio, QFont::Weight weight)
{
    QPixmap image(QSize(size, size) * devicePixelRatio);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter, QRectF(0, 0, size, size), symbol, colour, weight);
    return image;
}

} // namespace GlanceIcons
