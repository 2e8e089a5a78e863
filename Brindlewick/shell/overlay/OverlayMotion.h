#pragma once

#include <QEasingCurve>
#include <chrono>
#include <functional>

class QWidget;

// The timings and curves of the overlay's motion.
namespace OverlayMotion {

// The overlay fades in and out, and the mark and the notice cross-fade, in
// this time with the ease-in-ease-out curve.
inline constexpr std::chrono::milliseconds fade{220};
// The mark's line draws itself in this time, then its dot fades in.
inline constexpr std::chrono::milliseconds line{480};
inline constexpr std::chrono::milliseconds dot{150};

// A cubic timing curve from (0, 0) to (1, 1) through the two control points.
QEasingCurve cubic(qreal x1, qreal y1, qreal x2, qreal y2);
QEasingCurve easeInEaseOut(); // (0.42, 0) (0.58, 1)
QEasingCurve easeOut(); // (0, 0) (0.58, 1)
QEasingCurve lineCurve(); // (0.2, 0) (0, 1)

// Animates the opacity of `widget` (and its children) to `target` over the
// fade time; `done` runs when it gets there, unless another fade of the same
// widget took over first. At opacity 1 the widget paints without an effect.
void fadeWidget(QWidget* widget, qreal target, std::function<void()> done = {});
// The opacity of a fade under way or ended; 1 when none ran.
qreal widgetOpacity(const QWidget* widget);

} // namespace OverlayMotion
