#include "displays/ui/GRAPHWIN.h"

#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QVBoxLayout>
#include <algorithm>

#include "core/AppState.h"
#include "core/Error.h"
#include "core/Paths.h"
#include "core/ui/Forms.h"
#include "core/ui/KvrApplication.h"
#include "core/ui/MAINROUTINE.h"
#include "displays/Contrast.h"
#include "displays/GraphData.h"
#include "displays/TimeAxis.h"
#include "displays/ui/CHARTSCALEWIN.h"
#include "displays/ui/QCustomPlotInclude.h"

namespace kvr::ui {

namespace {
const QColor yellow(255, 255, 0);
const QColor panelColour(0, 0, 64);
const QColor gradientStart(153, 169, 234);
const QColor gradientEnd(128, 255, 255);
const QColor legendSilver(192, 192, 192);
const QString chartDateTimeFormat = QStringLiteral("dd/MM/yy hh:mm:ss");
constexpr int axisStep = 60;

QColor qColor(Rgb c) { return QColor(c.r, c.g, c.b); }

QFont chartFont(int points = 8)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(points);
    return f;
}

// Channel axes: labels from the axis minimum (not moved to a multiple of the step), steps of
// at least 0.1.
class ChannelAxisTicker : public QCPAxisTicker {
protected:
    double getTickStep(const QCPRange& range) override { return qMax(0.1, QCPAxisTicker::getTickStep(range)); }
    QVector<double> createTickVector(double tickStep, const QCPRange& range) override
    {
        QVector<double> ticks;
        if (!(tickStep > 0)) return ticks;
        const int count = int(qMin(1000.0, std::floor(range.size() / tickStep + 1e-9))) + 1;
        ticks.reserve(count);
        for (int i = 0; i < count; ++i) ticks.append(range.lower + i * tickStep);
        return ticks;
    }
};

// The date-and-time axis: labels placed for the width the plotting area has now, so they never
// overlap and the range's first and last times are shown whenever two fit.
class TimeAxisTicker : public QCPAxisTickerDateTime {
public:
    explicit TimeAxisTicker(std::function<int()> pixels) : pixels_(std::move(pixels))
    {
        setDateTimeSpec(Qt::UTC);
        setDateTimeFormat(chartDateTimeFormat);
    }
    void generate(const QCPRange& range, const QLocale& locale, QChar formatChar, int precision, QVector<double>& ticks,
                  QVector<double>* subTicks, QVector<QString>* tickLabels) override
    {
        const int labelPixels = QFontMetrics(chartFont()).horizontalAdvance(QStringLiteral("00/00/00 00:00:00"));
        ticks = timeAxisTicks(range.lower, range.upper, pixels_(), labelPixels);
        if (subTicks) subTicks->clear();
        if (tickLabels) tickLabels->resize(0);
        if (tickLabels)
            for (double t : ticks) tickLabels->append(getTickLabel(t, locale, formatChar, precision));
    }

private:
    std::function<int()> pixels_;
};

// A legend entry with a check box that shows whether its series is drawn; its text is in the
// series' colour.
class CheckLegendItem : public QCPPlottableLegendItem {
public:
    using QCPPlottableLegendItem::QCPPlottableLegendItem;

protected:
    static constexpr int box = 11;
    static constexpr int gap = 4;

    void draw(QCPPainter* painter) override
    {
        if (!mPlottable) return;
        const QRect r = rect();
        painter->setFont(mFont);
        const QFontMetrics fm(mFont);
        const QRect check(r.left(), r.top() + (r.height() - box) / 2, box, box);
        painter->setPen(QPen(QColor(64, 64, 64)));
        painter->setBrush(Qt::white);
        painter->drawRect(check);
        if (mPlottable->visible()) {
            painter->setPen(QPen(Qt::black, 1.6));
            const QPointF tick[] = {{check.left() + 2.5, check.top() + 5.5},
                                    {check.left() + 4.5, check.top() + 8.0},
                                    {check.left() + 8.5, check.top() + 2.5}};
            painter->drawPolyline(tick, 3);
        }
        const QSize iconSize = mParentLegend->iconSize();
        const QRect icon(check.right() + gap + 1, r.top() + (r.height() - iconSize.height()) / 2, iconSize.width(),
                         iconSize.height());
        QPen line = mPlottable->pen();
        line.setWidthF(2);
        painter->setPen(line);
        painter->drawLine(QLineF(icon.left(), icon.center().y() + 0.5, icon.right() + 1, icon.center().y() + 0.5));
        // The text stands on a dark plate: on the silver alone the light series colours could
        // not be read, and no one background suits light and saturated colours alike.
        const QRect text(icon.right() + mParentLegend->iconTextPadding(), r.top(),
                         fm.horizontalAdvance(mPlottable->name()) + 2, r.height());
        painter->setPen(Qt::NoPen);
        painter->setBrush(qColor(legendTextPlate()));
        painter->drawRect(text.adjusted(-2, 0, 2, 0));
        painter->setPen(QPen(mTextColor));
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, mPlottable->name());
    }
    QSize minimumOuterSizeHint() const override
    {
        return QCPPlottableLegendItem::minimumOuterSizeHint() + QSize(box + gap + 4, 0);
    }
};

// The chart: left-button rectangle zoom (a rectangle drawn up and to the left undoes zooming),
// wheel zoom, panning with the middle button; the right button belongs to the popup menu.
class KvrChart : public QCustomPlot {
public:
    explicit KvrChart(QWidget* parent) : QCustomPlot(parent) {}

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::MiddleButton) {
            panning_ = true;
            last_ = e->pos();
            e->accept();
        } else if (e->button() == Qt::LeftButton) {
            // A rectangle starts only inside the plotting area: with one active, the chart
            // sends no click signals, and axes and legend live outside it.
            setSelectionRectMode(axisRect()->rect().contains(e->pos()) ? QCP::srmCustom : QCP::srmNone);
            QCustomPlot::mousePressEvent(e);
        }
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!panning_) {
            QCustomPlot::mouseMoveEvent(e);
            return;
        }
        for (QCPAxis* axis : axisRect()->axes()) {
            if (!axis->visible()) continue;
            const bool horizontal = axis->orientation() == Qt::Horizontal;
            const double from = axis->pixelToCoord(horizontal ? last_.x() : last_.y());
            const double to = axis->pixelToCoord(horizontal ? e->pos().x() : e->pos().y());
            axis->moveRange(from - to);
        }
        last_ = e->pos();
        replot(rpQueuedReplot);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::MiddleButton) {
            panning_ = false;
        } else if (e->button() == Qt::LeftButton) {
            QCustomPlot::mouseReleaseEvent(e);
        }
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton) QCustomPlot::mouseDoubleClickEvent(e);
    }

private:
    bool panning_ = false;
    QPoint last_;
};

// The chart body in the panel colour: the panel's gradient stays visible as a frame around it.
class ChartBody : public QCPLayerable {
public:
    explicit ChartBody(QCustomPlot* chart) : QCPLayerable(chart, QStringLiteral("panel")) {}

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override { painter->setAntialiasing(false); }
    void draw(QCPPainter* painter) override
    {
        QRect body = mParentPlot->axisRect()->outerRect();
        if (mParentPlot->legend->visible()) body = body.united(mParentPlot->legend->outerRect());
        painter->fillRect(body, panelColour);
    }
};

void rescaleShown(QCPAxis* axis)
{
    bool anyShown = false;
    for (QCPAbstractPlottable* p : axis->plottables()) anyShown = anyShown || p->visible();
    axis->rescale(anyShown);
}
}  // namespace

TMDIGraph::TMDIGraph(TMainForm& main)
{
    setObjectName(main.uniqueChildName(QStringLiteral("MDIGraph")));
    setWindowTitle(QStringLiteral("Graph Window"));
    setFont(chartFont());
    resize(312, 206);

    auto* chart = new KvrChart(this);
    Chart1 = chart;
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->setToolTip(QStringLiteral("Right Click for sensor list."));
    Chart1->setLocale(QLocale::c());
    Chart1->setFont(chartFont());
    Chart1->setAutoAddPlottableToLegend(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Chart1);

    // Panel: the gradient, framing the chart body and plotting area in the panel colour.
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0, gradientStart);
    gradient.setColorAt(1, gradientEnd);
    Chart1->setBackground(QBrush(gradient));
    Chart1->addLayer(QStringLiteral("panel"), Chart1->layer(QStringLiteral("background")), QCustomPlot::limBelow);
    new ChartBody(Chart1);

    QCPAxisRect* rect = Chart1->axisRect();
    rect->setBackground(QBrush(panelColour));
    rect->setAutoMargins(QCP::msBottom);
    // Room on the right for half a date-time label, which is centred on its tick.
    const int halfLabel = QFontMetrics(chartFont()).horizontalAdvance(QStringLiteral("00/00/00 00:00:00")) / 2 + 4;
    rect->setMargins(QMargins(10, 5, halfLabel, 5));
    Chart1->plotLayout()->setMargins(QMargins(6, 6, 6, 6));

    // Left, right and top axes hidden; the channel axes are added per series.
    for (QCPAxis* hidden : {Chart1->yAxis, Chart1->xAxis2, Chart1->yAxis2}) {
        hidden->setVisible(false);
        hidden->grid()->setVisible(false);
    }
    styleBottomAxis();

    // Legend at the top, listing the series side by side.
    QCPLegend* legend = Chart1->legend;
    rect->insetLayout()->take(legend);
    Chart1->plotLayout()->insertRow(0);
    Chart1->plotLayout()->addElement(0, 0, legend);
    Chart1->plotLayout()->setRowStretchFactor(0, 0.001);
    Chart1->plotLayout()->setRowSpacing(0);
    legend->setVisible(true);
    legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);  // side by side, wrapped into rows
    legend->setBrush(legendSilver);
    legend->setBorderPen(QPen(QColor(96, 96, 96)));
    legend->setFont(chartFont());
    legend->setIconSize(18, 10);
    legend->setColumnSpacing(10);
    legend->setSelectableParts(QCPLegend::spNone);
    legend->setLayer(QStringLiteral("legend"));
    legend->setMargins(QMargins(6, 3, 6, 3));
    legend->setAntialiased(false);

    noData_ = new QCPItemText(Chart1);
    noData_->setObjectName(QStringLiteral("NoData"));
    noData_->setClipToAxisRect(false);
    noData_->position->setType(QCPItemPosition::ptAxisRectRatio);
    noData_->position->setCoords(0.5, 0.5);
    noData_->setPositionAlignment(Qt::AlignCenter);
    noData_->setTextAlignment(Qt::AlignCenter);
    noData_->setColor(Qt::white);
    noData_->setFont(chartFont(10));
    showWhetherEmpty();

    // Zoom with the wheel and a left-button rectangle; pan with the middle button.
    Chart1->setInteractions(QCP::iRangeZoom);
    Chart1->setSelectionRectMode(QCP::srmCustom);
    Chart1->selectionRect()->setPen(QPen(Qt::white, 1, Qt::DashLine));
    connect(Chart1->selectionRect(), &QCPSelectionRect::accepted, this, [this](const QRect& r, QMouseEvent*) {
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
        const QRect r = Chart1->axisRect()->rect();
        for (QCPAxis* a : axes_) a->ticker()->setTickCount(qBound(2, r.height() / 28, 10));
        fitLegend();
    });

    connect(Chart1, &QCustomPlot::legendClick, this, [this](QCPLegend*, QCPAbstractLegendItem* item, QMouseEvent*) {
        if (auto* entry = qobject_cast<QCPPlottableLegendItem*>(item)) {
            entry->plottable()->setVisible(!entry->plottable()->visible());
            Chart1->replot(QCustomPlot::rpQueuedReplot);
        }
    });
    connect(Chart1, &QCustomPlot::axisClick, this, [this](QCPAxis* axis, QCPAxis::SelectablePart, QMouseEvent* e) {
        if (e->button() == Qt::LeftButton) guard([this, axis] { Chart1ClickAxis(axis); });
    });

    ChartActionCopy1 = new QAction(QStringLiteral("&Copy"), this);
    ChartActionCopy1->setObjectName(QStringLiteral("ChartActionCopy1"));
    ChartActionCopy1->setStatusTip(QStringLiteral("Copy to Clipboard"));
    connect(ChartActionCopy1, &QAction::triggered, this, [this] { guard([this] { ChartActionCopy1Execute(); }); });
    ChartActionSave1 = new QAction(QStringLiteral("&Save..."), this);
    ChartActionSave1->setObjectName(QStringLiteral("ChartActionSave1"));
    ChartActionSave1->setStatusTip(QStringLiteral("Save Chart"));
    connect(ChartActionSave1, &QAction::triggered, this, [this] {
        guard([this] {
            const QString name = QFileDialog::getSaveFileName(this, QStringLiteral("Save Chart"), paths::dataDir(),
                                                              QStringLiteral("PNG image (*.png)"));
            if (!name.isEmpty()) ChartActionSave1Accept(name);
        });
    });
    QMenu* chartMenu = PopupActionBar1->addMenu(QStringLiteral("Chart"));
    chartMenu->setObjectName(QStringLiteral("Chart2"));
    chartMenu->addAction(ChartActionCopy1);
    chartMenu->addAction(ChartActionSave1);
    Chart1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Chart1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) { popup(Chart1, pos); });
}

ChildWindowInfo TMDIGraph::windowInfo() const
{
    ChildWindowInfo info;
    info.kind = ChildWindowInfo::Graph;
    info.screenNumber = ScreenNumber;
    info.layout = mainWindowFontLayout();
    info.layout.Color = 0;
    return info;
}

QCPGraph* TMDIGraph::Series(int j) const { return Chart1->graph(j); }
int TMDIGraph::SeriesCount() const { return Chart1->graphCount(); }

void TMDIGraph::styleBottomAxis()
{
    QCPAxis* x = Chart1->xAxis;
    if (!x->ticker().dynamicCast<TimeAxisTicker>()) {
        // The plotting area's width follows from the chart's, since only the bottom margin is
        // automatic; the axis asks for its ticks before the layout has been redone.
        x->setTicker(QSharedPointer<TimeAxisTicker>::create([chart = Chart1] {
            const QMargins outer = chart->plotLayout()->margins();
            const QMargins inner = chart->axisRect()->margins();
            return chart->viewport().width() - outer.left() - outer.right() - inner.left() - inner.right();
        }));
    }
    x->setLabel(QStringLiteral("DATE / TIME"));
    x->setBasePen(QPen(yellow));
    x->setTickPen(QPen(yellow));
    x->setSubTickPen(QPen(yellow));
    x->setTickLabelColor(yellow);
    x->setLabelColor(yellow);
    x->setTickLabelFont(chartFont());
    x->setLabelFont(chartFont());
    x->grid()->setPen(QPen(QColor(255, 255, 255, 60), 1, Qt::DotLine));
}

QString TMDIGraph::emptyNotice() const
{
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
    Chart1->xAxis->setTickLabels(notice.isEmpty());
}

void TMDIGraph::replotLater()
{
    if (!restoring()) Chart1->replot(QCustomPlot::rpQueuedReplot);
}

void TMDIGraph::restoreFinished() { Chart1->replot(QCustomPlot::rpQueuedReplot); }

void TMDIGraph::RebuildDisplay()
{
    DataUpdateFlag = mask() >= 1 ? 1 : 0;

    Chart1->clearGraphs();
    for (QCPAxis* a : std::as_const(axes_)) Chart1->axisRect()->removeAxis(a);
    axes_.clear();

    QCPLegend* legend = Chart1->legend;
    const QList<int> slots = choice().ticked();
    for (int s : slots) {
        styleBottomAxis();
        QCPAxis* axis = Chart1->axisRect()->addAxis(QCPAxis::atLeft);
        QCPGraph* g = Chart1->addGraph(Chart1->xAxis, axis);
        g->setName(channelTitle(s));
        g->setLineStyle(QCPGraph::lsLine);
        g->setAdaptiveSampling(true);
        // The chart's own colour: the first of its palette no earlier series has.
        QColor colour = qColor(seriesPalette().first());
        for (const Rgb& rgb : seriesPalette()) {
            const QColor c = qColor(rgb);
            bool used = false;
            for (int j = 0; j + 1 < Chart1->graphCount(); ++j) used = used || Chart1->graph(j)->pen().color() == c;
            if (!used) {
                colour = c;
                break;
            }
        }
        g->setPen(QPen(colour, 1));
        axes_.append(axis);
    }

    const int n = int(axes_.size());
    for (int j = 0; j < n; ++j) {
        QCPAxis* axis = axes_[j];
        QCPGraph* g = Chart1->graph(j);
        axis->setOffset(axisStep * j);
        QMargins m = Chart1->axisRect()->margins();
        m.setLeft(axisStep * n);
        Chart1->axisRect()->setMargins(m);
        axis->grid()->setVisible(false);
        axis->setTickLabelFont(chartFont());
        axis->setLabelFont(chartFont());
        axis->setBasePen(QPen(yellow));
        axis->setTickPen(QPen(yellow));
        axis->setSubTickPen(QPen(yellow));
        axis->setTickLabelColor(yellow);
        axis->setLabelColor(yellow);
        axis->setTicker(QSharedPointer<ChannelAxisTicker>::create());
        axis->setNumberFormat(QStringLiteral("f"));
        axis->setNumberPrecision(2);
        axis->setTickLabelPadding(3);
        axis->setLabelPadding(2);
        axis->setTickLengthOut(3);
        axis->setTickLengthIn(0);
        axis->setSubTicks(false);
        axis->setLabel(g->name());
        axis->setRangeReversed(false);
        if (const auto rule = seriesColourRule(g->name()))
            g->setPen(QPen(QColor(rule->r, rule->g, rule->b), 1, Qt::SolidLine));

        auto* entry = new CheckLegendItem(legend, g);
        entry->setTextColor(g->pen().color());
        legend->addItem(entry);
    }
    legend->setVisible(n > 0);
    Chart1->axisRect()->setRangeZoomAxes({Chart1->xAxis}, axes_);
    showWhetherEmpty();

    replotLater();
    InitialUpdate();
}

void TMDIGraph::InitialUpdate()
{
    if (DataUpdateFlag != 1) return;
    const SampleBuffer& buffer = state().Samples;
    const QVector<double> keys = graphKeys(buffer);
    // Rows are normally in time order; otherwise the chart sorts them itself.
    const bool sorted = std::is_sorted(keys.begin(), keys.end());
    const QList<int> slots = choice().ticked();
    QVector<QCPGraphData> points(keys.size());
    for (int j = 0; j < slots.size() && j < Chart1->graphCount(); ++j) {
        for (int i = 0; i < keys.size(); ++i) points[i] = QCPGraphData(keys[i], graphValue(buffer.value(slots[j], i)));
        QCPGraph* g = Chart1->graph(j);
        g->data()->set(points, sorted);
        g->rescaleValueAxis(false, false);
    }
    Chart1->xAxis->rescale(false);
    showWhetherEmpty();
    replotLater();
    host().processMessages();
}

void TMDIGraph::fitLegend()
{
    // Entries flow into as many columns as the chart is wide. The legend is a grid: once it
    // wraps, its last row has empty cells, so it is walked by its entries, not by its cells.
    QCPLegend* legend = Chart1->legend;
    int widest = 1;
    for (QCPLayoutElement* e : legend->elements(false))
        if (e) widest = qMax(widest, e->minimumOuterSizeHint().width() + legend->columnSpacing());
    const int columns = qMax(1, (Chart1->width() - 20) / widest);
    // The grid places entries by its wrap only as they are added: the ones there are laid out
    // again, or a wider chart would keep them in one squeezed row.
    if (legend->wrap() != columns || legend->columnCount() > columns) {
        legend->setWrap(columns);
        legend->setFillOrder(QCPLayoutGrid::foColumnsFirst, true);
    }
}

bool TMDIGraph::isDateTimeAxis(QCPAxis* axis) const
{
    if (axis != Chart1->xAxis) return false;
    for (int j = 0; j < Chart1->graphCount(); ++j)
        if (Chart1->graph(j)->visible()) return true;
    return false;
}

void TMDIGraph::Chart1ClickAxis(QCPAxis* axis)
{
    if (!axis || isDateTimeAxis(axis)) return;
    if (TChartScaleDlg* dlg = forms().ChartScaleDlg) dlg->showForAxis(axis->label());
    const auto& s = state();
    if (s.ChartScaleAuto != 0)
        rescaleShown(axis);
    else
        axis->setRange(s.ChartScaleMin, s.ChartScaleMax);
    Chart1->replot(QCustomPlot::rpQueuedReplot);
}

void TMDIGraph::ChartActionCopy1Execute() { QGuiApplication::clipboard()->setPixmap(Chart1->toPixmap()); }

void TMDIGraph::ChartActionSave1Accept(const QString& fileName)
{
    QString name = fileName;
    if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".png");
    if (!Chart1->savePng(name))
        throw Error(QStringLiteral("The chart cannot be saved as \"%1\".").arg(QDir::toNativeSeparators(name)));
}

TMDIGraph* openGraphWindow(TMainForm& main)
{
    auto* w = new TMDIGraph(main);
    QMdiSubWindow* sub = main.addChild(w);
    sub->show();
    main.mdiArea()->setActiveSubWindow(sub);
    placeDisplayWindow(sub);
    w->startUp();
    return w;
}

}  // namespace kvr::ui
