#include "Brindlewick/style/icons/GlanceIcons.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include <memory>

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

// The drawing of a symbol in one colour and weight, read once: parsing the
// SVG at every paint cost more than drawing it. Null when the symbol is
// unknown or its drawing invalid.
QSvgRenderer* drawing(const QString& symbol, const QColor& colour, QFont::Weight weight)
{
    // Widgets paint on the GUI thread; a pixmap may be drawn on any.
    thread_local QHash<QString, std::shared_ptr<QSvgRenderer>> drawings;
    const QString key = symbol + QLatin1Char(' ') + colour.name(QColor::HexRgb) + QLatin1Char(' ')
        + QString::fromLatin1(strokeWidth(weight));
    if (const auto found = drawings.constFind(key); found != drawings.cend())
        return found->get();
    std::shared_ptr<QSvgRenderer> renderer;
    if (const QByteArray svg = tinted(symbol, colour, weight); !svg.isEmpty()) {
        renderer = std::make_shared<QSvgRenderer>(svg);
        if (!renderer->isValid())
            renderer.reset();
    }
    drawings.insert(key, renderer);
    return renderer.get();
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
    QSvgRenderer* const renderer = drawing(symbol, colour, weight);
    if (!renderer)
        return;
    const qreal side = std::min(rect.width(), rect.height());
    const QRectF target(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    painter.save();
    painter.setOpacity(painter.opacity() * colour.alphaF());
    renderer->render(&painter, target);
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
