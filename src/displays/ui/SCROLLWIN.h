#pragma once
#include <QWidget>

#include "core/ui/DisplayWindow.h"

namespace kvr::ui {

class TMainForm;

// "Scroll Window": the buffered rows as a table, newest first.
class TMDIScroll : public QWidget, public DisplayWindow {
    Q_OBJECT
public:
    explicit TMDIScroll(TMainForm& main);
    ChildWindowInfo windowInfo() const override;
    int ScreenNumber = 0;
};

// OpenScroll1Execute: creates, places, numbers and fills a scroll window.
TMDIScroll* openScrollWindow(TMainForm& main);

}  // namespace kvr::ui
