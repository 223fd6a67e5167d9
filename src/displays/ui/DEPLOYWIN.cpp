/*
 * A deployment graph window: a DeploymentChart on Chart1, an overview strip that shows one channel
 * over the whole deployment with a rectangle for the range in view, and a readout label for the
 * cursor. The right-click menu picks channels, lanes or overlay, flag marks, saving, and hand
 * flagging through an OverrideEditor whose changes recompute flags_ and hand them to the chart.
 * followData, called again and again, passes grown rows on to the flags, the chart and the
 * overview. The open functions read a file or a file set, place the window, then tick its channels
 * and set its arrangement.
 */
#include "displays/ui/DEPLOYWIN.h"

#include <QActionGroup>
#include <QCursor>
#include <QDateTime>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QUndoStack>
#include <QVBoxLayout>
#include <cmath>

#include "core/AppState.h"
#include "core/Error.h"
#include "core/Platform.h"
#include "core/ui/Frame.h"
#include "core/ui/KvrApplication.h"
#include "datafiles/DataReader.h"
#include "displays/plot/EnvelopeGraph.h"
#include "displays/ui/ChartFileActions.h"
#include "displays/ui/DisplayPlacement.h"
#include "qc/QcThresholds.h"
#include "qc/ui/OverrideEditor.h"

namespace kvr::ui {

namespace {
// The overview: a drag or click moves the range in view to where the pointer is.
class OverviewChart : public QCustomPlot {
public:
    using QCustomPlot::QCustomPlot;
    // Set by the window; while it is empty, clicks on the overview move nothing.
    std::function<void(double)> centreOn;

protected:
    void mousePressEvent(QMouseEvent* e) override { moveTo(e); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { moveTo(e); }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (e->buttons() & Qt::LeftButton) moveTo(e);
    }

private:
    void moveTo(QMouseEvent* e)
    {
        // The pointer's pixel becomes a time on the overview's own axis, which spans the whole
        // deployment; the event is accepted so it does not travel on to the parent widget.
        if (centreOn) centreOn(xAxis->pixelToCoord(e->position().x()));
        e->accept();
    }
};
}  // namespace

TMDIDeployment::TMDIDeployment(Frame& frame, std::shared_ptr<const DeploymentData> data)
{
    setObjectName(frame.uniqueChildName(QStringLiteral("MDIDeployment")));
    setWindowTitle(QStringLiteral("Deployment Graph - ") +
                   platform::fileNameForDisplay(QFileInfo(data->fileName).fileName()));
    setFont(chartFont());
    resize(640, 400);

    Chart1 = new KvrChart(this);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    // The keys (arrows, + and -, Home, Escape) reach the window through the chart.
    Chart1->setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(Chart1);
    Chart1->setToolTip(QStringLiteral("Right Click for channels."));
    plot_ = std::make_unique<DeploymentChart>(Chart1, data);

    auto* overview = new OverviewChart(this);
    Overview = overview;
    Overview->setObjectName(QStringLiteral("Overview"));
    Overview->setFixedHeight(56);
    Overview->setBackground(QBrush(QColor(0, 0, 64)));
    // Fixed margins with both axes hidden leave nearly the whole strip to the graph.
    Overview->axisRect()->setAutoMargins(QCP::msNone);
    Overview->axisRect()->setMargins(QMargins(4, 2, 4, 2));
    Overview->xAxis->setVisible(false);
    Overview->yAxis->setVisible(false);
    view_ = new QCPItemRect(Overview);
    view_->setPen(QPen(Qt::white));
    view_->setBrush(QBrush(QColor(255, 255, 255, 60)));
    overview->centreOn = [this](double t) {
        // The view keeps its width and stays within the deployment.
        const QCPRange all = plot_->fullRange();
        const double width = qMin(Chart1->xAxis->range().size(), all.size());
        // Example: deployment 0..1000 s, a view 200 s wide, click at 950: lower = bound(0, 850,
        // 800) = 800, so the view becomes 800..1000 instead of running past the end.
        const double lower = qBound(all.lower, t - width / 2, all.upper - width);
        Chart1->xAxis->setRange(lower, lower + width);
    };

    Readout = new QLabel(this);
    Readout->setObjectName(QStringLiteral("Readout"));
    Readout->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Eight channels read out take more than a line of a small window: none is cut off.
    Readout->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Chart1, 1);
    layout->addWidget(Overview);
    layout->addWidget(Readout);

    connect(Chart1, &QCustomPlot::mouseMove, this, [this](QMouseEvent* e) {
        // While a range to flag is being picked, the readout keeps saying how.
        if (!pickingRange_ && plot_->plotRectAt(e->position()))
            moveCursor(Chart1->xAxis->pixelToCoord(e->position().x()));
    });
    connect(Chart1->selectionRect(), &QCPSelectionRect::accepted, this, [this](const QRect& r, QMouseEvent* e) {
        // std::exchange reads and clears the pick in one step, so one choice of Flag Range serves
        // one drag; without it, Shift while dragging flags too.
        if (overrides_ && (std::exchange(pickingRange_, false) || (e && (e->modifiers() & Qt::ShiftModifier)))) {
            Chart1->setCursor(Qt::ArrowCursor);
            const double a = Chart1->xAxis->pixelToCoord(r.left());
            const double b = Chart1->xAxis->pixelToCoord(r.right());
            guard([&] { flagRange(std::min(a, b), std::max(a, b)); });
        } else if (r.width() < 0 || r.height() < 0) {
            const QCPRange all = plot_->fullRange();
            plot_->setRange(all.lower, all.upper);
        } else if (r.width() > 2) {
            plot_->setRange(Chart1->xAxis->pixelToCoord(r.left()), Chart1->xAxis->pixelToCoord(r.right()));
        }
    });
    // Every change of the time range, from keys, drags or the overview, moves the overview's
    // rectangle.
    connect(Chart1->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, [this] { showViewInOverview(); });
    connect(Chart1, &QCustomPlot::legendClick, this, [this](QCPLegend*, QCPAbstractLegendItem* item, QMouseEvent*) {
        if (auto* entry = qobject_cast<QCPPlottableLegendItem*>(item)) {
            // A legend click hides or shows its graph, while the channel stays ticked in the menu.
            entry->plottable()->setVisible(!entry->plottable()->visible());
            Chart1->replot(QCustomPlot::rpQueuedReplot);
        }
    });

    popup_ = new QMenu(this);
    QMenu* channels = popup_->addMenu(QStringLiteral("Channels"));
    for (int k = 0; k < data->channelCount(); ++k) {
        QAction* a = channels->addAction(data->captions[k] + QStringLiteral(" ;") + data->units[k]);
        a->setCheckable(true);
        // Object names count from one while k counts from zero: Action1 is channel 0.
        a->setObjectName(QStringLiteral("Action%1").arg(k + 1));
        connect(a, &QAction::toggled, this, [this, k](bool on) { guard([&] { setChannel(k, on); }); });
        ChannelActions.append(a);
    }
    ChartActionFlags1 = popup_->addAction(QStringLiteral("&Flags"));
    ChartActionFlags1->setObjectName(QStringLiteral("ChartActionFlags1"));
    ChartActionFlags1->setStatusTip(QStringLiteral("Marks on suspect and failed samples"));
    ChartActionFlags1->setCheckable(true);
    ChartActionFlags1->setChecked(true);
    connect(ChartActionFlags1, &QAction::toggled, this, [this](bool on) { setFlagsShown(on); });
    QMenu* chartMenu = popup_->addMenu(QStringLiteral("Chart"));
    auto* arrangement = new QActionGroup(this);
    ChartActionLanes1 = chartMenu->addAction(QStringLiteral("&Lanes"));
    ChartActionLanes1->setStatusTip(QStringLiteral("Each channel in a lane of its own"));
    ChartActionOverlay1 = chartMenu->addAction(QStringLiteral("&Overlay"));
    ChartActionOverlay1->setStatusTip(QStringLiteral("All channels over one another"));
    for (QAction* a : {ChartActionLanes1, ChartActionOverlay1}) {
        a->setCheckable(true);
        arrangement->addAction(a);
    }
    // The action group keeps Lanes and Overlay exclusive; Lanes matches the chart's starting
    // arrangement.
    ChartActionLanes1->setChecked(true);
    connect(ChartActionLanes1, &QAction::triggered, this,
            [this] { setArrangement(DeploymentChart::Arrangement::Lanes); });
    connect(ChartActionOverlay1, &QAction::triggered, this,
            [this] { setArrangement(DeploymentChart::Arrangement::Overlay); });
    chartMenu->addSeparator();
    const ChartFileActions file =
        addChartFileActions(this, chartMenu, Chart1, QStringLiteral("Save Chart as PNG, PDF or SVG"),
                            QStringLiteral("PNG image (*.png);;PDF document (*.pdf);;SVG drawing (*.svg)"),
                            [this](const QString& name) { ChartActionSave1Accept(name); });
    ChartActionCopy1 = file.copy;
    ChartActionSave1 = file.save;

    // The operator's flags, kept beside the data file.
    QMenu* flagsMenu = popup_->addMenu(QStringLiteral("Flag by Hand"));
    FlagRange1 = flagsMenu->addAction(QStringLiteral("Flag &Range..."));
    FlagRange1->setObjectName(QStringLiteral("FlagRange1"));
    FlagRange1->setStatusTip(QStringLiteral("Drag over a time range to flag it good, suspect or bad (or Shift+drag)"));
    FlagList1 = flagsMenu->addAction(QStringLiteral("Flags Set by &Hand..."));
    FlagList1->setObjectName(QStringLiteral("FlagList1"));
    connect(FlagRange1, &QAction::triggered, this, [this] {
        // Arms the next selection drag for flagging; that drag or Escape ends it.
        pickingRange_ = true;
        Chart1->setCursor(Qt::SplitHCursor);
        Readout->setText(QStringLiteral("Drag over the time range to flag (Escape cancels)."));
    });
    connect(FlagList1, &QAction::triggered, this, [this] { guard([&] { editOverrides(this, *overrides_); }); });
    try {
        overrides_ = new OverrideEditor(data->fileName, this);
        // Lines of the overrides file that could not be taken are named in status panel 0.
        if (!overrides_->problems().isEmpty())
            frame.setStatus(0, QStringLiteral("%1: %2 kept as comments")
                                   .arg(QFileInfo(qc::overridesFile(data->fileName)).fileName(),
                                        overrides_->problems().join(QStringLiteral("; "))));
        // Undo and Redo work on the editor's own history of flag changes.
        UndoFlag1 = overrides_->history()->createUndoAction(this, QStringLiteral("Undo"));
        RedoFlag1 = overrides_->history()->createRedoAction(this, QStringLiteral("Redo"));
        // The marks and the readout show the operator's flags over the automatic ones.
        connect(overrides_, &OverrideEditor::changed, this, [this] { refreshFlags(); });
    } catch (const Error& e) {
        // The data are shown all the same; flagging waits until the file can be read.
        frame.setStatus(0, e.text());
        // Plain disabled actions take their place, so the menu and shortcuts below have something
        // to hold.
        UndoFlag1 = new QAction(QStringLiteral("Undo"), this);
        RedoFlag1 = new QAction(QStringLiteral("Redo"), this);
        for (QAction* a : {FlagRange1, FlagList1, UndoFlag1, RedoFlag1}) a->setEnabled(false);
    }
    UndoFlag1->setObjectName(QStringLiteral("UndoFlag1"));
    RedoFlag1->setObjectName(QStringLiteral("RedoFlag1"));
    UndoFlag1->setShortcut(QKeySequence::Undo);
    RedoFlag1->setShortcut(QKeySequence::Redo);
    for (QAction* a : {UndoFlag1, RedoFlag1}) {
        // Each window's shortcuts act only while the focus is within it, so each window undoes its
        // own flags.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    }
    flagsMenu->addSeparator();
    flagsMenu->addAction(UndoFlag1);
    flagsMenu->addAction(RedoFlag1);

    Chart1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Chart1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { popup_->popup(Chart1->mapToGlobal(pos)); });
    // Runs before any channel is ticked; openOn ticks them afterwards.
    refreshFlags();
    drawOverview();
}

void TMDIDeployment::refreshFlags()
{
    const DeploymentData& d = plot_->data();
    std::vector<qc::ChannelThresholds> limits;
    std::vector<qc::Override> overrides;
    QStringList problems;
    try {
        // A threshold file that cannot be read leaves limits empty, and its error is reported
        // after the flags are still computed from the overrides.
        limits = qc::loadThresholds(d.captions);
    } catch (const Error& e) {
        problems << e.text();
    }
    // The editor holds what the file keeps; without one the file could not be read, which the
    // window has said.
    if (overrides_) overrides = overrides_->overrides();
    // flags_ is a member whose address the chart keeps, so recomputing it in place and passing it
    // again makes the chart mark anew.
    flags_.compute(d, std::move(limits), std::move(overrides));
    plot_->setFlags(&flags_);
    if (!problems.isEmpty()) host().setStatus(0, problems.join(QStringLiteral("; ")));
    // A shown cursor reads out again at its last time, under the new flags.
    if (plot_->cursorShown()) moveCursor(cursorAt_);
}

void TMDIDeployment::setFlagsShown(bool shown)
{
    plot_->setFlagsShown(shown);
    // The action is updated with its signal blocked, since toggled would call this method again.
    if (ChartActionFlags1->isChecked() != shown) {
        const QSignalBlocker block(ChartActionFlags1);
        ChartActionFlags1->setChecked(shown);
    }
    if (plot_->cursorShown()) moveCursor(cursorAt_);
}

ChildWindowInfo TMDIDeployment::windowInfo() const
{
    ChildWindowInfo info;
    info.kind = ChildWindowInfo::Deployment;
    info.layout = mainWindowFontLayout();
    info.layout.ActionFlag = channelMask();
    info.filePath = plot_->data().fileName;
    info.overlay = plot_->arrangement() == DeploymentChart::Arrangement::Overlay;
    info.layout.ShowFlags = plot_->flagsShown();
    return info;
}

qint32 TMDIDeployment::channelMask() const
{
    qint32 mask = 0;
    for (int c : plot_->channels())
        if (c < 31) mask |= qint32(1u << c);
    return mask;
}

void TMDIDeployment::keyPressEvent(QKeyEvent* e)
{
    const QCPRange r = Chart1->xAxis->range();
    // Zooming keeps the time under the pointer where it is, or the middle when the pointer is
    // elsewhere.
    const QPoint pointer = Chart1->mapFromGlobal(QCursor::pos());
    const double about = plot_->plotRectAt(pointer) ? Chart1->xAxis->pixelToCoord(pointer.x()) : r.center();
    switch (e->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right: {
            const QCPRange all = plot_->fullRange();
            const double step = (e->key() == Qt::Key_Left ? -0.1 : 0.1) * r.size();
            // Panning stops at the ends of the deployment.
            const double lower = qBound(qMin(all.lower, r.lower), r.lower + step, qMax(all.upper, r.upper) - r.size());
            plot_->setRange(lower, lower + r.size());
            break;
        }
        case Qt::Key_Plus:
        // Plus or Equal narrow the view to 0.8 of its width; Minus widens it by 1.25.
        case Qt::Key_Equal: zoomAbout(about, 0.8); break;
        case Qt::Key_Minus: zoomAbout(about, 1.25); break;
        case Qt::Key_Home: {
            const QCPRange all = plot_->fullRange();
            plot_->setRange(all.lower, all.upper);
            break;
        }
        case Qt::Key_Escape:
            // Ends a Flag Range pick and clears its instruction, then drops any selection still
            // being dragged.
            if (std::exchange(pickingRange_, false)) {
                Chart1->setCursor(Qt::ArrowCursor);
                Readout->clear();
            }
            if (Chart1->selectionRect()->isActive()) {
                Chart1->selectionRect()->cancel();
                Chart1->replot(QCustomPlot::rpQueuedReplot);
            }
            break;
        default: QWidget::keyPressEvent(e); return;
    }
    e->accept();
}

void TMDIDeployment::zoomAbout(double t, double factor)
{
    const QCPRange r = Chart1->xAxis->range();
    // Both sides scale about t, which keeps its place on screen: 0..100 with t = 20 and factor 0.8
    // gives 4..84, t still a fifth of the way across.
    plot_->setRange(t - (t - r.lower) * factor, t + (r.upper - t) * factor);
}

void TMDIDeployment::setChannel(int k, bool on)
{
    QList<int> channels = plot_->channels();
    // A channel already drawn is not added twice; removal drops every copy.
    if (on && !channels.contains(k)) channels.append(k);
    if (!on) channels.removeAll(k);
    plot_->setChannels(channels);
    // The menu tick follows calls that did not come from the menu, without going through toggled
    // again.
    if (k < ChannelActions.size() && ChannelActions[k]->isChecked() != on) {
        const QSignalBlocker block(ChannelActions[k]);
        ChannelActions[k]->setChecked(on);
    }
    // The overview shows the first drawn channel, which may have changed.
    drawOverview();
}

void TMDIDeployment::setArrangement(DeploymentChart::Arrangement arrangement)
{
    plot_->setArrangement(arrangement);
    const bool lanes = arrangement == DeploymentChart::Arrangement::Lanes;
    ChartActionLanes1->setChecked(lanes);
    ChartActionOverlay1->setChecked(!lanes);
}

void TMDIDeployment::moveCursor(double t)
{
    const DeploymentData& d = plot_->data();
    // Without rows there is no column or nearest sample to stand on.
    if (d.times.empty()) return;
    cursorAt_ = t;
    // snapAt may choose a spike within four pixels instead of t's own column.
    const DeploymentChart::Snap snap = plot_->snapAt(Chart1->xAxis->coordToPixel(t));
    const DeploymentChart::Column& col = snap.column;
    // The line stands on the sample when the column holds one (or none: the nearest one),
    // otherwise in the middle of the column's span.
    double at = (col.from + col.to) / 2;
    if (col.count() == 1) at = d.times[col.first];
    // An empty column, as over a gap, puts the line on the sample nearest the column's middle; the
    // empty check above rules out nearestRow's -1.
    if (col.count() == 0) at = d.times[size_t(plot_->nearestRow(at))];
    plot_->showCursor(at, snap.channel, snap.value);
    Readout->setText(plot_->readout(col));
    Chart1->replot(QCustomPlot::rpQueuedReplot);
}

void TMDIDeployment::flagRange(double from, double to)
{
    if (!overrides_) return;
    askOverride(this, *overrides_, plot_->data(), plot_->channels(), from, to);
}

void TMDIDeployment::followData()
{
    // Told ten times a second, also while no rows come.
    if (plot_->data().rowCount() == overviewRows_) return;
    // The flags grow before dataGrew draws again, so the new samples are marked.
    flags_.grow(plot_->data());
    plot_->dataGrew();
    drawOverview();
    // A cursor in view reads out its column again: it may have gained samples, or a spike
    // within reach; one that the view left behind keeps what it read.
    if (plot_->cursorShown() && Chart1->xAxis->range().contains(cursorAt_)) moveCursor(cursorAt_);
}

void TMDIDeployment::drawOverview()
{
    // The first ticked channel (or the first channel) over the whole deployment, drawn like
    // the chart's graphs for the strip's own width.
    const DeploymentData& d = plot_->data();
    // Counted before the early return, so data without channels does not come back to this point
    // on every call of followData.
    overviewRows_ = d.rowCount();
    if (d.channelCount() == 0) return;
    const int c = plot_->channels().isEmpty() ? 0 : plot_->channels().first();
    Overview->clearGraphs();
    // The graph reads d's vectors and the chart's levels in place; clearGraphs removed the
    // previous graph.
    auto* g = new EnvelopeGraph(Overview->xAxis, Overview->yAxis, d.times, d.values[size_t(c)], plot_->levels(c),
                                plot_->gapSeconds());
    // Yellow while nothing is ticked, otherwise the colour of Chart1's first graph.
    g->setPen(QPen(plot_->channels().isEmpty() ? QColor(255, 255, 0) : Chart1->graph(0)->pen().color(), 1));
    const QCPRange all = plot_->fullRange();
    Overview->xAxis->setRange(all);
    const MinMax m = plot_->levels(c).range(0, d.times.size());
    // A flat channel gets one unit of range above its value; without samples the axis keeps its
    // range.
    if (!m.empty()) Overview->yAxis->setRange(m.min, m.max > m.min ? m.max : m.min + 1);
    showViewInOverview();
}

void TMDIDeployment::showViewInOverview()
{
    const QCPRange r = Chart1->xAxis->range();
    const QCPRange y = Overview->yAxis->range();
    // The rectangle covers the strip's full height over the chart's time range.
    view_->topLeft->setCoords(r.lower, y.upper);
    view_->bottomRight->setCoords(r.upper, y.lower);
    Overview->replot(QCustomPlot::rpQueuedReplot);
}

void TMDIDeployment::ChartActionSave1Accept(const QString& fileName)
{
    // The picture takes the chart widget's size in pixels; the extension, ".png" when there is
    // none, picks the format.
    const QSize size = Chart1->size();
    plot_->save(chartFileName(fileName), size.width(), size.height());
}

namespace {
// What a read kept back, in status panel 0.
void sayRejects(Frame& frame, qint64 rejects, const QString& backwards)
{
    QStringList said;
    // Any rejected row gives the general invalid-format text, without a count.
    if (rejects > 0) said << invalidDataFormatText();
    if (!backwards.isEmpty()) said << backwards;
    if (!said.isEmpty()) frame.setStatus(0, said.join(QStringLiteral("; ")));
}

TMDIDeployment* openOn(Frame& frame, const DisplayPlacement& placement, std::shared_ptr<const DeploymentData> data,
                       qint32 mask, DeploymentChart::Arrangement arrangement)
{
    auto* w = new TMDIDeployment(frame, data);
    QMdiSubWindow* sub = frame.addChild(w);
    // Placed before it shows (see the scroll window); a new one is larger than the other
    // windows, since a whole deployment needs the room.
    if (placeDisplayWindow(sub, placement)) sub->resize(800, 480);
    frame.showChild(sub);
    // Set after showing; each ticked action runs setChannel through its toggled signal.
    w->setArrangement(arrangement);
    if (placement.layout) w->setFlagsShown(placement.layout->ShowFlags);
    for (int k = 0; k < data->channelCount(); ++k)
        if (mask == -1 || (k < 31 && (mask & (1 << k)))) w->ChannelActions[k]->setChecked(true);
    return w;
}
}  // namespace

TMDIDeployment* openDeploymentWindow(Frame& frame, const DisplayPlacement& placement, const QString& fileName,
                                     qint32 mask, DeploymentChart::Arrangement arrangement)
{
    DataReadReport report;
    // A series the frame already follows live is shared, not read again; the report then stays as
    // it was constructed.
    std::shared_ptr<const DeploymentData> data = frame.liveSeries(fileName);
    if (!data) data = std::make_shared<const DeploymentData>(readDeployment(fileName, report));
    sayRejects(frame, report.rejectCount, backwardsTimeText(report));
    return openOn(frame, placement, data, mask, arrangement);
}

TMDIDeployment* openDeploymentSetWindow(Frame& frame, const DisplayPlacement& placement, const QStringList& files)
{
    // A single file takes the one-file path, with every channel ticked.
    if (files.size() == 1) return openDeploymentWindow(frame, placement, files.first(), -1);
    QList<std::pair<QString, DataReadReport>> reports;
    auto data = std::make_shared<const DeploymentData>(readDeploymentSet(files, reports));
    qint64 rejects = 0;
    // The files form one series; their rejects are summed and said once.
    for (const auto& [name, report] : reports) rejects += report.rejectCount;
    sayRejects(frame, rejects, {});
    TMDIDeployment* w = openOn(frame, placement, data, -1, DeploymentChart::Arrangement::Lanes);
    const QString title = QStringLiteral("Deployment Graph - %1 to %2")
                              .arg(QFileInfo(files.first()).fileName(), QFileInfo(files.last()).fileName());
    w->setWindowTitle(title);
    // The parent that openOn placed the window in gets the same title.
    if (QWidget* sub = w->parentWidget()) sub->setWindowTitle(title);
    return w;
}

}  // namespace kvr::ui
