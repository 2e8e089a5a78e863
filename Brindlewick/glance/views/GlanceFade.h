#pragma once

class QPropertyAnimation;
class QWidget;

// Fades a widget's opacity from `from` to `to` over `milliseconds`, easing
// out, through an opacity effect that is dropped again once the widget is
// fully opaque. The animation belongs to the widget and deletes itself when
// it stops; a newer fade of the same widget stops the older one.
QPropertyAnimation* fadeWidget(QWidget* widget, double from, double to, int milliseconds);
