/*
 * Turns mouse, focus and paint events into two flags, m_hovering and m_keyboardFocus, and draws
 * what they imply. Mouse events and followPointer() meet in setHovering(), while the focus
 * handlers decide from the event's reason whether the ring may show. Painting runs in two passes:
 * the subclass's paintControl() first, then the ring over it. Layout, painting and hit testing
 * start from controlRect(), so sizeHint() has to add the same ringMargin that controlRect() takes
 * off.
 */
#include "Brindlewick/style/buttons/GlanceRingedButton.h"

#include <QCursor>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QPainter>
#include <cmath>

GlanceRingedButton::GlanceRingedButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QRectF GlanceRingedButton::controlRect() const
{
    return QRectF(rect()).adjusted(ringMargin, ringMargin, -ringMargin, -ringMargin);
}

bool GlanceRingedButton::showsFocusRing() const
{
    return m_keyboardFocus && hasFocus();
}

QSize GlanceRingedButton::sizeHint() const
{
    const QSizeF control = controlSize();
    // Rounded up before the margin is added, so the hint leaves room for a fractional control:
    // 18.2 wide gives 19 + 6 = 25.
    return QSize(int(std::ceil(control.width())) + 2 * ringMargin, int(std::ceil(control.height())) + 2 * ringMargin);
}

QSize GlanceRingedButton::minimumSizeHint() const
{
    const QSizeF control = minimumControlSize();
    return QSize(int(std::ceil(control.width())) + 2 * ringMargin, sizeHint().height());
}

void GlanceRingedButton::followPointer()
{
    setHovering(isVisible() && window()->underMouse() && controlRect().contains(mapFromGlobal(QCursor::pos())));
}

bool GlanceRingedButton::isCut() const
{
    // Half a pixel of tolerance absorbs rounding: a natural width of 40.2 is not cut at 40, but is
    // at 39.
    return controlRect().width() + 0.5 < controlSize().width();
}

void GlanceRingedButton::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    if (minimumControlSize().width() < controlSize().width())
        setToolTip(isCut() ? text() : QString());
}

void GlanceRingedButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Keeps the opacity, pen or clip a subclass sets from leaking into the ring.
    painter.save();
    paintControl(painter, controlRect());
    painter.restore();
    if (!showsFocusRing())
        return;
    // Stroked inside the outline grown by the margin: the band from
    // ringMargin - ringWidth to ringMargin outside the control.
    const QPainterPath ring = ringShape().path(controlRect(), ringMargin - ringWidth / 2);
    painter.setOpacity(1);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ringColor(), ringWidth));
    painter.drawPath(ring);
}

bool GlanceRingedButton::hitButton(const QPoint& pos) const
{
    // Tests the pixel's centre rather than its top-left corner, against the shape itself: a click
    // in the corner of a circle's box misses, although hovering, which uses the rectangle, is on
    // there.
    return ringShape().path(controlRect()).contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void GlanceRingedButton::enterEvent(QEnterEvent* event)
{
    setHovering(controlRect().contains(event->position()));
    QAbstractButton::enterEvent(event);
}

void GlanceRingedButton::leaveEvent(QEvent* event)
{
    setHovering(false);
    QAbstractButton::leaveEvent(event);
}

void GlanceRingedButton::mouseMoveEvent(QMouseEvent* event)
{
    setHovering(controlRect().contains(event->position()));
    QAbstractButton::mouseMoveEvent(event);
}

void GlanceRingedButton::focusInEvent(QFocusEvent* event)
{
    switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
        m_keyboardFocus = true;
        break;
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
        break; // focus comes back as it left
    default:
        m_keyboardFocus = false;
        break;
    }
    QAbstractButton::focusInEvent(event);
    update();
}

void GlanceRingedButton::focusOutEvent(QFocusEvent* event)
{
    // The flag outlives a switch of window or a popup, so focusInEvent() can bring the ring back
    // when focus returns.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
    update();
}

void GlanceRingedButton::setHovering(bool hovering)
{
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    update();
}
