#pragma once
#include <QPoint>
#include <QRect>
#include <QSize>

namespace kvr {

// Top-left corner for a window of `size` that must stay inside `bounds` and leave `keep` (a
// window the operator still needs) uncovered: below it, else above, else to its right, else to
// its left, each centred on it along the other direction and `gap` pixels away. When none of
// these fits, the window is centred in `bounds`.
QPoint placeClearOf(const QRect& keep, const QSize& size, const QRect& bounds, int gap = 8);

// Geometry of window `index` (from 0) of a cascade in `bounds`: `step` pixels right of and below
// the one before, with its own size where that fits; the steps begin again at the corner once
// they have gone down a third of the height.
QRect cascadedGeometry(int index, const QSize& size, const QRect& bounds, int step);

}  // namespace kvr
