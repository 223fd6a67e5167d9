#pragma once
#include <QWidget>

#include "core/ui/DisplayWindow.h"

namespace kvr::ui {

class TMainForm;

// "Graph Window": the buffered rows as time-series lines.
class TMDIGraph : public QWidget, public DisplayWindow {
    Q_OBJECT
public:
    explicit TMDIGraph(TMainForm& main);
    ChildWindowInfo windowInfo() const override;
    int ScreenNumber = 0;
};

// OpenGraph1Execute: creates, places, numbers and fills a scroll window.
TMDIGraph* openGraphWindow(TMainForm& main);

}  // namespace kvr::ui
