#include "displays/plot/DeploymentChart.h"

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>
#include <thread>

#include "core/Error.h"
#include "displays/Contrast.h"
#include "displays/plot/ChartPicture.h"
#include "displays/plot/EnvelopeGraph.h"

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
    gapSeconds_ = 5 * typicalInterval(data_->times);
    rows_ = gapRows_ = data_->times.size();
    styleChart(chart_);
    // Said in the chart body while there are no rows (a capture that has not yet stored any),
    // instead of an axis of 01/01/70; centred in the whole chart, whose plotting areas may be
    // narrow strips then.
    noRows_ = new QCPItemText(chart_);
    noRows_->setClipToAxisRect(false);
    noRows_->position->setType(QCPItemPosition::ptViewportRatio);
    noRows_->position->setCoords(0.5, 0.5);
    noRows_->setPositionAlignment(Qt::AlignCenter);
    noRows_->setTextAlignment(Qt::AlignCenter);
    noRows_->setColor(Qt::white);
    noRows_->setFont(chartFont(10));
    noRows_->setLayer(QStringLiteral("legend"));
    // Time zooms; each channel axis fits what is in view.
    chart_->axisRect()->setRangeZoom(Qt::Horizontal);
    chart_->axisRect()->setRangeDrag(Qt::Horizontal);
    QObject::connect(chart_->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), chart_,
                     [this](const QCPRange&) { redraw(); });
    QObject::connect(chart_, &QCustomPlot::beforeReplot, chart_, [this] { fitToSize(chart_, axes_); });
    QObject::connect(chart_, &QCustomPlot::afterLayout, chart_, [this] { balanceLanes(); });
    const QCPRange all = fullRange();
    chart_->xAxis->setRange(all.lower, all.upper);
}

namespace {
// First and last time of the first `rows` samples.
QCPRange span(const std::vector<double>& times, size_t rows)
{
    if (rows == 0) return QCPRange(0, 1);
    const double first = times.front();
    const double last = times[rows - 1];
    // One sample still gets a range a minute wide to sit in.
    return last > first ? QCPRange(first, last) : QCPRange(first - 30, first + 30);
}
}  // namespace

QCPRange DeploymentChart::fullRange() const { return span(data_->times, data_->times.size()); }

void DeploymentChart::dataGrew()
{
    const std::vector<double>& times = data_->times;
    const size_t rows = times.size();
    if (rows == rows_) return;
    // Where the view stood against the rows taken in before: a series that shrank (started
    // again) is shown whole.
    const bool shrank = rows < rows_;
    const QCPRange before = span(times, shrank ? 0 : rows_);
    const QCPRange view = chart_->xAxis->range();
    const bool whole = shrank || rows_ == 0 || (view.lower <= before.lower && view.upper >= before.upper);
    const bool atEnd = view.upper >= before.upper;
    rows_ = rows;
    for (auto& l : levels_) l->extend();
    // The usual step settles as the rows come in; its estimate costs the same for any length,
    // but need not be made for every few rows of a long series.
    if (shrank || gapSeconds_ == 0 || rows - gapRows_ > gapRows_ / 8) {
        gapSeconds_ = 5 * typicalInterval(times);
        gapRows_ = rows;
    }
    for (int i = 0; i < chart_->graphCount(); ++i)
        if (auto* g = dynamic_cast<EnvelopeGraph*>(chart_->graph(i))) {
            g->dataGrew(gapSeconds_);
            g->flagsChanged();
        }
    const QCPRange after = fullRange();
    if (whole) {
        setRange(after.lower, after.upper);
    } else if (atEnd) {
        const double by = after.upper - before.upper;
        setRange(view.lower + by, view.upper + by);
    }
    redraw();
}

QString DeploymentChart::emptyNotice() const
{
    return data_->times.empty() ? QStringLiteral("No samples to show.") : QString();
}

void DeploymentChart::showWhetherEmpty()
{
    const QString notice = emptyNotice();
    noRows_->setText(notice);
    noRows_->setVisible(!notice.isEmpty());
    // The time axis that carries the labels: the lowest lane's.
    QCPAxis* time = rects_.isEmpty() ? chart_->xAxis : rects_.last()->axis(QCPAxis::atBottom);
    time->setTickLabels(notice.isEmpty());
}

void DeploymentChart::clearChannels()
{
    chart_->clearGraphs();
    for (QCPItemText* label : std::as_const(laneLabels_)) chart_->removeItem(label);
    laneLabels_.clear();
    for (QCPItemStraightLine* line : std::as_const(cursorLines_)) chart_->removeItem(line);
    cursorLines_.clear();
    if (marker_) chart_->removeItem(marker_);
    marker_ = nullptr;
    for (QCPAxis* a : std::as_const(axes_))
        if (a->axisRect() == chart_->axisRect()) chart_->axisRect()->removeAxis(a);
    // The lanes below the chart's own axis rect go with their axes.
    for (QCPAxisRect* rect : std::as_const(rects_))
        if (rect != chart_->axisRect()) chart_->plotLayout()->remove(rect);
    chart_->plotLayout()->simplify();
    axes_.clear();
    rects_.clear();
}

void DeploymentChart::setArrangement(Arrangement arrangement)
{
    if (arrangement == arrangement_) return;
    arrangement_ = arrangement;
    setChannels(QList<int>(channels_));
}

QCPAxisRect* DeploymentChart::plotRectAt(const QPointF& pos) const
{
    for (QCPAxisRect* rect : rects_)
        if (rect->rect().contains(pos.toPoint())) return rect;
    return nullptr;
}

void DeploymentChart::setChannels(const QList<int>& channels)
{
    clearChannels();
    channels_.clear();
    for (int c : channels) {
        if (c < 0 || c >= data_->channelCount() || channels_.contains(c)) continue;
        channels_.append(c);
    }
    std::sort(channels_.begin(), channels_.end());
    const bool lanes = arrangement_ == Arrangement::Lanes && channels_.size() > 1;
    // The chart's own axis rect (row 1, below the legend) is the top lane; the lowest lane's
    // time axis carries the labels.
    styleBottomAxis(chart_);
    for (int j = 0; j < channels_.size(); ++j) {
        const int c = channels_[j];
        QCPAxisRect* lane = lanes && j > 0 ? addLaneRect(chart_, 1 + j) : nullptr;
        QCPGraph* g = addChannelGraph(
            chart_, data_->title(c),
            [this, c](QCPAxis* key, QCPAxis* value) {
                return new EnvelopeGraph(key, value, data_->times, data_->values[size_t(c)], *levels_[size_t(c)],
                                         gapSeconds_);
            },
            lane);
        axes_.append(g->valueAxis());
        rects_.append(g->valueAxis()->axisRect());
    }
    if (rects_.isEmpty() || !lanes) rects_ = {chart_->axisRect()};
    chart_->axisRect()->setMinimumSize(50, lanes ? 16 : 50);
    if (lanes) {
        quietTimeAxis(chart_->xAxis);
        QCPAxisRect* lowest = rects_.last();
        styleTimeAxis(chart_, lowest->axis(QCPAxis::atBottom));
        lowest->setAutoMargins(QCP::msBottom);
    }
    styleChannelAxes(chart_, axes_);
    // Our own chart, not the graph window: each value axis in its trace's colour, so that an
    // axis is found by its line at a glance, with round steps (1, 2, 2.5 or 5 times a power of
    // ten) and as many decimals as the step needs.
    for (QCPAxis* axis : std::as_const(axes_)) {
        const QCPGraph* g = axis->graphs().value(0);
        if (!g) continue;
        const QColor colour = g->pen().color();
        colourAxis(axis, colour);
        axis->setTicker(QSharedPointer<RoundStepTicker>::create());
        axis->setNumberFormat(QStringLiteral("g"));
        axis->setNumberPrecision(6);
        if (!lanes) continue;
        // In a lane the axis stands alone at the lane's left; its title would not fit along a
        // low lane, so it is written across the lane's top left corner instead.
        axis->setOffset(0);
        QCPAxisRect* rect = axis->axisRect();
        QMargins m = rect->margins();
        m.setLeft(axisStep);
        rect->setMargins(m);
        auto* label = new QCPItemText(chart_);
        label->setClipAxisRect(rect);
        label->position->setType(QCPItemPosition::ptAxisRectRatio);
        label->position->setAxisRect(rect);
        label->position->setCoords(0, 0);
        label->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setPadding(QMargins(3, 1, 3, 1));
        label->setFont(chartFont());
        label->setColor(colour);
        const Rgb plate = legendTextPlate();
        label->setBrush(QBrush(QColor(plate.r, plate.g, plate.b, 200)));
        label->setText(axis->label());
        label->setLayer(QStringLiteral("legend"));
        axis->setLabel(QString());
        laneLabels_.append(label);
    }
    for (QCPAxisRect* rect : std::as_const(rects_)) rect->setRangeZoomAxes({rect->axis(QCPAxis::atBottom)}, {});
    giveFlags();
    redraw();
}

void DeploymentChart::setFlags(const DeploymentFlags* flags)
{
    flags_ = flags;
    giveFlags();
    chart_->replot(QCustomPlot::rpQueuedReplot);
}

void DeploymentChart::giveFlags()
{
    for (int j = 0; j < channels_.size() && j < chart_->graphCount(); ++j) {
        auto* g = dynamic_cast<ChannelGraph*>(chart_->graph(j));
        if (!g) continue;
        const int c = channels_[j];
        g->setFlagsShown(flagsShown_);
        if (flags_ && c < flags_->channelCount())
            g->setFlagSource({&data_->times, &data_->values[size_t(c)], &flags_->aggregate(c), &flags_->levels(c)});
        else
            g->clearFlagSource();
    }
}

void DeploymentChart::flagsChanged()
{
    giveFlags();
    chart_->replot(QCustomPlot::rpQueuedReplot);
}

void DeploymentChart::setFlagsShown(bool shown)
{
    flagsShown_ = shown;
    giveFlags();
    chart_->replot(QCustomPlot::rpQueuedReplot);
}

void DeploymentChart::setRange(double from, double to) { chart_->xAxis->setRange(from, to); }

MinMax DeploymentChart::extremes(int channel, double from, double to) const
{
    const auto& t = data_->times;
    const size_t a = size_t(std::lower_bound(t.begin(), t.end(), from) - t.begin());
    const size_t b = size_t(std::upper_bound(t.begin(), t.end(), to) - t.begin());
    return levels_[size_t(channel)]->range(a, b);
}

void DeploymentChart::balanceLanes()
{
    // The lowest lane also carries the time axis's labels below its plotting area, the top one
    // its own margins: each lane's row is given room for its plotting area plus its margins, so
    // that every plotting area is as tall as the others.
    QCPLayoutGrid* grid = chart_->plotLayout();
    const qsizetype n = rects_.size();
    if (n < 2 || grid->rowCount() < n + 1) return;
    const auto marginsOf = [](const QCPAxisRect* r) { return r->margins().top() + r->margins().bottom(); };
    const int total = rects_.last()->outerRect().bottom() - rects_.first()->outerRect().top();
    int margins = 0;
    for (const QCPAxisRect* r : std::as_const(rects_)) margins += marginsOf(r);
    const double each = double(total - margins) / double(n);
    if (each <= 0) return;
    QList<double> factors = grid->rowStretchFactors();
    bool changed = false;
    for (qsizetype j = 0; j < n; ++j) {
        const double want = each + marginsOf(rects_[j]);
        double& factor = factors[1 + j];
        if (std::abs(factor - want) > 0.5) {
            factor = want;
            changed = true;
        }
    }
    if (!changed) return;
    grid->setRowStretchFactors(factors);
    // Laid out again at once, before this drawing.
    grid->update(QCPLayoutElement::upMargins);
    grid->update(QCPLayoutElement::upLayout);
}

void DeploymentChart::redraw()
{
    // The points themselves are made as each graph is drawn, for the width it is drawn at;
    // what depends on the time range alone is set here: each channel axis fits what is in view.
    const QCPRange range = chart_->xAxis->range();
    for (int j = 0; j < channels_.size(); ++j) {
        const MinMax m = extremes(channels_[j], range.lower, range.upper);
        if (!m.empty()) {
            const double pad = m.max > m.min ? (m.max - m.min) * 0.04 : qMax(0.5, std::abs(m.min) * 0.01);
            axes_[j]->setRange(m.min - pad, m.max + pad);
        }
    }
    showWhetherEmpty();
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

DeploymentChart::Column DeploymentChart::columnAt(double x) const
{
    const QCPRange range = chart_->xAxis->range();
    const QRect area = chart_->axisRect()->rect();
    const int columns = qMax(1, area.width());
    const double width = range.size() / columns;
    const int c = qBound(0, int(std::floor(x - area.left())), columns - 1);
    Column out;
    out.from = range.lower + width * c;
    out.to = c + 1 == columns ? range.upper : range.lower + width * (c + 1);
    const auto& t = data_->times;
    // As the graphs count them: a sample on a boundary belongs to the column on its left.
    out.first = size_t(
        (c == 0 ? std::lower_bound(t.begin(), t.end(), out.from) : std::upper_bound(t.begin(), t.end(), out.from)) -
        t.begin());
    out.last = size_t(std::upper_bound(t.begin(), t.end(), out.to) - t.begin());
    if (out.last < out.first) out.last = out.first;
    return out;
}

DeploymentChart::Snap DeploymentChart::snapAt(double x, int reach) const
{
    Snap best;
    best.column = columnAt(x);
    // How far a column's samples reach beyond the pointer's column, in pixels, on each drawn
    // channel; pixels grow downwards.
    std::vector<MinMax> own(size_t(channels_.size()));
    for (int j = 0; j < channels_.size(); ++j)
        own[size_t(j)] = levels_[size_t(channels_[j])]->range(best.column.first, best.column.last);
    double most = 2;
    const QRect area = chart_->axisRect()->rect();
    for (int dx = -reach; dx <= reach; ++dx) {
        const double cx = x + dx;
        if (dx == 0 || cx < area.left() || cx >= area.right() + 1) continue;
        const Column col = columnAt(cx);
        if (col.count() == 0) continue;
        for (int j = 0; j < channels_.size(); ++j) {
            const MinMax m = levels_[size_t(channels_[j])]->range(col.first, col.last);
            if (m.empty()) continue;
            const MinMax& o = own[size_t(j)];
            const QCPAxis* axis = axes_[j];
            const double up = o.empty() ? 0 : axis->coordToPixel(o.max) - axis->coordToPixel(m.max);
            const double down = o.empty() ? 0 : axis->coordToPixel(m.min) - axis->coordToPixel(o.min);
            if (up > most || down > most) {
                most = std::max(up, down);
                best.column = col;
                best.channel = j;
                best.value = up >= down ? m.max : m.min;
            }
        }
    }
    return best;
}

namespace {
QString readoutTime(double seconds, const QString& format)
{
    return QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000.0), Qt::UTC).toString(format);
}
QString readoutValue(double v) { return std::isnan(v) ? QStringLiteral("-") : QString::number(v, 'g', 10); }
}  // namespace

QString DeploymentChart::readout(const Column& column) const
{
    const DeploymentData& d = *data_;
    const QString full = QStringLiteral("dd/MM/yyyy HH:mm:ss.zzz");
    QString text;
    size_t first = column.first, last = column.last;
    if (column.count() == 0) {
        const qsizetype row = nearestRow((column.from + column.to) / 2);
        if (row < 0) return QString();
        first = size_t(row);
        last = first + 1;
    }
    if (last - first == 1) {
        text = readoutTime(d.times[first], full);
    } else {
        const double a = d.times[first], b = d.times[last - 1];
        const bool sameDay = std::floor(a / 86400) == std::floor(b / 86400);
        text = readoutTime(a, full) + QStringLiteral(" – ") +
               readoutTime(b, sameDay ? QStringLiteral("HH:mm:ss.zzz") : full) +
               QStringLiteral(" (%1 samples)").arg(last - first);
    }
    const bool flagged = flags_ && flagsShown_ && flags_->rows() == d.times.size();
    for (int c = 0; c < d.channelCount(); ++c) {
        QString value;
        if (flagged && c < flags_->channelCount()) {
            // One sample says its flag, an operator's "good" too; a span its worst sample's.
            const WorstFlag w = last - first == 1 ? WorstFlag{1, first} : flags_->levels(c).worst(first, last);
            const QString said = w.any() ? flags_->text(c, w.row) : QString();
            if (!said.isEmpty()) value = QLatin1Char(' ') + said;
        }
        if (last - first == 1) {
            value.prepend(readoutValue(d.values[size_t(c)][first]));
        } else {
            const MinMax m = levels_[size_t(c)]->range(first, last);
            value.prepend(m.empty()        ? QStringLiteral("-")
                          : m.min == m.max ? readoutValue(m.min)
                                           : readoutValue(m.min) + QStringLiteral(" … ") + readoutValue(m.max));
        }
        text += QStringLiteral("   ") + d.title(c) + QLatin1Char(' ') + value;
    }
    return text;
}

void DeploymentChart::showCursor(double at, int channel, double value)
{
    if (cursorLines_.isEmpty()) {
        for (QCPAxisRect* rect : std::as_const(rects_)) {
            auto* line = new QCPItemStraightLine(chart_);
            line->setPen(QPen(QColor(255, 255, 255, 160), 1, Qt::DashLine));
            line->setClipAxisRect(rect);
            for (QCPItemPosition* p : {line->point1, line->point2})
                p->setAxes(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
            cursorLines_.append(line);
        }
        marker_ = new QCPItemTracer(chart_);
        marker_->setStyle(QCPItemTracer::tsCircle);
        marker_->setSize(9);
    }
    for (QCPItemStraightLine* line : std::as_const(cursorLines_)) {
        line->point1->setCoords(at, 0);
        line->point2->setCoords(at, 1);
    }
    marker_->setVisible(channel >= 0 && channel < axes_.size());
    if (marker_->visible()) {
        QCPAxis* axis = axes_[channel];
        marker_->setClipAxisRect(axis->axisRect());
        marker_->position->setAxes(axis->axisRect()->axis(QCPAxis::atBottom), axis);
        marker_->position->setCoords(at, value);
        marker_->setPen(QPen(axis->graphs().value(0) ? axis->graphs().first()->pen().color() : Qt::white, 1.5));
    }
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
    saveChartPicture(chart_, path, *format, width, height, {data_->fileName}, QFileInfo(data_->fileName).fileName());
}

}  // namespace kvr::ui
