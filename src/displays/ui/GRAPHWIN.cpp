/*
 * Draws the shared sample buffer as one line per ticked channel, each on its own value axis over a
 * common time axis. RebuildDisplay recreates the graphs and axes from the ticked slots, then fills
 * them through InitialUpdate and followBuffer. followBuffer copies every buffered row, breaks
 * lines over long gaps and renews the flag marks through followFlags. Only a positive mask turns
 * on DataUpdateFlag; without it nothing is filled. Replots are queued and held back during a
 * restore, and a text item stands in for the chart while there is no data or no channel.
 */
#include "displays/ui/GRAPHWIN.h"

#include <QFileInfo>
#include <QMdiSubWindow>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>
#include <numeric>

#include "core/AppState.h"
#include "core/Error.h"
#include "core/ui/Frame.h"
#include "core/ui/KvrApplication.h"
#include "displays/Contrast.h"
#include "displays/GraphData.h"
#include "displays/MinMaxLevels.h"
#include "displays/TimeAxis.h"
#include "displays/plot/ChannelGraph.h"
#include "displays/plot/ChartLook.h"
#include "displays/plot/ChartPicture.h"
#include "displays/plot/QCustomPlotInclude.h"
#include "displays/ui/CHARTSCALEWIN.h"
#include "displays/ui/ChartFileActions.h"
#include "displays/ui/DisplayPlacement.h"

namespace kvr::ui {

TMDIGraph::TMDIGraph(Frame& frame, TChartScaleDlg* scaleDlg) : scaleDlg_(scaleDlg)
{
    setObjectName(frame.uniqueChildName(QStringLiteral("MDIGraph")));
    setWindowTitle(QStringLiteral("Graph Window"));
    setFont(chartFont());
    resize(312, 206);

    auto* chart = new KvrChart(this);
    Chart1 = chart;
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->setToolTip(QStringLiteral("Right Click for sensor list."));
    styleChart(Chart1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Chart1);

    // Said in the chart body while there is nothing to draw, instead of an axis of 01/01/70.
    noData_ = new QCPItemText(Chart1);
    noData_->setObjectName(QStringLiteral("NoData"));
    noData_->setClipToAxisRect(false);
    // Centred in the whole chart: the axis rectangle of an empty chart is a narrow strip.
    noData_->position->setType(QCPItemPosition::ptViewportRatio);
    noData_->position->setCoords(0.5, 0.5);
    noData_->setPositionAlignment(Qt::AlignCenter);
    noData_->setTextAlignment(Qt::AlignCenter);
    noData_->setColor(Qt::white);
    noData_->setFont(chartFont(10));
    showWhetherEmpty();

    connect(Chart1->selectionRect(), &QCPSelectionRect::accepted, this, [this](const QRect& r, QMouseEvent*) {
        // A rectangle with negative width or height refits every visible axis to its shown data. A
        // positive one zooms only when it spans more than two pixels each way, so a bare click
        // changes nothing.
        if (r.width() < 0 || r.height() < 0) {
            for (QCPAxis* a : Chart1->axisRect()->axes())
                if (a->visible()) rescaleShown(a);
        } else if (r.width() > 2 && r.height() > 2) {
            Chart1->axisRect()->zoom(QRectF(r));
        }
        Chart1->replot(QCustomPlot::rpQueuedReplot);
    });

    // Channel axis labels and legend columns spaced for the chart's size.
    connect(Chart1, &QCustomPlot::beforeReplot, this, [this] {
        // Runs before every replot, so label spacing and the notice's size follow the widget's
        // current size.
        fitToSize(Chart1, axes_);
        fitNotice();
    });

    connect(Chart1, &QCustomPlot::legendClick, this, [this](QCPLegend*, QCPAbstractLegendItem* item, QMouseEvent*) {
        if (auto* entry = qobject_cast<QCPPlottableLegendItem*>(item)) {
            // A hidden series also stops the time axis counting as date-and-time (see
            // isDateTimeAxis).
            entry->plottable()->setVisible(!entry->plottable()->visible());
            Chart1->replot(QCustomPlot::rpQueuedReplot);
        }
    });
    connect(Chart1, &QCustomPlot::axisClick, this, [this](QCPAxis* axis, QCPAxis::SelectablePart, QMouseEvent* e) {
        if (e->button() == Qt::LeftButton) guard([this, axis] { Chart1ClickAxis(axis); });
    });

    QMenu* chartMenu = PopupActionBar1->addMenu(QStringLiteral("Chart"));
    chartMenu->setObjectName(QStringLiteral("Chart2"));
    const ChartFileActions file =
        addChartFileActions(this, chartMenu, Chart1, QStringLiteral("Save Chart"), QStringLiteral("PNG image (*.png)"),
                            [this](const QString& name) { ChartActionSave1Accept(name); });
    ChartActionCopy1 = file.copy;
    ChartActionSave1 = file.save;
    Chart1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Chart1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) { popup(Chart1, pos); });
}

ChildWindowInfo TMDIGraph::windowInfo() const
{
    ChildWindowInfo info;
    info.kind = ChildWindowInfo::Graph;
    info.screenNumber = ScreenNumber;
    info.layout = mainWindowFontLayout();
    info.layout.ShowFlags = flagsShown();
    return info;
}

QCPGraph* TMDIGraph::Series(int j) const { return Chart1->graph(j); }
int TMDIGraph::SeriesCount() const { return Chart1->graphCount(); }

QString TMDIGraph::emptyNotice() const
{
    // Samples are checked first, so a window with ticked channels but an empty buffer still asks
    // for a data file.
    if (int(state().Samples.SampleCount) == 0)
        return QStringLiteral("No data to show.\nOpen a data file: File, Open File.");
    if (Chart1->graphCount() == 0) return QStringLiteral("No channel shown.\nRight click for the sensor list.");
    return QString();
}

void TMDIGraph::showWhetherEmpty()
{
    const QString notice = emptyNotice();
    noData_->setText(notice);
    noData_->setVisible(!notice.isEmpty());
    // Time labels return only when the notice is empty, that is, when data is drawn.
    Chart1->xAxis->setTickLabels(notice.isEmpty());
}

void TMDIGraph::fitNotice()
{
    if (!noData_->visible()) return;
    // Tries 10 down to 6 points and keeps the first size that fits the whole widget; if none fits,
    // 6 points stays.
    for (int points = 10; points >= 6; --points) {
        noData_->setFont(chartFont(points));
        const QSize need = QFontMetrics(noData_->font()).boundingRect(QRect(), Qt::AlignCenter, noData_->text()).size();
        if (need.width() <= Chart1->width() && need.height() <= Chart1->height()) return;
    }
}

void TMDIGraph::replotLater()
{
    // During a restore the replot waits for restoreFinished, so a restored window draws once at
    // the end.
    if (!restoring()) Chart1->replot(QCustomPlot::rpQueuedReplot);
}

void TMDIGraph::restoreFinished() { Chart1->replot(QCustomPlot::rpQueuedReplot); }

void TMDIGraph::RebuildDisplay()
{
    // A mask of 0 or below leaves filling off, but the graphs and axes are still rebuilt empty.
    DataUpdateFlag = mask() >= 1 ? 1 : 0;

    Chart1->clearGraphs();
    seriesFlags_.clear();
    // Old channel axes are removed before new ones are added. fixedAxes_ is cleared too, because
    // the axes it named are gone.
    for (QCPAxis* a : std::as_const(axes_)) Chart1->axisRect()->removeAxis(a);
    axes_.clear();
    fixedAxes_.clear();

    const QList<int> slots = choice().ticked();
    // One graph and one value axis per ticked slot, in slot order, so series j and axes_[j] both
    // belong to slots[j].
    for (int s : slots) {
        styleBottomAxis(Chart1);
        axes_.append(addChannelGraph(Chart1, channelTitle(s))->valueAxis());
    }
    styleChannelAxes(Chart1, axes_);

    replotLater();
    InitialUpdate();
}

void TMDIGraph::InitialUpdate()
{
    if (DataUpdateFlag != 1) return;
    followBuffer();
    host().processMessages();
}

void TMDIGraph::followBuffer()
{
    if (DataUpdateFlag != 1) return;
    const SampleBuffer& buffer = state().Samples;
    const QVector<double> keys = graphKeys(buffer);
    // Rows are normally in time order; otherwise the chart sorts them itself.
    const bool sorted = std::is_sorted(keys.begin(), keys.end());
    const QList<int> slots = choice().ticked();
    // Where nothing was measured for more than five sample intervals the line breaks.
    const double gap = sorted ? 5 * typicalInterval(std::span(keys.constData(), size_t(keys.size()))) : 0;
    QVector<QCPGraphData> points;
    // Bounded by both counts in case the ticked slots and the graphs differ in number.
    for (int j = 0; j < slots.size() && j < Chart1->graphCount(); ++j) {
        points.clear();
        points.reserve(keys.size());
        for (int i = 0; i < keys.size(); ++i) {
            // Example: keys 0, 10, 20, 100 with a typical interval of 10 give a gap of 50. 100 -
            // 20 = 80 exceeds it, so a NaN point at 60 goes in and the line stops at 20 and
            // resumes at 100. Unsorted keys give gap 0, so no breaks are made.
            if (gap > 0 && i > 0 && keys[i] - keys[i - 1] > gap)
                points.append(QCPGraphData((keys[i - 1] + keys[i]) / 2, std::numeric_limits<double>::quiet_NaN()));
            points.append(QCPGraphData(keys[i], graphValue(buffer.value(slots[j], i))));
        }
        QCPGraph* g = Chart1->graph(j);
        // The second argument says whether the points are already in key order.
        g->data()->set(points, sorted);
        // Axes fixed in the Chart Scale dialog keep their range; the others fit the new data.
        if (!fixedAxes_.contains(g->valueAxis())) g->rescaleValueAxis(false, false);
    }
    // The time axis refits to all keys on every update, so any zoom gives way to the whole buffer.
    Chart1->xAxis->rescale(false);
    followFlags(keys, sorted);
    showWhetherEmpty();
    replotLater();
}

void TMDIGraph::followFlags(const QVector<double>& keys, bool sorted)
{
    const QList<int> slots = choice().ticked();
    const int series = int(qMin<qsizetype>(slots.size(), Chart1->graphCount()));
    // With marks hidden or no series, each graph first drops its pointers into seriesFlags_, and
    // only then is that storage freed.
    if (!flagsShown() || series == 0) {
        for (int j = 0; j < Chart1->graphCount(); ++j)
            if (auto* g = dynamic_cast<ChannelGraph*>(Chart1->graph(j))) g->clearFlagSource();
        seriesFlags_.clear();
        return;
    }
    const SampleBuffer& buffer = state().Samples;
    // Flags are checked for channels 0 up to the last ticked slot.
    const std::vector<qc::ChannelFlags>& flags = bufferFlags_.check(buffer, slots.last() + 1, state().ChannelNames);
    // The marks find their columns by time: rows out of time order are taken in time order.
    std::vector<int> order(size_t(keys.size()));
    std::iota(order.begin(), order.end(), 0);
    // The stable sort keeps rows with equal times in their buffer order.
    if (!sorted) std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[a] < keys[b]; });
    seriesFlags_.resize(size_t(series));
    for (int j = 0; j < series; ++j) {
        auto& f = seriesFlags_[size_t(j)];
        // Each entry is held by pointer, so the vectors handed to the graph keep their addresses
        // when seriesFlags_ resizes.
        if (!f) f = std::make_unique<SeriesFlags>();
        const size_t channel = size_t(slots[j]);
        const std::vector<quint8>* aggregate = channel < flags.size() ? &flags[channel].aggregate : nullptr;
        f->times.resize(order.size());
        f->values.resize(order.size());
        // A row stays NotEvaluated when its channel has no check result or the row lies past the
        // end of the aggregate.
        f->flags.assign(order.size(), quint8(qc::NotEvaluated));
        for (size_t i = 0; i < order.size(); ++i) {
            const int row = order[i];
            f->times[i] = keys[row];
            f->values[i] = graphValue(buffer.value(slots[j], row));
            if (aggregate && size_t(row) < aggregate->size()) f->flags[i] = (*aggregate)[size_t(row)];
        }
        // Levels are built once per entry from its flag vector and refreshed from index 0 on every
        // pass.
        if (!f->levels) f->levels = std::make_unique<FlagLevels>(f->flags);
        f->levels->update(0);
        if (auto* g = dynamic_cast<ChannelGraph*>(Chart1->graph(j))) {
            g->setFlagsShown(true);
            // The graph receives pointers into f. That is why f is kept between passes and why the
            // sources are cleared before the entries go.
            g->setFlagSource({&f->times, &f->values, &f->flags, f->levels.get()});
        }
    }
}

void TMDIGraph::flagsToggled()
{
    // Showing or hiding the marks refills everything through followBuffer, which reaches
    // followFlags.
    if (DataUpdateFlag != 1) return;
    followBuffer();
}

bool TMDIGraph::isDateTimeAxis(QCPAxis* axis) const
{
    // Only the bottom axis counts, and only while a series is visible. With every series hidden, a
    // click on it opens the scale dialog like a channel axis.
    if (axis != Chart1->xAxis) return false;
    for (int j = 0; j < Chart1->graphCount(); ++j)
        if (Chart1->graph(j)->visible()) return true;
    return false;
}

void TMDIGraph::Chart1ClickAxis(QCPAxis* axis)
{
    if (!axis || isDateTimeAxis(axis)) return;
    // The dialog is asked first; the scale choice is then read from the shared state.
    if (scaleDlg_) scaleDlg_->showForAxis(axis->label());
    const auto& s = state();
    // Auto scale removes the axis from fixedAxes_ and refits it. A manual choice fixes
    // ChartScaleMin..ChartScaleMax, which followBuffer then keeps.
    if (s.ChartScaleAuto != 0) {
        fixedAxes_.remove(axis);
        rescaleShown(axis);
    } else {
        // Kept while new rows come in.
        fixedAxes_.insert(axis);
        axis->setRange(s.ChartScaleMin, s.ChartScaleMax);
    }
    Chart1->replot(QCustomPlot::rpQueuedReplot);
}

void TMDIGraph::ChartActionSave1Accept(const QString& fileName)
{
    const QString shown = state().CurrentFileName;
    // The picture is saved at the chart's current pixel size, with the open data file passed along
    // when there is one.
    saveChartPicture(Chart1, chartFileName(fileName), PictureFormat::Png, Chart1->width(), Chart1->height(),
                     shown.isEmpty() ? QStringList() : QStringList{shown}, QFileInfo(shown).fileName());
}

TMDIGraph* openGraphWindow(Frame& frame, const DisplayPlacement& placement, TChartScaleDlg* scaleDlg)
{
    auto* w = new TMDIGraph(frame, scaleDlg);
    QMdiSubWindow* sub = frame.addChild(w);
    placeDisplayWindow(sub, placement);  // before it shows, as a scroll window; only the geometry
    // Only a stored layout sets the marks' visibility; the default placement keeps the window's
    // own setting.
    if (placement.layout) w->setFlagsShown(placement.layout->ShowFlags);
    frame.showChild(sub);
    // channels() is 0 for the default placement, so a window opened from the menu starts with
    // nothing ticked.
    w->startUp(placement.channels());
    return w;
}

}  // namespace kvr::ui
