#pragma once

#include "BrindlewickWidgets/WidgetPalette.h"

#include <QColor>
#include <QPointF>

class QPainter;
class QRectF;

namespace widgets {

// How the host asks a widget to be drawn; it always asks for full colour,
// the other modes draw a done task as an outlined circle.
enum class WidgetRenderingMode { fullColor, accented, vibrant };

// A bold check mark of the given point size, centred on `centre`.
void drawCheckmark(QPainter& painter, QPointF centre, double pointSize, const QColor& color);

// The round check mark of a task: open, or done with a check.
struct CheckCircle {
    bool done = false;
    WidgetPalette palette{false};
    WidgetRenderingMode renderingMode = WidgetRenderingMode::fullColor;

    void paint(QPainter& painter, const QRectF& rect) const;
};

} // namespace widgets
