// The deployment graph's picture checked against the samples it stands for, by every way an
// operator brings it on the screen: the menu, a user display, maximising and restoring the
// window, resizing it, zooming, ticking channels. Each pixel column must show the smallest and
// largest sample under it, and a lone spike must be on the screen where its value is.
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMdiSubWindow>
#include <algorithm>
#include <cmath>
#include <limits>

#include "E2ETest.h"
#include "core/AppState.h"
#include "core/Paths.h"
#include "displays/plot/QCustomPlotInclude.h"
#include "displays/ui/DEPLOYWIN.h"
#include "displays/ui/DisplayPlacement.h"
#include "displays/ui/GRAPHWIN.h"
#include "link/ui/SELECTION_4.h"
#include "qc/QcThresholds.h"
#include "support/TestSupport.h"

namespace kvr::e2e {
namespace {

constexpr int rows = 60000;      // one sample a second, almost 17 hours
constexpr int spikeRow = 34557;  // where the pressure, drawn over the speed, is lowest
constexpr double spike = 9.999;
constexpr int stepRow = rows / 2;

// A family 7 file: the speed is noise between 0 and 1.5 m/s with one sample of 9.999; the
// pressure a slow sine with a step of 5 dbar half way.
QString writeSpikeAndStep(const QString& folder)
{
    const QString path = folder + QStringLiteral("/0_KVR_0473_080000.000");
    QByteArray out =
        "KVR Model 473 translated data\r\nSerial Number : 5\r\nStart\r\nInterval\r\n"
        "Parameters installed : Speed, Direction And Pressure\r\nCalibrated ascii data\r\nDate Time\r\n";
    out.reserve(rows * 48);
    quint32 seed = 12345;
    const QDateTime start(QDate(2024, 5, 6), QTime(8, 0), Qt::UTC);
    for (int i = 0; i < rows; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double speed = i == spikeRow ? spike : double(seed >> 8) / double(1u << 24) * 1.5;
        const double pressure = 10.0 + 2.0 * std::sin(i / 2000.0) + (i >= stepRow ? 5.0 : 0.0);
        out += start.addSecs(i).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")).toLatin1();
        out += '\t' + QByteArray::number(speed, 'f', 3) + '\t' + QByteArray::number(i % 360) + '\t' +
               QByteArray::number(pressure, 'f', 3) + "\t\r\n";
    }
    test::writeFile(path, out);
    return path;
}

// The pixel column of time t as the chart divides the range in view among its columns: column c
// holds the times after its left boundary up to and including its right one (the first column
// includes its left boundary too).
struct Columns {
    std::vector<double> bounds;
    Columns(const QCPRange& r, int n)
    {
        const double width = r.size() / n;
        for (int c = 0; c < n; ++c) bounds.push_back(r.lower + width * c);
        bounds.push_back(r.upper);
    }
    int count() const { return int(bounds.size()) - 1; }
    int of(double t) const
    {
        if (t < bounds.front() || t > bounds.back()) return -1;
        const int c = int(std::lower_bound(bounds.begin(), bounds.end(), t) - bounds.begin()) - 1;
        return std::max(0, c);
    }
};

struct Extent {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    void add(double v)
    {
        if (std::isnan(v)) return;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    bool operator==(const Extent&) const = default;
};

// Every graph's points, column by column, against the extremes of the samples under the column,
// found here by going through every sample.
void expectTrueColumns(ui::TMDIDeployment* w)
{
    QCustomPlot* chart = w->Chart1;
    const DeploymentData& d = w->plot().data();
    const Columns columns(chart->xAxis->range(), chart->axisRect()->width());
    ASSERT_GT(columns.count(), 100);
    for (int j = 0; j < chart->graphCount(); ++j) {
        const int channel = w->plot().channels()[j];
        SCOPED_TRACE(d.title(channel).toStdString());
        std::vector<Extent> samples(size_t(columns.count())), drawn(size_t(columns.count()));
        for (size_t i = 0; i < d.times.size(); ++i)
            if (const int c = columns.of(d.times[i]); c >= 0) samples[size_t(c)].add(d.values[size_t(channel)][i]);
        for (const QCPGraphData& p : *chart->graph(j)->data())
            if (const int c = columns.of(p.key); c >= 0) drawn[size_t(c)].add(p.value);
        int wrong = 0;
        for (int c = 0; c < columns.count(); ++c) {
            if (samples[size_t(c)] == drawn[size_t(c)]) continue;
            if (wrong++ == 0)
                ADD_FAILURE() << "column " << c << " of " << columns.count() << ": samples " << samples[size_t(c)].lo
                              << " .. " << samples[size_t(c)].hi << ", drawn " << drawn[size_t(c)].lo << " .. "
                              << drawn[size_t(c)].hi;
        }
        EXPECT_EQ(wrong, 0) << "columns drawn otherwise than their samples";
    }
}

// The topmost and lowest pixel of `colour` in pixel column x of the plotting area, as the
// screen shows the chart; {-1, -1} when the column has none.
std::pair<int, int> paintedRows(const QImage& image, const QRect& area, int x, QColor colour)
{
    int top = -1, bottom = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const QColor p = image.pixelColor(x, y);
        const int distance = std::abs(p.red() - colour.red()) + std::abs(p.green() - colour.green()) +
                             std::abs(p.blue() - colour.blue());
        if (distance > 90) continue;
        if (top < 0) top = y;
        bottom = y;
    }
    return {top, bottom};
}

// What the screen shows of the speed: the spike at its height, where it is in view, and the
// noise as a band (not a line) across the columns.
void expectSpikeAndBandOnScreen(ui::TMDIDeployment* w)
{
    QCustomPlot* chart = w->Chart1;
    const DeploymentData& d = w->plot().data();
    ASSERT_EQ(w->plot().channels().value(0), 0) << "the speed is drawn first";
    const QImage image = chart->grab().toImage();
    QCPAxis* axis = w->plot().axes()[0];
    const QRect area = axis->axisRect()->rect();
    const QColor colour = chart->graph(0)->pen().color();
    const double at = d.times[spikeRow];
    if (chart->xAxis->range().contains(at)) {
        const int x = int(std::lround(chart->xAxis->coordToPixel(at)));
        int top = area.bottom();
        for (int dx = -1; dx <= 1; ++dx) {
            const int column = std::clamp(x + dx, area.left(), area.right());
            const auto [t, b] = paintedRows(image, area, column, colour);
            if (t >= 0) top = std::min(top, t);
        }
        EXPECT_NEAR(top, axis->coordToPixel(spike), 2.5) << "the spike's column reaches its value on the screen";
    }
    // Noise fills each column from near 0 to near 1.5 when many samples share it.
    const double band = axis->coordToPixel(0.0) - axis->coordToPixel(1.5);
    const Columns columns(chart->xAxis->range(), area.width());
    int samplesInView = 0;
    for (double t : d.times) samplesInView += columns.of(t) >= 0;
    if (samplesInView < 20 * area.width()) return;
    int thin = 0, counted = 0;
    for (int x = area.left() + 2; x < area.right() - 2; ++x) {
        const auto [t, b] = paintedRows(image, area, x, colour);
        ++counted;
        if (t < 0 || b - t < band * 0.6) ++thin;
    }
    EXPECT_LT(thin, counted / 20) << thin << " of " << counted << " columns show a line, not the band of the noise";
}

// The pointer moved over w to pos: the real pointer, and the move as the window system hands it
// to the program (a warped pointer's own motion event is not always passed on by the X server).
void pointTo(QWidget* w, QPoint pos)
{
    QCursor::setPos(w->mapToGlobal(pos));
    QTest::mouseMove(w, pos);
}

// In lanes, every trace's pixels on the screen lie in its own lane: none is drawn across
// another's plotting area, and each lane holds its trace.
void expectEachTraceInItsLane(ui::TMDIDeployment* w)
{
    QCustomPlot* chart = w->Chart1;
    const QImage image = chart->grab().toImage();
    const QList<QCPAxisRect*> lanes = w->plot().plotRects();
    ASSERT_EQ(lanes.size(), chart->graphCount());
    for (int j = 0; j < chart->graphCount(); ++j) {
        const QColor colour = chart->graph(j)->pen().color();
        SCOPED_TRACE(chart->graph(j)->name().toStdString());
        int inOwn = 0, elsewhere = 0;
        for (int k = 0; k < lanes.size(); ++k) {
            const QRect area = lanes[k]->rect().adjusted(1, 1, -1, -1);
            for (int x = area.left(); x <= area.right(); x += 3) {
                const auto [top, bottom] = paintedRows(image, area, x, colour);
                if (top < 0) continue;
                (k == j ? inOwn : elsewhere) += 1;
            }
        }
        // A thin steep line is drawn with smoothed edges, which the colour test misses in part.
        EXPECT_GT(inOwn, lanes[j]->rect().width() / 3 / 10) << "the lane shows its trace";
        // Traces of like colours (a lane label, a grey trace) may come near; a trace across a
        // lane would fill most columns of it.
        EXPECT_LT(elsewhere, lanes[j]->rect().width() / 3 / 4) << "the trace is drawn in another lane";
    }
}

// Right-clicks a free spot of the chart and chooses `path` in its popup menu.
void chooseInChartMenu(ui::TMDIDeployment* w, const QStringList& path)
{
    const QRect plot = w->plot().plotRects().last()->rect();
    click(w->Chart1, QPoint(plot.right() - 8, plot.bottom() - 4), Qt::RightButton);
    ASSERT_TRUE(waitFor([] { return shownPopup() != nullptr; }, 3000));
    chooseInPopup(shownPopup(), path);
    ASSERT_TRUE(waitFor([] { return shownPopup() == nullptr; }, 3000));
}

void expectTruePicture(ui::TMDIDeployment* w, const char* how)
{
    SCOPED_TRACE(how);
    // What the screen shows now: the chart paints from what it last drew.
    settle(100);
    expectTrueColumns(w);
    expectSpikeAndBandOnScreen(w);
}

class DeploymentPicture : public E2ETest {
protected:
    // No quality limits: the pixels read here are the samples' alone, with no flag's mark over
    // the spike (the marks have their own test).
    void beforeStart() override { test::writeFile(qc::thresholdsFile(), "; no limits\r\n"); }
    void SetUp() override
    {
        E2ETest::SetUp();
        closeWelcomePage();
    }
    ui::TMDIDeployment* openFromMenu(const QString& file)
    {
        ModalAnswer dialog(isFileDialog, typeFileName(QDir::toNativeSeparators(file)));
        chooseMenu(bar(), {"Display Type", "Deployment Graph..."});
        ui::TMDIDeployment* w = nullptr;
        EXPECT_TRUE(waitFor(
            [&] {
                w = deployment();
                return w != nullptr && !modal();
            },
            20000));
        return w;
    }
};

TEST_F(DeploymentPicture, EveryColumnIsTrueByEveryPath)
{
    const QString file = writeSpikeAndStep(home());
    ui::TMDIDeployment* w = openFromMenu(file);
    ASSERT_NE(w, nullptr);
    // The direction (0 to 359 every six minutes) would cover the speed where the screen is
    // checked; it is drawn, and checked, once ticked on again below.
    w->setChannel(1, false);
    expectTruePicture(w, "opened from the menu");
    screenshot(QStringLiteral("deployment-spike-from-menu"));

    // Maximised, it covers the whole work area; restored, it has its size again.
    QMdiSubWindow* s = sub(w);
    const QRect normal = s->geometry();
    s->showMaximized();
    ASSERT_TRUE(waitFor([&] { return s->isMaximized() && s->geometry() == area()->viewport()->rect(); }))
        << testing::PrintToString(s->geometry());
    expectTruePicture(w, "maximised");
    screenshot(QStringLiteral("deployment-spike-maximised"));
    s->showNormal();
    ASSERT_TRUE(waitFor([&] { return !s->isMaximized() && s->geometry() == normal; }))
        << testing::PrintToString(s->geometry());
    expectTruePicture(w, "restored from maximised");

    s->resize(1100, 700);
    ASSERT_TRUE(waitFor([&] { return s->size() == QSize(1100, 700); }));
    expectTruePicture(w, "resized");

    // Tiled with a second window beside it.
    area()->tileSubWindows();
    expectTruePicture(w, "tiled");

    // A wheel step into the middle, then the spike's hour.
    wheel(w->Chart1, w->Chart1->axisRect()->rect().center(), 2);
    expectTruePicture(w, "zoomed with the wheel");
    const double at = w->plot().data().times[spikeRow];
    w->plot().setRange(at - 1800, at + 1800);
    expectTruePicture(w, "one hour");

    // The pressure off and on again, the direction on: in its own lane it covers nothing.
    w->setChannel(2, false);
    w->setChannel(2, true);
    w->setChannel(1, true);
    expectTruePicture(w, "channels ticked off and on, in lanes");
    expectEachTraceInItsLane(w);
    screenshot(QStringLiteral("deployment-spike-lanes-one-hour"));

    // Over one another, as the operator chooses it in the right-click menu; the direction's
    // band would cover the speed there, so it goes off.
    chooseInChartMenu(w, {"Chart", "Overlay"});
    ASSERT_EQ(w->plot().arrangement(), ui::DeploymentChart::Arrangement::Overlay);
    w->setChannel(1, false);
    expectTruePicture(w, "overlay, one hour");
    w->plot().setRange(w->plot().fullRange().lower, w->plot().fullRange().upper);
    expectTruePicture(w, "overlay, whole file");
    screenshot(QStringLiteral("deployment-spike-overlay-whole"));

    // Saved in a user display, closed and loaded again: the same size, the same truth.
    const QCPRange whole = w->plot().fullRange();
    w->plot().setRange(whole.lower, whole.upper);
    s->showNormal();
    s->setGeometry(20, 30, 900, 560);
    const QRect saved = s->geometry();
    chooseMenu(bar(), {"User Display", "User Display 1", "Save"});
    s->close();
    ASSERT_TRUE(waitFor([&] { return deployment() == nullptr; }));
    chooseMenu(bar(), {"User Display", "User Display 1", "Load"});
    ASSERT_TRUE(waitFor([&] { return deployment() != nullptr; }, 20000));
    w = deployment();
    EXPECT_EQ(sub(w)->geometry(), saved);
    EXPECT_EQ(w->plot().arrangement(), ui::DeploymentChart::Arrangement::Overlay) << "the window keeps its choice";
    EXPECT_TRUE(w->ChartActionOverlay1->isChecked());
    expectTruePicture(w, "loaded from a user display");
    screenshot(QStringLiteral("deployment-spike-restored"));

    // Back to lanes, by the menu again; the next load gives lanes.
    chooseInChartMenu(w, {"Chart", "Lanes"});
    ASSERT_EQ(w->plot().plotRects().size(), 2);
    expectTruePicture(w, "lanes again, whole file");
    expectEachTraceInItsLane(w);
    screenshot(QStringLiteral("deployment-spike-lanes-whole"));
    chooseMenu(bar(), {"User Display", "User Display 1", "Save"});
    chooseMenu(bar(), {"User Display", "User Display 1", "Load"});
    ASSERT_TRUE(waitFor([&] { return deployment() != nullptr && deployment() != w; }, 20000));
    EXPECT_EQ(deployment()->plot().arrangement(), ui::DeploymentChart::Arrangement::Lanes);
}

TEST_F(DeploymentPicture, OpensMaximisedAmongMaximisedWindowsAndRestoresToItsSize)
{
    // A graph window maximised first: every window shown after it shows maximised.
    openFile(writeSpikeAndStep(home()));
    ui::TMDIGraph* graph = openGraph();
    ASSERT_NE(graph, nullptr);
    sub(graph)->showMaximized();
    ASSERT_TRUE(waitFor([&] { return sub(graph)->isMaximized(); }));

    ui::TMDIDeployment* w = openFromMenu(writeSpikeAndStep(home()));
    ASSERT_NE(w, nullptr);
    QMdiSubWindow* s = sub(w);
    ASSERT_TRUE(waitFor([&] { return s->isMaximized() && s->geometry() == area()->viewport()->rect(); }))
        << testing::PrintToString(s->geometry());
    w->setChannel(1, false);
    expectTruePicture(w, "opened maximised");
    s->showNormal();
    ASSERT_TRUE(waitFor([&] { return !s->isMaximized(); }));
    EXPECT_EQ(s->size(), QSize(800, 480));
    expectTruePicture(w, "restored");
}

TEST_F(DeploymentPicture, TheReadoutTellsWhatAColumnHolds)
{
    const QString file = writeSpikeAndStep(home());
    ui::TMDIDeployment* w = openFromMenu(file);
    ASSERT_NE(w, nullptr);
    sub(w)->resize(1000, 600);
    area()->setActiveSubWindow(sub(w));
    settle(100);
    const DeploymentData& d = w->plot().data();
    QCustomPlot* chart = w->Chart1;
    const int x = int(std::lround(chart->xAxis->coordToPixel(d.times[spikeRow])));
    const int y = chart->axisRect()->rect().center().y();

    // Three pixels beside the spike the cursor snaps to it and reads out its column: a span of
    // samples and the speed's extremes, the spike among them.
    pointTo(chart, QPoint(x + 3, y));
    ASSERT_TRUE(waitFor([&] { return w->Readout->text().contains("9.999"); })) << w->Readout->text().toStdString();
    const QString text = w->Readout->text();
    EXPECT_TRUE(text.contains(" samples)")) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("SPEED;M/SEC 0"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(" … 9.999"))) << text.toStdString();
    screenshot(QStringLiteral("deployment-readout-spike"));

    // Zoomed to single samples, a column holds one sample and reads out that sample alone.
    w->plot().setRange(d.times[spikeRow] - 20, d.times[spikeRow] + 20);
    settle(100);
    ASSERT_NEAR(chart->xAxis->range().size(), 40, 1e-6);
    const QPoint single(int(std::lround(chart->xAxis->coordToPixel(d.times[spikeRow + 5]))), y);
    pointTo(chart, single);
    ASSERT_TRUE(waitFor([&] { return !w->Readout->text().contains("samples"); }))
        << w->Readout->text().toStdString() << " at " << single.x() << " pointer "
        << chart->mapFromGlobal(QCursor::pos()).x();
    EXPECT_TRUE(w->Readout->text().startsWith(QDateTime::fromSecsSinceEpoch(qint64(d.times[spikeRow + 5]), Qt::UTC)
                                                  .toString(QStringLiteral("dd/MM/yyyy HH:mm:ss.zzz"))))
        << w->Readout->text().toStdString();
}

TEST_F(DeploymentPicture, KeysAndMouseAsInChartsPeopleKnow)
{
    const QString file = writeSpikeAndStep(home());
    // Opened without the file dialog (the menu's way is tested above): after a file dialog the
    // frame can hold the window system's focus without being Qt's active window until the
    // window manager focuses it again, which a synthesised click does not ask it to do.
    ui::TMDIDeployment* w =
        ui::openDeploymentWindow(frame(), ui::DisplayPlacement::stored(state().PendingLayout), file, -1);
    ASSERT_NE(w, nullptr);
    sub(w)->resize(1000, 600);
    area()->setActiveSubWindow(sub(w));
    QCustomPlot* chart = w->Chart1;
    const QCPRange all = w->plot().fullRange();
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &frame(); }));
    click(chart, chart->axisRect()->rect().center());
    ASSERT_TRUE(waitFor([&] { return chart->hasFocus(); })) << "a click gives the chart the keys";
    auto range = [&] { return chart->xAxis->range(); };
    auto expectRange = [&](double lower, double upper, const char* after) {
        EXPECT_NEAR(range().lower, lower, 1e-3) << after;
        EXPECT_NEAR(range().upper, upper, 1e-3) << after;
    };

    // + zooms in about the middle when the pointer is elsewhere, - zooms out again.
    QCursor::setPos(frame().mapToGlobal(QPoint(2, 2)));
    key(Qt::Key_Plus);
    const double middle = all.center();
    expectRange(middle - all.size() * 0.4, middle + all.size() * 0.4, "+");
    const QCPRange zoomed = range();
    // The arrows move by a tenth of the view, and not past the end of the deployment.
    key(Qt::Key_Right);
    expectRange(zoomed.lower + zoomed.size() * 0.1, zoomed.upper + zoomed.size() * 0.1, "Right");
    for (int i = 0; i < 5; ++i) key(Qt::Key_Right);
    expectRange(all.upper - zoomed.size(), all.upper, "Right to the end");
    key(Qt::Key_Left);
    expectRange(all.upper - zoomed.size() * 1.1, all.upper - zoomed.size() * 0.1, "Left");
    // Home shows the whole deployment.
    key(Qt::Key_Home);
    expectRange(all.lower, all.upper, "Home");

    // Escape drops a rectangle being drawn: the view stays.
    const QRect plot = chart->axisRect()->rect();
    QTest::mousePress(chart, Qt::LeftButton, {}, plot.center() - QPoint(100, 50));
    QTest::mouseMove(chart, plot.center() + QPoint(100, 50));
    key(Qt::Key_Escape);
    QTest::mouseRelease(chart, Qt::LeftButton, {}, plot.center() + QPoint(100, 50));
    settle(50);
    expectRange(all.lower, all.upper, "a rectangle cancelled with Escape");

    // A double click on the overview centres the view there.
    for (int i = 0; i < 6; ++i) key(Qt::Key_Plus);
    const double width = range().size();
    const QPoint quarter(w->Overview->width() / 4, w->Overview->height() / 2);
    QTest::mouseDClick(w->Overview, Qt::LeftButton, {}, quarter);
    const double there = w->Overview->xAxis->pixelToCoord(quarter.x());
    ASSERT_TRUE(waitFor([&] { return std::abs(range().center() - there) < width * 0.01; }))
        << range().center() << " " << there;
    EXPECT_NEAR(range().size(), width, width * 1e-6);
}

}  // namespace
}  // namespace kvr::e2e
