#pragma once
#include <QFont>
#include <QList>
#include <QString>
#include <functional>

#include "displays/plot/QCustomPlotInclude.h"

namespace kvr::ui {

// The look the time-series charts share: the graph window's chart and the deployment graph,
// on screen or drawn offscreen by `kvr plot`.

constexpr int axisStep = 60;  // pixels between the channel axes
QFont chartFont(int points = 8);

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

// Panel gradient and body, hidden left, top and right axes, the legend in a row at the top,
// wheel and rectangle zoom.
void styleChart(QCustomPlot* chart);
// The date-and-time axis: labels that never overlap, the title "DATE / TIME", yellow.
void styleBottomAxis(QCustomPlot* chart);
// A graph titled `title` against a new left axis of its own, in the chart's next free colour;
// `make` builds the graph on its axes when it is not a plain QCPGraph.
using GraphMaker = std::function<QCPGraph*(QCPAxis* key, QCPAxis* value)>;
QCPGraph* addChannelGraph(QCustomPlot* chart, const QString& title, const GraphMaker& make = {});
// Places and styles the channel axes (axis j 60 x j pixels left of the plotting area), colours
// their graphs by title and lists them in the legend with check boxes.
void styleChannelAxes(QCustomPlot* chart, const QList<QCPAxis*>& axes);
// Channel axis labels and legend columns spaced for the chart's size (before every replot).
void fitToSize(QCustomPlot* chart, const QList<QCPAxis*>& axes);
// The axis fitted to the graphs on it that are shown.
void rescaleShown(QCPAxis* axis);

}  // namespace kvr::ui
