#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

namespace host {

// Where widgets go on a screen: a grid laid from the top-left corner of the
// screen's available area, one cell per small widget, a large widget over
// the cells it covers.
namespace ScreenGrid {

// Between the screen's edges and the first cells, and between cells.
constexpr int spacing = 24;
// From one cell to the next: a small widget and the spacing.
constexpr int pitch = 170 + spacing;

// The first cell, row by row from the top left, where a widget of `size`
// lies inside `available` and overlaps none of `taken`; nothing when no
// cell is free.
std::optional<QPoint> firstFreePlace(QSize size, const QRect& available, const QList<QRect>& taken);

// Where a widget of `size` goes when no cell is free: a step down and to the
// right of the last of `taken` (the widget placed last), whole inside
// `available`, and on no spot where another widget's corner already is; past
// the bottom or right edge the cascade starts again near the top-left corner.
QPoint cascadedPlace(QSize size, const QRect& available, const QList<QRect>& taken);

// Where `frame` goes when it must lie inside `available`: moved as little as
// it takes, its top-left corner inside when it is larger.
QPoint keptInside(const QRect& frame, const QRect& available);

} // namespace ScreenGrid

} // namespace host
