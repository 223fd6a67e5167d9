#include "displays/ui/GRAPHWIN.h"

#include <QMdiSubWindow>

#include "core/AppState.h"
#include "core/ui/MAINROUTINE.h"

namespace kvr::ui {

TMDIGraph::TMDIGraph(TMainForm& main)
{
    setObjectName(main.uniqueChildName(QStringLiteral("MDIGraph")));
    setWindowTitle(QStringLiteral("Graph Window"));
}

ChildWindowInfo TMDIGraph::windowInfo() const
{
    ChildWindowInfo info;
    info.kind = ChildWindowInfo::Graph;
    info.screenNumber = ScreenNumber;
    return info;
}

TMDIGraph* openGraphWindow(TMainForm& main)
{
    auto& s = state();
    auto* w = new TMDIGraph(main);
    QMdiSubWindow* sub = main.addChild(w);
    sub->show();
    w->ScreenNumber = ++s.ScreenCounter;
    s.ActionFlags.append(0);
    s.PendingLayout.ActionFlag = 0;
    return w;
}

}  // namespace kvr::ui
