#pragma once
#include <optional>

#include "core/WindowLayout.h"

class QMdiSubWindow;

namespace kvr::ui {

// Where a new display window opens: from the menu at the frame's top left corner, 320 x 240,
// in the window's own look; restored from a user display as its stored layout says (the
// geometry, and the colour and font where its kind takes them).
struct DisplayPlacement {
    static DisplayPlacement byDefault() { return {}; }
    static DisplayPlacement stored(const WindowLayout& layout) { return {layout}; }

    std::optional<WindowLayout> layout;  // none: the default placement
};

// Gives sub its geometry before it shows. True for the default placement.
bool placeDisplayWindow(QMdiSubWindow* sub, const DisplayPlacement& placement);

}  // namespace kvr::ui
