#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "DisplayFixture.h"
#include "displays/plot/QCustomPlotInclude.h"
#include "displays/ui/DEPLOYWIN.h"

// The deployment graph on a series that grows while it is shown, as a live capture appends
// its rows.
namespace kvr::test {
namespace {

using DeploymentGrowth = DisplayTest;

const double gap = std::numeric_limits<double>::quiet_NaN();
const double start = 1685577600;  // 01/06/2023 00:00:00

std::shared_ptr<DeploymentData> liveSeries(const QString& home)
{
    auto d = std::make_shared<DeploymentData>();
    d->fileName = home + QStringLiteral("/0_KVR_0473_live.TXT");
    d->captions = {QStringLiteral("SPEED"), QStringLiteral("PRESSURE")};
    d->units = {QStringLiteral("M/SEC"), QStringLiteral("DBAR")};
    d->values.resize(2);
    return d;
}

// Appends n rows in place, as the capture does: one a second, the first of them `pause`
// seconds later still; a wandering speed, and a pressure with a gap every 50th row.
void append(DeploymentData& d, int n, double pause = 0)
{
    for (int k = 0; k < n; ++k) {
        const size_t i = d.times.size();
        d.times.push_back((i == 0 ? start : d.times.back() + 1) + (k == 0 ? pause : 0));
        d.values[0].push_back(0.5 + 0.3 * std::sin(double(i) / 40));
        d.values[1].push_back(i % 50 == 7 ? gap : 20.0 + double(i % 13) / 10);
    }
}

// A chart that is not shown lays itself out at this size.
void layOut(QCustomPlot& chart)
{
    chart.resize(800, 400);
    chart.setViewport(QRect(0, 0, 800, 400));
}

// The points graph j draws now (a gap as -inf: NaN never compares equal).
std::vector<std::pair<double, double>> drawn(QCustomPlot& chart, int j)
{
    chart.replot(QCustomPlot::rpImmediateRefresh);
    std::vector<std::pair<double, double>> out;
    for (auto it = chart.graph(j)->data()->constBegin(); it != chart.graph(j)->data()->constEnd(); ++it)
        out.emplace_back(it->key, std::isnan(it->value) ? -std::numeric_limits<double>::infinity() : it->value);
    return out;
}

QCPAxis* labelledTimeAxis(const ui::DeploymentChart& plot) { return plot.plotRects().last()->axis(QCPAxis::atBottom); }

TEST_F(DeploymentGrowth, AGrowingSeriesDrawsAsAChartMadeOnItAndFollowsTheEnd)
{
    auto data = liveSeries(home());
    QCustomPlot chart;
    layOut(chart);
    ui::DeploymentChart plot(&chart, data);
    plot.setChannels({0, 1});
    // No rows yet: said so, instead of time labels of 01/01/70.
    EXPECT_FALSE(plot.emptyNotice().isEmpty());
    EXPECT_TRUE(drawn(chart, 0).empty());
    EXPECT_FALSE(labelledTimeAxis(plot)->tickLabels());
    plot.dataGrew();  // nothing new

    // How the operator left the view before rows came in, and where it must be after.
    enum class View { Whole, End, Middle };
    const struct {
        const char* name;
        int rows;
        double pause;
        View view;
    } steps[] = {
        {"the first row", 1, 0, View::Whole},
        {"a second row", 1, 0, View::Whole},
        {"a few rows", 30, 0, View::Whole},
        {"more rows than pixel columns", 5000, 0, View::Whole},
        {"rows after an hour without", 300, 3600, View::Whole},
        {"zoomed to the end", 777, 0, View::End},
        {"zoomed to the end, one row", 1, 0, View::End},
        {"zoomed into the middle", 2000, 0, View::Middle},
        {"the whole again", 20000, 0, View::Whole},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        const QCPRange all = plot.fullRange();
        if (s.view == View::Whole) plot.setRange(all.lower, all.upper);
        if (s.view == View::End) plot.setRange(all.upper - 600, all.upper);
        if (s.view == View::Middle) plot.setRange(all.lower + 1000, all.lower + 1600);
        const QCPRange before = chart.xAxis->range();
        append(*data, s.rows, s.pause);
        plot.dataGrew();

        const QCPRange now = chart.xAxis->range();
        const double last = data->times.back();
        switch (s.view) {
            case View::Whole:
                EXPECT_EQ(now.lower, plot.fullRange().lower);
                EXPECT_EQ(now.upper, plot.fullRange().upper);
                break;
            case View::End:
                EXPECT_EQ(now.upper, last);
                EXPECT_EQ(now.size(), 600);
                break;
            case View::Middle:
                EXPECT_EQ(now.lower, before.lower);
                EXPECT_EQ(now.upper, before.upper);
                break;
        }
        EXPECT_TRUE(plot.emptyNotice().isEmpty());
        EXPECT_TRUE(labelledTimeAxis(plot)->tickLabels());

        // What a chart made on the grown series draws over the same range.
        QCustomPlot freshChart;
        layOut(freshChart);
        ui::DeploymentChart fresh(&freshChart, data);
        fresh.setChannels({0, 1});
        fresh.setRange(now.lower, now.upper);
        EXPECT_EQ(plot.gapSeconds(), fresh.gapSeconds());
        for (int j = 0; j < 2; ++j) {
            SCOPED_TRACE(j);
            const auto points = drawn(chart, j);
            EXPECT_EQ(points, drawn(freshChart, j));
            EXPECT_EQ(plot.axes()[j]->range().lower, fresh.axes()[j]->range().lower);
            EXPECT_EQ(plot.axes()[j]->range().upper, fresh.axes()[j]->range().upper);
            if (s.pause > 0) {
                EXPECT_TRUE(std::any_of(points.begin(), points.end(), [](auto p) { return std::isinf(p.second); }))
                    << "the hour without rows breaks the line";
            }
        }
    }
}

TEST_F(DeploymentGrowth, AWindowOnALiveSeriesShowsTheRowsAsTheyCome)
{
    frame().resize(1000, 700);
    frame().show();
    QApplication::processEvents();
    auto data = liveSeries(home());
    auto* w = new ui::TMDIDeployment(frame(), data);
    QMdiSubWindow* sub = frame().addChild(w);
    sub->resize(800, 480);
    frame().showChild(sub);
    w->setChannel(0, true);
    w->setChannel(1, true);
    QApplication::processEvents();
    auto draw = [&] {
        w->Chart1->replot(QCustomPlot::rpImmediateRefresh);
        w->Overview->replot(QCustomPlot::rpImmediateRefresh);
    };
    // Opened before the first row: nothing to point at, nothing to follow.
    draw();
    w->moveCursor(start);
    w->followData();
    draw();
    EXPECT_FALSE(w->plot().emptyNotice().isEmpty());

    append(*data, 1000);
    w->followData();
    draw();
    EXPECT_TRUE(w->plot().emptyNotice().isEmpty());
    EXPECT_EQ(w->Chart1->xAxis->range().upper, data->times.back());

    // The cursor on the last row; then rows come with a spike of the speed right after it.
    w->moveCursor(data->times.back());
    append(*data, 1000);
    data->values[0][1000] = 77;
    w->followData();
    draw();
    bool found = false;
    EXPECT_EQ(w->Chart1->graph(0)->data()->valueRange(found).upper, 77);
    EXPECT_EQ(w->Chart1->xAxis->range().upper, data->times.back());
    // The overview draws the whole series (its first ticked channel) and the view on it.
    EXPECT_EQ(w->Overview->graph(0)->data()->valueRange(found).upper, 77);
    EXPECT_EQ(w->Overview->xAxis->range().upper, data->times.back());
    auto* view = qobject_cast<QCPItemRect*>(w->Overview->item(0));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->bottomRight->coords().x(), data->times.back());
    // The cursor's column, or its neighbour, now holds the spike, and the readout says so.
    EXPECT_TRUE(w->Readout->text().contains(QRegularExpression(QStringLiteral("SPEED;M/SEC (\\S+ … )?77( |$)"))))
        << w->Readout->text().toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

}  // namespace
}  // namespace kvr::test
