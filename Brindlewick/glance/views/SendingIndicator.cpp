/*
 * Paints a small ring whose arc is worked out from the clock at each paint. The timer only asks
 * for repaints, so a late frame does not put the arc behind. With a deadline, progress gives the
 * arc's length; without one, spinAngle gives its start. paintEvent turns either into Qt's angles.
 */
#include "Brindlewick/glance/views/SendingIndicator.h"

#include "platform/DesktopSettings.h"

#include <QDateTime>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

SendingIndicator::SendingIndicator(std::optional<platform::Instant> deadline, double total,
                                   const GlancePalette& palette, QWidget* parent)
    : QWidget(parent)
    , m_deadline(deadline)
    , m_total(total)
    , m_palette(palette)
    , m_reduceMotion(platform::DesktopSettings::shared().reducesMotion())
{
    setFixedSize(side, side);
    setAccessibleName(QString()); // decoration only
    m_frames.setInterval(frameInterval);
    connect(&m_frames, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

double SendingIndicator::progress(platform::Instant deadline, platform::Instant now, double total)
{
    // Without a positive total there is nothing to divide by: the ring is full until the deadline
    // and then empty.
    if (total <= 0)
        return deadline.secondsSince1970() > now.secondsSince1970() ? 1 : 0;
    const double remaining = deadline.secondsSince1970() - now.secondsSince1970();
    // With a total of 10, 4 seconds left give 0.4, 15 give 1, and a passed deadline gives 0.
    return std::clamp(remaining / total, 0.0, 1.0);
}

double SendingIndicator::spinAngle(platform::Instant now, bool reduceMotion)
{
    if (reduceMotion)
        return -90;
    const double seconds = now.secondsSince1970();
    // The part of the current second sets the turn: .0 is the top (-90), .25 is three o'clock (0)
    // and .5 is the bottom (90).
    const double fraction = seconds - std::floor(seconds);
    return fraction * 360 - 90;
}

void SendingIndicator::setReduceMotion(bool reduce)
{
    m_reduceMotion = reduce;
    update();
}

void SendingIndicator::setFixedNow(std::optional<platform::Instant> now)
{
    m_fixedNow = now;
    update();
}

platform::Instant SendingIndicator::now() const
{
    if (m_fixedNow)
        return *m_fixedNow;
    return platform::Instant::fromSecondsSince1970(double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
}

void SendingIndicator::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_frames.start();
}

void SendingIndicator::hideEvent(QHideEvent* event)
{
    m_frames.stop();
    QWidget::hideEvent(event);
}

void SendingIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is 2 px wide and centred on the circle, so an inset of 1 px keeps the stroke inside
    // the widget.
    const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(QPen(m_palette.hairline(), 2));
    painter.drawEllipse(circle);

    double span = 0;
    double start = 0; // degrees, clockwise from three o'clock
    QColor colour;
    if (m_deadline) {
        span = progress(*m_deadline, now(), m_total);
        start = -90;
        colour = m_palette.accent();
    } else {
        span = 0.3;
        start = spinAngle(now(), m_reduceMotion);
        colour = m_palette.secondaryText();
    }
    // At the deadline only the pale ring stays.
    if (span <= 0)
        return;
    // Both angles change sign for Qt. A start of -90 becomes 1440, the top, and a span of 0.25
    // becomes -1440, a quarter turn clockwise.
    QPen pen(colour, 2);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // Qt counts angles counter-clockwise in 1/16 degrees.
    painter.drawArc(circle, int(std::lround(-start * 16)), int(std::lround(-span * 360 * 16)));
}
