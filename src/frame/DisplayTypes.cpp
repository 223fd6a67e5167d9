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

const DisplayType table[] = {
    {"MDIScroll", ChildWindowInfo::Scroll, "ScrollDisplay1", "&Scroll Display", "Opens a table of the buffered samples",
     false, 1, [](TMainForm& f) { f.ScrollDisplay1Click(); },
     [](TMainForm& f) { openScrollWindow(f, pendingPlacement()); }},
    {"MDIGraph", ChildWindowInfo::Graph, "GraphDisplay1", "&Graph Display",
     "Opens a time-series chart of the buffered samples", false, 0, [](TMainForm& f) { f.GraphDisplay1Click(); },
     [](TMainForm& f) { openGraphWindow(f, pendingPlacement(), forms().ChartScaleDlg); }},
    {"MDIDeployment", ChildWindowInfo::Deployment, "DeploymentGraph1", "&Deployment Graph...",
     "Draws the whole of a data file", true, 2, [](TMainForm& f) { f.DeploymentGraph1Click(); }, restoreDeployment},
};
}  // namespace

std::span<const DisplayType> displayTypes() { return table; }

QList<const DisplayType*> displayTypesNamed(const QString& name)
{
    QList<const DisplayType*> named;
    for (const DisplayType& t : table)
        if (name.contains(QLatin1String(t.storedName))) named.append(&t);
    std::stable_sort(named.begin(), named.end(),
                     [](const DisplayType* a, const DisplayType* b) { return a->restoreOrder < b->restoreOrder; });
    return named;
}

}  // namespace kvr::ui
