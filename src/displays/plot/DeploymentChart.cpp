#include "displays/plot/DeploymentChart.h"

#include <QFileInfo>
#include <algorithm>
#include <thread>

#include "core/Error.h"
#include "displays/plot/ChartPicture.h"

namespace kvr::ui {

DeploymentChart::DeploymentChart(QCustomPlot* chart, std::shared_ptr<const DeploymentData> data)
    : chart_(chart), data_(inTimeOrder(std::move(data)))
{
    // The channels' levels are independent: half of them are built on a second thread.
    const size_t n = data_->values.size();
    levels_.resize(n);
    auto build = [this](size_t first, size_t step) {
        for (size_t c = first; c < levels_.size(); c += step)
            levels_[c] = std::make_unique<MinMaxLevels>(data_->values[c]);
    };
    if (n > 1 && data_->times.size() > 100000) {
        std::thread other(build, 1, 2);
        build(0, 2);
        other.join();
    } else {
        build(0, 1);
    }
    styleChart(chart_);
    // Time zooms; each channel axis fits what is in view.
    chart_->axisRect()->setRangeZoom(Qt::Horizontal);
    chart_->axisRect()->setRangeDrag(Qt::Horizontal);
    QObject::connect(chart_->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), chart_,
                     [this](const QCPRange&) { redraw(); });
    QObject::connect(chart_, &QCustomPlot::beforeReplot, chart_, [this] { fitToSize(chart_, axes_); });
    const QCPRange all = fullRange();
    chart_->xAxis->setRange(all.lower, all.upper);
}

QCPRange DeploymentChart::fullRange() const
{
    if (data_->times.empty()) return QCPRange(0, 1);
    const double first = data_->times.front();
    const double last = data_->times.back();
    // One sample still gets a range a minute wide to sit in.
    return last > first ? QCPRange(first, last) : QCPRange(first - 30, first + 30);
}

void DeploymentChart::setChannels(const QList<int>& channels)
{
    chart_->clearGraphs();
    for (QCPAxis* a : std::as_const(axes_)) chart_->axisRect()->removeAxis(a);
    axes_.clear();
    channels_.clear();
    for (int c : channels) {
        if (c < 0 || c >= data_->channelCount() || channels_.contains(c)) continue;
        channels_.append(c);
    }
    std::sort(channels_.begin(), channels_.end());
    for (int c : std::as_const(channels_)) {
        styleBottomAxis(chart_);
        QCPGraph* g = addChannelGraph(chart_, data_->title(c));
        g->setAdaptiveSampling(false);  // the points are already one or two per pixel column
        axes_.append(g->valueAxis());
    }
    styleChannelAxes(chart_, axes_);
    chart_->axisRect()->setRangeZoomAxes({chart_->xAxis}, {});
    redraw();
}

void DeploymentChart::setRange(double from, double to) { chart_->xAxis->setRange(from, to); }

MinMax DeploymentChart::extremes(int channel, double from, double to) const
{
    const auto& t = data_->times;
    const size_t a = size_t(std::lower_bound(t.begin(), t.end(), from) - t.begin());
    const size_t b = size_t(std::upper_bound(t.begin(), t.end(), to) - t.begin());
    return levels_[size_t(channel)]->range(a, b);
}

void DeploymentChart::redraw()
{
    if (drawing_) return;
    drawing_ = true;
    const QCPRange range = chart_->xAxis->range();
    int columns = chart_->axisRect()->width();
    if (columns < 16) columns = qMax(16, chart_->width() - axisStep * int(axes_.size()) - 120);
    for (int j = 0; j < channels_.size(); ++j) {
        const int c = channels_[j];
        envelopePoints(data_->times, data_->values[size_t(c)], *levels_[size_t(c)], range.lower, range.upper, columns,
                       points_);
        QVector<QCPGraphData> pts(qsizetype(points_.keys.size()));
        for (size_t i = 0; i < points_.keys.size(); ++i)
            pts[qsizetype(i)] = QCPGraphData(points_.keys[i], points_.values[i]);
        QCPGraph* g = chart_->graph(j);
        g->data()->set(pts, true);
        const MinMax m = extremes(c, range.lower, range.upper);
        if (!m.empty()) {
            const double pad = m.max > m.min ? (m.max - m.min) * 0.04 : qMax(0.5, std::abs(m.min) * 0.01);
            axes_[j]->setRange(m.min - pad, m.max + pad);
        }
    }
    drawing_ = false;
    chart_->replot(QCustomPlot::rpQueuedReplot);
}

qsizetype DeploymentChart::nearestRow(double t) const
{
    const auto& times = data_->times;
    if (times.empty()) return -1;
    const auto it = std::lower_bound(times.begin(), times.end(), t);
    qsizetype i = it - times.begin();
    if (i >= qsizetype(times.size())) return qsizetype(times.size()) - 1;
    if (i > 0 && t - times[size_t(i - 1)] <= times[size_t(i)] - t) --i;
    return i;
}

void DeploymentChart::save(const QString& path, int width, int height)
{
    const std::optional<PictureFormat> format = pictureFormat(path);
    if (!format) throw Error(QStringLiteral("\"%1\": a picture is written as .png, .pdf or .svg.").arg(path));
    // Lay the chart out at the picture's size first, so the pixel columns are the picture's:
    // a chart that is not on screen gets no resize event, so its viewport is set here.
    chart_->resize(width, height);
    chart_->setViewport(QRect(0, 0, width, height));
    chart_->replot(QCustomPlot::rpImmediateRefresh);
    redraw();
    chart_->replot(QCustomPlot::rpImmediateRefresh);
    saveChartPicture(chart_, path, *format, width, height, {data_->fileName}, QFileInfo(data_->fileName).fileName());
}

}  // namespace kvr::ui
