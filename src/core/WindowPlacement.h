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

}  // namespace kvr
