#pragma once
#include "core/Host.h"

namespace kvr::ui {

// What the frame asks of a scroll or graph window: its kind, screen number, colour and font
// for the settings writer (the frame adds the name and geometry).
class DisplayWindow {
public:
    virtual ~DisplayWindow() = default;
    virtual ChildWindowInfo windowInfo() const = 0;
};

}  // namespace kvr::ui
