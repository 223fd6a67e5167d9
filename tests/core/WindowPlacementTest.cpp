#include <gtest/gtest.h>

#include "core/WindowPlacement.h"

namespace kvr::test {
namespace {

// The window must stay on the screen and never cover the one the operator still needs.
TEST(WindowPlacement, StaysOnTheScreenAndClearOfTheKeptWindow)
{
    const QRect screen(0, 0, 1280, 1024);
    const QSize dialog(342, 140);
    enum Side { Below, Above, Right, Centred };
    struct Case {
        const char* name;
        QRect keep;
        Side side;
    };
    const Case cases[] = {
        {"room below", QRect(440, 400, 400, 150), Below},
        {"at the bottom: above", QRect(440, 850, 400, 150), Above},
        {"at the right edge: below, slid left", QRect(1100, 400, 170, 150), Below},
        {"tall: to the right", QRect(100, 10, 400, 1000), Right},
        {"covers the screen: centred", QRect(0, 0, 1280, 1024), Centred},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect placed(placeClearOf(c.keep, dialog, screen), dialog);
        EXPECT_TRUE(screen.contains(placed));
        switch (c.side) {
            case Below: EXPECT_GT(placed.top(), c.keep.bottom()); break;
            case Above: EXPECT_LT(placed.bottom(), c.keep.top()); break;
            case Right: EXPECT_GT(placed.left(), c.keep.right()); break;
            case Centred: EXPECT_LE((placed.center() - screen.center()).manhattanLength(), 2); break;
        }
        if (c.side != Centred) {
            EXPECT_FALSE(placed.intersects(c.keep));
        }
    }
}

// Cascade: each window a title bar lower and to the right, its own size kept where it fits; the
// steps start again at the corner before they run a window out of the area.
TEST(CascadedGeometry, StepsKeepSizesAndStayInside)
{
    const QRect area(0, 0, 1000, 600);
    const struct {
        int index;
        QSize size;
        QRect expected;
    } cases[] = {
        {0, {320, 240}, {0, 0, 320, 240}},   {1, {320, 240}, {24, 24, 320, 240}},
        {2, {800, 500}, {48, 48, 800, 500}}, {3, {1200, 900}, {72, 72, 928, 528}},  // larger than the room: made to fit
        {8, {320, 240}, {0, 0, 320, 240}},  // a third of the height used: from the corner again
        {9, {320, 240}, {24, 24, 320, 240}},
    };
    for (const auto& c : cases) {
        const QRect r = cascadedGeometry(c.index, c.size, area, 24);
        EXPECT_EQ(r, c.expected) << c.index;
        EXPECT_TRUE(area.contains(r)) << c.index;
    }
    EXPECT_EQ(cascadedGeometry(3, {320, 240}, QRect(10, 20, 100, 50), 24), QRect(10, 20, 100, 50))
        << "an area too small for one step";
}

}  // namespace
}  // namespace kvr::test
