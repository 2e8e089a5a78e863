/*
 * Steps through the ascending zoomSteps table, forwards to zoom in and backwards to zoom out,
 * shifting the start by the tolerance.
 */
#include "Brindlewick/shell/menu/PageZoom.h"

#include <algorithm>
#include <cmath>

namespace PageZoom {

double zoomedIn(double zoom)
{
    const double floor = zoom + tolerance;
    for (const double step : zoomSteps) {
        if (step > floor)
            return step;
    }
    return maximum;
}

double zoomedOut(double zoom)
{
    // From 1.0005 the limit is 0.9995, so 1 is skipped and the result is 0.85.
    const double ceiling = zoom - tolerance;
    for (auto step = zoomSteps.rbegin(); step != zoomSteps.rend(); ++step) {
        if (*step < ceiling)
            return *step;
    }
    return minimum;
}

double clamped(double zoom)
{
    return std::clamp(zoom, minimum, maximum);
}

bool canZoomIn(double zoom)
{
    // 2.9995 already counts as 3, so it cannot zoom in.
    return zoom < maximum - tolerance;
}

bool canZoomOut(double zoom)
{
    return zoom > minimum + tolerance;
}

bool isActualSize(double zoom)
{
    return std::abs(zoom - 1) <= tolerance;
}

} // namespace PageZoom
