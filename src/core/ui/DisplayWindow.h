#pragma once
#include "core/Host.h"

namespace kvr::ui {

// What a user display stores of a display window: its kind, screen number, colour and font,
// and what else its kind keeps (the frame adds the name and geometry).
class DisplayWindow {
public:
    virtual ~DisplayWindow() = default;
    virtual ChildWindowInfo windowInfo() const = 0;
};

}  // namespace kvr::ui
