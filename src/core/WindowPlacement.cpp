/*
 * Works out where a window goes on screen: either beside a rectangle it must leave uncovered, or
 * as one step of a cascade. In both cases the window stays inside the given bounds.
 */
#include "core/WindowPlacement.h"

namespace kvr {

QPoint placeClearOf(const QRect& keep, const QSize& size, const QRect& bounds, int gap)
{
    const int centredX = keep.center().x() - size.width() / 2;
    const int centredY = keep.center().y() - size.height() / 2;
    // QRect::bottom() and right() are the last pixel inside, so the +1 keeps exactly `gap` free
    // pixels. With keep top 100 and height 50, bottom() is 149 and the window starts at y 158.
    const QPoint candidates[] = {
        {centredX, keep.bottom() + 1 + gap},
        {centredX, keep.top() - gap - size.height()},
        {keep.right() + 1 + gap, centredY},
        {keep.left() - gap - size.width(), centredY},
    };
    for (QPoint p : candidates) {
        // Slide along the side it is on, so that it stays on the screen.
        QRect r(p, size);
        if (r.left() < bounds.left()) r.moveLeft(bounds.left());
        if (r.right() > bounds.right()) r.moveRight(bounds.right());
        if (r.top() < bounds.top()) r.moveTop(bounds.top());
        if (r.bottom() > bounds.bottom()) r.moveBottom(bounds.bottom());
        // Sliding onto the screen can push a candidate over `keep`, so the overlap is tested after
        // the clamp. A window larger than `bounds` fails the contains test on every side.
        if (bounds.contains(r) && !r.intersects(keep)) return r.topLeft();
    }
    return bounds.center() - QPoint(size.width() / 2, size.height() / 2);
}

QRect cascadedGeometry(int index, const QSize& size, const QRect& bounds, int step)
{
    // With a 600-pixel height and a 20-pixel step there are 600/3/20 = 10 steps, so index 12 sits
    // 40 pixels in. A step of 0 or less gives one step and no offset. The size is then cut to the
    // room left, so the window never runs past the right or bottom of `bounds`.
    const int steps = step > 0 ? std::max(1, bounds.height() / 3 / step) : 1;
    const int offset = (index % steps) * step;
    const QSize room(bounds.width() - offset, bounds.height() - offset);
    return {bounds.topLeft() + QPoint(offset, offset), size.boundedTo(room)};
}

}  // namespace kvr
