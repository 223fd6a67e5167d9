#pragma once
#include <QFont>
#include <QList>
#include <QString>
#include <functional>

#include "displays/GraphData.h"
#include "displays/plot/QCustomPlotInclude.h"

namespace kvr::ui {

// The look the time-series charts share: the graph window's chart and the deployment graph,
// on screen or drawn offscreen by `kvr plot`.

constexpr int axisStep = 60;   // pixels between the channel axes
constexpr int laneMargin = 6;  // pixels above and below a lane's plotting area
QFont chartFont(int points = 8);
// The colour of the plotting areas, which traces and marks must stand out from.
Rgb plotBackground();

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
            bool inside = false;
            for (const QCPAxisRect* rect : axisRects()) inside = inside || rect->rect().contains(e->pos());
            setSelectionRectMode(inside ? QCP::srmCustom : QCP::srmNone);
            QCustomPlot::mousePressEvent(e);
        }
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!panning_) {
            QCustomPlot::mouseMoveEvent(e);
            return;
        }
        // Only the directions the plotting area drags in: a chart whose value axes fit what is
        // in view pans in time alone.
        for (QCPAxis* axis : axisRect()->axes()) {
            if (!axis->visible() || !(axisRect()->rangeDrag() & axis->orientation())) continue;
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

// Value axis ticks on multiples of a round step (1, 2, 2.5 or 5 times a power of ten), no more
// of them than the tick count asks for.
class RoundStepTicker : public QCPAxisTicker {
protected:
    double getTickStep(const QCPRange& range) override;
};

// Panel gradient and body, hidden left, top and right axes, the legend in a row at the top,
// wheel and rectangle zoom.
void styleChart(QCustomPlot* chart);
// Line, ticks, labels and title of an axis in one colour.
void colourAxis(QCPAxis* axis, const QColor& colour);
// The date-and-time axis: labels that never overlap, the title "DATE / TIME", yellow.
void styleBottomAxis(QCustomPlot* chart);
// The same look for another time axis of the chart, which takes the ticks of its xAxis.
void styleTimeAxis(QCustomPlot* chart, QCPAxis* x);
// A time axis between lanes: its grid and a faint line, no labels.
void quietTimeAxis(QCPAxis* x);
// A graph titled `title` against a new left axis of its own, in the chart's next free colour;
// `make` builds the graph on its axes when it is not a plain QCPGraph.
// `lane` puts it there instead of in the chart's own axis rect.
using GraphMaker = std::function<QCPGraph*(QCPAxis* key, QCPAxis* value)>;
QCPGraph* addChannelGraph(QCustomPlot* chart, const QString& title, const GraphMaker& make = {},
                          QCPAxisRect* lane = nullptr);
// A plotting area for a lane at row `row` of the chart's layout: the panel colour, the margins
// of the chart's own axis rect left and right, a quiet time axis
// that always shows the range of the chart's xAxis and passes its zooms on to it.
QCPAxisRect* addLaneRect(QCustomPlot* chart, int row);
// Places and styles the channel axes (axis j 60 x j pixels left of the plotting area), colours
// their graphs by title and lists them in the legend with check boxes.
void styleChannelAxes(QCustomPlot* chart, const QList<QCPAxis*>& axes);
// Channel axis labels and legend columns spaced for the chart's size (before every replot).
void fitToSize(QCustomPlot* chart, const QList<QCPAxis*>& axes);
// The axis fitted to the graphs on it that are shown.
void rescaleShown(QCPAxis* axis);

}  // namespace kvr::ui
