#pragma once
#include <QList>
#include <QString>
#include <span>

#include "core/Host.h"

namespace kvr::ui {

class TMainForm;

// One kind of display window, as the frame offers, restores and stores it. A new kind is its
// window (a DisplayWindow with an open function taking a DisplayPlacement) and one row of
// the table in DisplayTypes.cpp.
struct DisplayType {
    // The window's name ("_n" added for a second one); a stored "Form Style" holding it
    // restores one.
    const char* storedName;
    // The keys a user display holds for it, filled from the window's windowInfo().
    ChildWindowInfo::Kind stores;
    // Its entry in the "Display Type" menu.
    const char* menuName;
    const char* menuCaption;
    const char* menuHint;
    bool separatorBefore;
    // Among the kinds a hand-edited stored name holds at once, the ones with lower numbers
    // open first.
    int restoreOrder;
    // From the menu: at the default placement, after what the kind asks the operator first.
    void (*openFromMenu)(TMainForm& frame);
    // As the settings reader left it in PendingLayout (and, for a data file's window, the
    // file keys).
    void (*restore)(TMainForm& frame);
};

// The kinds in menu order.
std::span<const DisplayType> displayTypes();
// The kinds whose stored name occurs anywhere in name, in the order they are restored.
QList<const DisplayType*> displayTypesNamed(const QString& name);

}  // namespace kvr::ui
