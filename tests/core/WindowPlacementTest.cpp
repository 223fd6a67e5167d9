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

}  // namespace
}  // namespace kvr::test
