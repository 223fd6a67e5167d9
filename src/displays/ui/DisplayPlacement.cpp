/*
 * Gives a new display window its geometry: 320 x 240 at the top left without a stored layout,
 * otherwise the stored rectangle.
 */
#include "displays/ui/DisplayPlacement.h"

#include <QMdiSubWindow>

namespace kvr::ui {

bool placeDisplayWindow(QMdiSubWindow* sub, const DisplayPlacement& placement)
{
    if (!placement.layout) {
        sub->setGeometry(0, 0, 320, 240);
        return true;
    }
    const WindowLayout& p = *placement.layout;
    sub->setGeometry(p.Left, p.Top, p.Width, p.Height);
    return false;
}

}  // namespace kvr::ui
