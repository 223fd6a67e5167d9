#include "displays/ui/SCROLLWIN.h"

#include <QMdiSubWindow>

#include "core/AppState.h"
#include "core/ui/MAINROUTINE.h"

namespace kvr::ui {

TMDIScroll::TMDIScroll(TMainForm& main)
{
    setObjectName(main.uniqueChildName(QStringLiteral("MDIScroll")));
    setWindowTitle(QStringLiteral("Scroll Window"));
}

ChildWindowInfo TMDIScroll::windowInfo() const
{
    ChildWindowInfo info;
    info.kind = ChildWindowInfo::Scroll;
    info.screenNumber = ScreenNumber;
    return info;
}

TMDIScroll* openScrollWindow(TMainForm& main)
{
    auto& s = state();
    auto* w = new TMDIScroll(main);
    QMdiSubWindow* sub = main.addChild(w);
    sub->show();
    w->ScreenNumber = ++s.ScreenCounter;
    s.ActionFlags.append(0);
    s.PendingLayout.ActionFlag = 0;
    return w;
}

}  // namespace kvr::ui
