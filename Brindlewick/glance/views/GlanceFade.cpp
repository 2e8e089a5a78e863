/*
 * Fades a widget by giving it a new opacity effect on each call and animating that.
 */
#include "Brindlewick/glance/views/GlanceFade.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QWidget>

QPropertyAnimation* fadeWidget(QWidget* widget, double from, double to, int milliseconds)
{
    // Older fades stop first, because setGraphicsEffect() below deletes the effect they animate.
    for (QPropertyAnimation* older :
         widget->findChildren<QPropertyAnimation*>(QStringLiteral("fade"), Qt::FindDirectChildrenOnly))
        older->stop();
    auto* effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(from);
    widget->setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", widget);
    fade->setObjectName(QStringLiteral("fade"));
    fade->setDuration(milliseconds);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    fade->setStartValue(from);
    fade->setEndValue(to);
    QObject::connect(fade, &QAbstractAnimation::finished, widget, [widget, to] {
        // A fade to less than 1 keeps its effect, so a widget faded out stays transparent after
        // the animation ends.
        if (to >= 1)
            widget->setGraphicsEffect(nullptr);
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    return fade;
}
