#include "displays/plot/ChartLook.h"

#include <cmath>

#include "displays/Contrast.h"
#include "displays/GraphData.h"
#include "displays/TimeAxis.h"
#include "displays/plot/ChannelGraph.h"

namespace kvr::ui {

namespace {
const QColor yellow(255, 255, 0);
const QColor panelColour(0, 0, 64);
const QColor gradientStart(153, 169, 234);
const QColor gradientEnd(128, 255, 255);
const QColor legendSilver(192, 192, 192);
const QString chartDateTimeFormat = QStringLiteral("dd/MM/yy hh:mm:ss");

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
        const QRect text(icon.right() + mParentLegend->iconTextPadding(), r.top(),
                         fm.horizontalAdvance(mPlottable->name()) + 2, r.height());
        // Swatch and text stand on a dark plate, as the traces do on the chart body: on the
        // silver alone the light series colours (a silver trace above all) could not be seen.
        const Rgb plate = legendTextPlate();
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(plate.r, plate.g, plate.b));
        painter->drawRect(QRect(icon.left() - 2, r.top(), text.right() - icon.left() + 5, r.height()));
        QPen line = mPlottable->pen();
        line.setWidthF(2);
        painter->setPen(line);
        painter->drawLine(QLineF(icon.left(), icon.center().y() + 0.5, icon.right() + 1, icon.center().y() + 0.5));
        painter->setPen(QPen(mTextColor));
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, mPlottable->name());
    }
    QSize minimumOuterSizeHint() const override
    {
        return QCPPlottableLegendItem::minimumOuterSizeHint() + QSize(box + gap + 4, 0);
    }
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
        for (const QCPAxisRect* lane : mParentPlot->axisRects()) body = body.united(lane->outerRect());
        if (mParentPlot->legend->visible()) body = body.united(mParentPlot->legend->outerRect());
        painter->fillRect(body, panelColour);
    }
};

}  // namespace

double RoundStepTicker::getTickStep(const QCPRange& range)
{
    return roundTickStep(range.lower, range.upper, tickCount());
}

QFont chartFont(int points)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(points);
    return f;
}

Rgb plotBackground() { return {panelColour.red(), panelColour.green(), panelColour.blue()}; }

void styleChart(QCustomPlot* chart)
{
    chart->setLocale(QLocale::c());
    chart->setFont(chartFont());
    chart->setAutoAddPlottableToLegend(false);

    // Panel: the gradient, framing the chart body and plotting area in the panel colour.
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0, gradientStart);
    gradient.setColorAt(1, gradientEnd);
    chart->setBackground(QBrush(gradient));
    chart->addLayer(QStringLiteral("panel"), chart->layer(QStringLiteral("background")), QCustomPlot::limBelow);
    new ChartBody(chart);

    QCPAxisRect* rect = chart->axisRect();
    rect->setBackground(QBrush(panelColour));
    rect->setAutoMargins(QCP::msBottom);
    // Room on the right for half a date-time label, which is centred on its tick.
    const int halfLabel = QFontMetrics(chartFont()).horizontalAdvance(QStringLiteral("00/00/00 00:00:00")) / 2 + 4;
    rect->setMargins(QMargins(10, 5, halfLabel, 5));
    chart->plotLayout()->setMargins(QMargins(6, 6, 6, 6));

    // Left, right and top axes hidden; the channel axes are added per series.
    for (QCPAxis* hidden : {chart->yAxis, chart->xAxis2, chart->yAxis2}) {
        hidden->setVisible(false);
        hidden->grid()->setVisible(false);
    }
    styleBottomAxis(chart);

    // Legend at the top, listing the series side by side.
    QCPLegend* legend = chart->legend;
    rect->insetLayout()->take(legend);
    chart->plotLayout()->insertRow(0);
    chart->plotLayout()->addElement(0, 0, legend);
    chart->plotLayout()->setRowStretchFactor(0, 0.001);
    chart->plotLayout()->setRowSpacing(0);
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

    // Zoom with the wheel and a left-button rectangle; pan with the middle button.
    chart->setInteractions(QCP::iRangeZoom);
    chart->setSelectionRectMode(QCP::srmCustom);
    chart->selectionRect()->setPen(QPen(Qt::white, 1, Qt::DashLine));
}

void colourAxis(QCPAxis* axis, const QColor& colour)
{
    axis->setBasePen(QPen(colour));
    axis->setTickPen(QPen(colour));
    axis->setSubTickPen(QPen(colour));
    axis->setTickLabelColor(colour);
    axis->setLabelColor(colour);
}

void styleBottomAxis(QCustomPlot* chart) { styleTimeAxis(chart, chart->xAxis); }

void styleTimeAxis(QCustomPlot* chart, QCPAxis* x)
{
    if (x != chart->xAxis) {
        x->setTicker(chart->xAxis->ticker());
    } else if (!x->ticker().dynamicCast<TimeAxisTicker>()) {
        // The plotting area's width follows from the chart's, since only the bottom margin is
        // automatic; the axis asks for its ticks before the layout has been redone.
        x->setTicker(QSharedPointer<TimeAxisTicker>::create([chart] {
            const QMargins outer = chart->plotLayout()->margins();
            const QMargins inner = chart->axisRect()->margins();
            return chart->viewport().width() - outer.left() - outer.right() - inner.left() - inner.right();
        }));
    }
    x->setLabel(QStringLiteral("DATE / TIME"));
    x->setTickLabels(true);
    x->setTickLengthIn(5);
    x->setTickLengthOut(0);
    colourAxis(x, yellow);
    x->setTickLabelFont(chartFont());
    x->setLabelFont(chartFont());
    x->grid()->setPen(QPen(QColor(255, 255, 255, 60), 1, Qt::DotLine));
    x->grid()->setVisible(true);
}

void quietTimeAxis(QCPAxis* x)
{
    x->setLabel(QString());
    x->setTickLabels(false);
    x->setTickLengthOut(0);
    x->setTickLengthIn(0);
    x->setSubTicks(false);
    x->setBasePen(QPen(QColor(255, 255, 0, 110)));
}

QCPAxisRect* addLaneRect(QCustomPlot* chart, int row)
{
    auto* lane = new QCPAxisRect(chart, false);
    // Eight lanes in a small window still leave the legend its rows.
    lane->setMinimumSize(50, 16);
    chart->plotLayout()->insertRow(row);
    chart->plotLayout()->addElement(row, 0, lane);
    lane->setBackground(QBrush(panelColour));
    lane->setAutoMargins(QCP::msNone);
    const QMargins m = chart->axisRect()->margins();
    lane->setMargins(QMargins(m.left(), laneMargin, m.right(), laneMargin));
    QCPAxis* time = lane->addAxis(QCPAxis::atBottom);
    styleTimeAxis(chart, time);
    quietTimeAxis(time);
    time->setRange(chart->xAxis->range());
    lane->setRangeZoom(Qt::Horizontal);
    lane->setRangeDrag(Qt::Horizontal);
    lane->setRangeZoomAxes({time}, {});
    // Every lane shows the chart's time range: a zoom in one is a zoom in all.
    QObject::connect(time, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), chart->xAxis,
                     [axis = chart->xAxis](const QCPRange& r) { axis->setRange(r); });
    QObject::connect(chart->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), time,
                     [time](const QCPRange& r) { time->setRange(r); });
    return lane;
}

QCPGraph* addChannelGraph(QCustomPlot* chart, const QString& title, const GraphMaker& make, QCPAxisRect* lane)
{
    QCPAxisRect* rect = lane ? lane : chart->axisRect();
    QCPAxis* axis = rect->addAxis(QCPAxis::atLeft);
    QCPAxis* time = rect->axis(QCPAxis::atBottom);
    // The chart takes the graph over as addGraph would.
    QCPGraph* g = make ? make(time, axis) : new ChannelGraph(time, axis);
    g->setName(title);
    g->setLineStyle(QCPGraph::lsLine);
    g->setAdaptiveSampling(true);
    // The chart's own colour: the first of its palette no earlier series has.
    const auto qcolor = [](Rgb c) { return QColor(c.r, c.g, c.b); };
    QColor colour = qcolor(seriesPalette().front());
    for (const Rgb& rgb : seriesPalette()) {
        const QColor c = qcolor(rgb);
        bool used = false;
        for (int j = 0; j + 1 < chart->graphCount(); ++j) used = used || chart->graph(j)->pen().color() == c;
        if (!used) {
            colour = c;
            break;
        }
    }
    g->setPen(QPen(colour, 1));
    return g;
}

void styleChannelAxes(QCustomPlot* chart, const QList<QCPAxis*>& axes)
{
    QCPLegend* legend = chart->legend;
    const int n = int(axes.size());
    for (int j = 0; j < n; ++j) {
        QCPAxis* axis = axes[j];
        QCPGraph* g = axis->graphs().value(0);
        axis->setOffset(axisStep * j);
        QMargins m = chart->axisRect()->margins();
        m.setLeft(axisStep * n);
        chart->axisRect()->setMargins(m);
        axis->grid()->setVisible(false);
        axis->setTickLabelFont(chartFont());
        axis->setLabelFont(chartFont());
        colourAxis(axis, yellow);
        axis->setTicker(QSharedPointer<ChannelAxisTicker>::create());
        axis->setNumberFormat(QStringLiteral("f"));
        axis->setNumberPrecision(2);
        axis->setTickLabelPadding(3);
        axis->setLabelPadding(2);
        axis->setTickLengthOut(3);
        axis->setTickLengthIn(0);
        axis->setSubTicks(false);
        axis->setRangeReversed(false);
        if (!g) continue;
        axis->setLabel(g->name());
        if (const auto rule = seriesColourRule(g->name()))
            g->setPen(QPen(QColor(rule->r, rule->g, rule->b), 1, Qt::SolidLine));
        // A trace too dark for the panel gets a lighter shade of its colour.
        const QColor c = g->pen().color();
        const Rgb shade =
            legibleShade({c.red(), c.green(), c.blue()}, {panelColour.red(), panelColour.green(), panelColour.blue()});
        g->setPen(QPen(QColor(shade.r, shade.g, shade.b), 1, Qt::SolidLine));

        auto* entry = new CheckLegendItem(legend, g);
        entry->setTextColor(g->pen().color());
        legend->addItem(entry);
    }
    legend->setVisible(n > 0);
    chart->axisRect()->setRangeZoomAxes({chart->xAxis}, axes);
}

void fitToSize(QCustomPlot* chart, const QList<QCPAxis*>& axes)
{
    for (QCPAxis* a : axes) a->ticker()->setTickCount(qBound(2, a->axisRect()->rect().height() / 28, 10));
    // Entries flow into as many columns as the chart is wide. The legend is a grid: once it
    // wraps, its last row has empty cells, so it is walked by its entries, not by its cells.
    QCPLegend* legend = chart->legend;
    int widest = 1;
    for (QCPLayoutElement* e : legend->elements(false))
        if (e) widest = qMax(widest, e->minimumOuterSizeHint().width() + legend->columnSpacing());
    const int columns = qMax(1, (chart->width() - 20) / widest);
    // The grid places entries by its wrap only as they are added: the ones there are laid out
    // again, or a wider chart would keep them in one squeezed row.
    if (legend->wrap() != columns || legend->columnCount() > columns) {
        legend->setWrap(columns);
        legend->setFillOrder(QCPLayoutGrid::foColumnsFirst, true);
    }
}

void rescaleShown(QCPAxis* axis)
{
    bool anyShown = false;
    for (QCPAbstractPlottable* p : axis->plottables()) anyShown = anyShown || p->visible();
    axis->rescale(anyShown);
}
}  // namespace kvr::ui
