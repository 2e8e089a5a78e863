/*
 * Turns a list of levels into a centred row of capsules; the static functions work out the
 * geometry from their arguments alone, and painting runs them afresh on the stored levels, so a
 * resize needs no extra step.
 */
#include "Brindlewick/capture/views/Waveform.h"

#include "Brindlewick/style/buttons/GlanceShape.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

qreal Waveform::barWidth(qreal width, qsizetype count)
{
    const qsizetype n = std::max<qsizetype>(1, count);
    // With 50 levels in a width of 200, (200 - 147) / 50 gives 1.06, so the minimum of 2 applies.
    return std::max(minimumBarWidth, (width - barSpacing * qreal(n - 1)) / qreal(n));
}

qreal Waveform::barHeight(qreal height, float level)
{
    const qreal h = height * qreal(level);
    return std::isnan(h) ? minimumBarHeight : std::max(minimumBarHeight, h);
}

QList<QRectF> Waveform::barFrames(const QList<float>& levels, const QSizeF& size)
{
    QList<QRectF> frames;
    if (levels.isEmpty())
        return frames;
    const qreal width = barWidth(size.width(), levels.size());
    const qreal rowWidth = width * qreal(levels.size()) + barSpacing * qreal(levels.size() - 1);
    // Negative once the minimum width makes the row too wide: those 50 bars take 247 of 200, so x
    // starts at -23.5 and both ends overhang equally.
    qreal x = (size.width() - rowWidth) / 2;
    for (float level : levels) {
        const qreal height = barHeight(size.height(), level);
        frames.append(QRectF(x, (size.height() - height) / 2, width, height));
        x += width + barSpacing;
    }
    return frames;
}

Waveform::Waveform(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The height stays at the size hint's 24; only the width stretches.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Waveform::setLevels(const QList<float>& levels)
{
    if (levels == m_levels)
        return;
    m_levels = levels;
    update();
}

void Waveform::setColors(const QColor& color, const QColor& base)
{
    m_color = color;
    m_base = base;
    update();
}

void Waveform::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // One frame per level in the same order, so index i fits both lists.
    const QList<QRectF> frames = barFrames(m_levels, QSizeF(size()));
    for (qsizetype i = 0; i < frames.size(); ++i) {
        painter.setBrush(isAboveThreshold(m_levels[i]) ? m_color : m_base);
        painter.drawPath(GlanceShape::capsule().path(frames[i]));
    }
}
