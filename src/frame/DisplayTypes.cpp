/*
 * Holds the table of display-window kinds that the frame lists in its Display Type menu and
 * restores from stored layouts. Each row pairs a stored name and menu text with two functions: one
 * opens the window from the menu, the other rebuilds it from what the settings reader left in
 * state().PendingLayout. displayTypesNamed finds the rows whose names a stored name contains and
 * puts them in restore order.
 */
#include "frame/DisplayTypes.h"

#include <QScopeGuard>
#include <algorithm>

#include "core/AppState.h"
#include "displays/ui/DEPLOYWIN.h"
#include "displays/ui/DisplayPlacement.h"
#include "displays/ui/GRAPHWIN.h"
#include "displays/ui/SCROLLWIN.h"
#include "frame/Forms.h"
#include "frame/MAINROUTINE.h"

namespace kvr::ui {

namespace {
DisplayPlacement pendingPlacement() { return DisplayPlacement::stored(state().PendingLayout); }

void restoreDeployment(TMainForm& frame)
{
    const auto& s = state();
    // The channels are the graph's own, not a screen's: they are taken here and cleared.
    const auto clear = qScopeGuard([] { state().PendingLayout.ActionFlag = 0; });
    openDeploymentWindow(
        frame, pendingPlacement(), s.PendingLayoutFile, s.PendingLayout.ActionFlag,
        s.PendingLayoutOverlay ? DeploymentChart::Arrangement::Overlay : DeploymentChart::Arrangement::Lanes);
}

// The row order is the menu order. restoreOrder is separate: the graph opens first (0), then the
// scroll table (1), then the deployment graph (2).
const DisplayType table[] = {
    {.storedName = "MDIScroll",
     .stores = ChildWindowInfo::Scroll,
     .menuName = "ScrollDisplay1",
     .menuCaption = "&Scroll Display",
     .menuHint = "Opens a table of the buffered samples",
     .separatorBefore = false,
     .restoreOrder = 1,
     .openFromMenu = [](TMainForm& f) { f.ScrollDisplay1Click(); },
     .restore = [](TMainForm& f) { openScrollWindow(f, pendingPlacement()); }},
    {.storedName = "MDIGraph",
     .stores = ChildWindowInfo::Graph,
     .menuName = "GraphDisplay1",
     .menuCaption = "&Graph Display",
     .menuHint = "Opens a time-series chart of the buffered samples",
     .separatorBefore = false,
     .restoreOrder = 0,
     .openFromMenu = [](TMainForm& f) { f.GraphDisplay1Click(); },
     .restore = [](TMainForm& f) { openGraphWindow(f, pendingPlacement(), forms().ChartScaleDlg); }},
    {.storedName = "MDIDeployment",
     .stores = ChildWindowInfo::Deployment,
     .menuName = "DeploymentGraph1",
     .menuCaption = "&Deployment Graph...",
     .menuHint = "Draws the whole of a data file",
     .separatorBefore = true,
     .restoreOrder = 2,
     .openFromMenu = [](TMainForm& f) { f.DeploymentGraph1Click(); },
     .restore = restoreDeployment},
};
}  // namespace

std::span<const DisplayType> displayTypes() { return table; }

QList<const DisplayType*> displayTypesNamed(const QString& name)
{
    QList<const DisplayType*> named;
    for (const DisplayType& t : table)
        if (name.contains(QLatin1String(t.storedName))) named.append(&t);
    // stable_sort keeps table order among kinds with equal restoreOrder. For example, a name
    // holding both MDIScroll and MDIGraph yields the graph first.
    std::stable_sort(named.begin(), named.end(),
                     [](const DisplayType* a, const DisplayType* b) { return a->restoreOrder < b->restoreOrder; });
    return named;
}

}  // namespace kvr::ui
