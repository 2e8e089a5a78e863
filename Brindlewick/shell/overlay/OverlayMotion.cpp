/*
 * Builds the overlay's easing curves and runs its opacity fades. fadeWidget reads the current
 * opacity, gives the widget an opacity effect if it has none, and drives that effect with an
 * animation. The widget carries the state between calls: its effect holds the opacity, and a
 * dynamic property points to the running animation so that a later fade can stop it.
 */
#include "Brindlewick/shell/overlay/OverlayMotion.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

namespace OverlayMotion {

QEasingCurve cubic(qreal x1, qreal y1, qreal x2, qreal y2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

QEasingCurve easeInEaseOut()
{
    return cubic(0.42, 0, 0.58, 1);
}

QEasingCurve easeOut()
{
    return cubic(0, 0, 0.58, 1);
}

QEasingCurve lineCurve()
{
    return cubic(0.2, 0, 0, 1);
}

namespace {

const char* const fadeProperty = "bwOverlayFade";

} // namespace

qreal widgetOpacity(const QWidget* widget)
{
    if (const auto* effect = qobject_cast<const QGraphicsOpacityEffect*>(widget->graphicsEffect()))
        return effect->opacity();
    return 1;
}

void fadeWidget(QWidget* widget, qreal target, std::function<void()> done)
{
    // A fade already under way stops where it is and hands over.
    if (auto* running = widget->property(fadeProperty).value<QVariantAnimation*>()) {
        // Disconnected before the stop, so the replaced fade's done can no longer run.
        running->disconnect();
        running->stop();
        running->deleteLater();
    }
    const qreal start = widgetOpacity(widget);
    // On this path done runs before fadeWidget returns, not later from the event loop.
    if (start == target && !widget->graphicsEffect()) {
        if (done)
            done();
        return; // already there, and no effect to take off
    }
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        // A new opacity effect begins at 0.7; the widget would jump there without this.
        effect->setOpacity(start);
        widget->setGraphicsEffect(effect);
    }

    auto* animation = new QVariantAnimation(widget);
    // A fade to 0 stopped at 0.4 and turned back to 1 goes from 0.4, still over the full 220 ms.
    animation->setStartValue(start);
    animation->setEndValue(target);
    animation->setDuration(int(fade.count()));
    animation->setEasingCurve(easeInEaseOut());
    widget->setProperty(fadeProperty, QVariant::fromValue(animation));
    QObject::connect(animation, &QVariantAnimation::valueChanged, effect,
                     [effect](const QVariant& value) { effect->setOpacity(value.toReal()); });
    QPointer<QWidget> guard(widget);
    QObject::connect(animation, &QVariantAnimation::finished, widget, [guard, animation, target, done] {
        animation->deleteLater();
        if (!guard)
            return;
        // Cleared before done runs: done may start another fade, whose own pointer must stay, and
        // this animation is about to be deleted.
        guard->setProperty(fadeProperty, QVariant());
        if (target >= 1)
            guard->setGraphicsEffect(nullptr); // opaque again: no off-screen pass
        if (done)
            done();
    });
    animation->start();
}

} // namespace OverlayMotion
