#pragma once

#include <QString>
#include <array>

// The page zoom of the main web view: eleven steps between 0.5 and 3, where
// 1 is actual size. A zoom within 0.001 of a step counts as that step, so
// that "Zoom In" from 0.9995 goes to 1.15, not to 1.
namespace PageZoom {

inline constexpr std::array<double, 11> zoomSteps{0.5, 0.75, 0.85, 1, 1.15, 1.25, 1.5, 1.75, 2, 2.5, 3};
inline constexpr double minimum = 0.5;
inline constexpr double maximum = 3;
inline constexpr double tolerance = 0.001;

// The user-defaults key of the last zoom chosen; absent when it is 1.
inline const QString defaultsKey = QStringLiteral("BWPageZoom");

// The first step above `zoom` (beyond the tolerance), or 3.
double zoomedIn(double zoom);
// The last step below `zoom` (beyond the tolerance), or 0.5.
double zoomedOut(double zoom);
// `zoom` held to 0.5 … 3.
double clamped(double zoom);

bool canZoomIn(double zoom);
bool canZoomOut(double zoom);
bool isActualSize(double zoom);

} // namespace PageZoom
