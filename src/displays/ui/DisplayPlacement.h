#pragma once
#include <optional>

#include "core/WindowLayout.h"

class QMdiSubWindow;

namespace kvr::ui {

// Where a new display window opens: from the menu at the frame's top left corner, 320 x 240,
// in the window's own look and with no channel on; restored from a user display as its stored
// layout says (the geometry, the channels, and the colour and font where its kind takes them).
struct DisplayPlacement {
    static DisplayPlacement byDefault() { return {}; }
    static DisplayPlacement stored(const WindowLayout& layout) { return {layout}; }

    // Whatever a restore left in the state, a window from the menu starts without channels.
    qint32 channels() const { return layout ? layout->ActionFlag : 0; }

    std::optional<WindowLayout> layout;  // none: the default placement
};

// Gives sub its geometry before it shows. True for the default placement.
bool placeDisplayWindow(QMdiSubWindow* sub, const DisplayPlacement& placement);

}  // namespace kvr::ui
