// Quality flags as the operator sees them: a data file with a spike, a gross range failure and a
// gap, opened from the menus; the scroll window's coloured cells, the graph window's and the
// deployment graph's marks checked against the samples on the screen by every way the operator
// brings them there (the menu, a resize, a zoom, a user display), the readout naming the flag,
// and the "Flags" entry of each right-click menu.
#include <QCursor>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTableView>
#include <cmath>

#include "E2ETest.h"
#include "TextFit.h"
#include "core/AppState.h"
#include "displays/Contrast.h"
#include "displays/QcDisplay.h"
#include "displays/plot/ChannelGraph.h"
#include "displays/plot/ChartLook.h"
#include "displays/plot/QCustomPlotInclude.h"
#include "displays/ui/DEPLOYWIN.h"
#include "displays/ui/GRAPHWIN.h"
#include "displays/ui/SCROLLWIN.h"
#include "link/ui/SELECTION_4.h"
#include "support/QcFixture.h"

namespace kvr::e2e {
namespace {

constexpr int temperature = 3;  // the channel slot of a family 7 file's temperature

Rgb rgb(const QColor& c) { return {c.red(), c.green(), c.blue()}; }
bool near(const QColor& c, Rgb want, int tolerance = 40)
{
    return std::abs(c.red() - want.r) + std::abs(c.green() - want.g) + std::abs(c.blue() - want.b) <= tolerance;
}

class QualityFlags : public E2ETest {
protected:
    void beforeStart() override { test::writeQcLimits(); }
    void SetUp() override
    {
        E2ETest::SetUp();
        closeWelcomePage();
        path = test::writeQcDataFile(home(), record);
    }
    // Right-clicks a free spot of `surface` and chooses `path` in the popup menu.
    static void chooseInRightClickMenu(QWidget* surface, QPoint at, const QStringList& path)
    {
        click(surface, at, Qt::RightButton);
        ASSERT_TRUE(waitFor([] { return shownPopup() != nullptr; }, 3000));
        chooseInPopup(shownPopup(), path);
        ASSERT_TRUE(waitFor([] { return shownPopup() == nullptr; }, 3000));
    }

    const test::QcRecord record = test::QcRecord::atTheEnd(1200);
    QString path;
};

// The marks of a chart's channel graph against its samples, and on the screen: each failed
// sample's mark is painted in the fail colour where the sample is.
void expectTrueMarks(QCustomPlot* chart, ui::ChannelGraph* g, const std::vector<double>& times,
                     const std::vector<double>& values, const std::vector<quint8>& flags, const char* how)
{
    SCOPED_TRACE(how);
    settle(100);
    chart->replot(QCustomPlot::rpImmediateRefresh);
    const QCPRange r = chart->xAxis->range();
    EXPECT_EQ(
        test::wrongMarks(g->marks(), times, values, flags, r.lower, r.upper, chart->axisRect()->width()).toStdString(),
        "");
    // Marks of neighbouring samples overlap, and a cursor line may cross one: a painted fail
    // mark is a pixel of its colour near where it stands.
    const QImage shot = chart->grab().toImage();
    const Rgb fail = flagMarkColour(qc::Fail, ui::plotBackground());
    const QRect inside = g->keyAxis()->axisRect()->rect().adjusted(6, 6, -6, -6);
    int failMarks = 0;
    for (const FlagMark& m : g->marks()) {
        if (m.flag != qc::Fail) continue;
        const QPoint p(int(std::lround(g->keyAxis()->coordToPixel(m.key))),
                       int(std::lround(g->valueAxis()->coordToPixel(m.value))));
        if (!inside.contains(p)) continue;
        ++failMarks;
        bool painted = false;
        for (int dy = -5; dy <= 5 && !painted; ++dy)
            for (int dx = -5; dx <= 5 && !painted; ++dx) painted = near(shot.pixelColor(p.x() + dx, p.y() + dy), fail);
        EXPECT_TRUE(painted) << "row " << m.row << " at " << p.x() << ", " << p.y();
    }
    bool failInView = false;
    for (size_t i = 0; i < times.size(); ++i) {
        const QPoint p(int(std::lround(g->keyAxis()->coordToPixel(times[i]))),
                       int(std::lround(g->valueAxis()->coordToPixel(values[i]))));
        failInView = failInView || (flags[i] == qc::Fail && inside.contains(p));
    }
    EXPECT_EQ(failMarks > 0, failInView);
}

TEST_F(QualityFlags, TheScrollWindowColoursTheFlaggedCells)
{
    openFile(path);
    ui::TMDIScroll* w = openScroll();
    ASSERT_NE(w, nullptr);
    sub(w)->resize(440, 760);
    ASSERT_TRUE(tick(w, temperature));
    ASSERT_TRUE(waitFor([&] { return w->ColCount() == 3; }));
    settle(100);
    const int n = state().Samples.SampleCount;
    ASSERT_EQ(n, record.rows);
    QTableView* grid = w->AdvStringGrid1;
    const Rgb base = rgb(grid->palette().color(QPalette::Base)), text = rgb(grid->palette().color(QPalette::Text));
    const QImage shot = grid->viewport()->grab().toImage();
    // Every flagged row of the last thirty is on the screen, each cell in its flag's colours.
    const struct {
        int row;
        quint8 flag;
    } rows[] = {{record.spikeRow(), qc::Suspect}, {record.failRow(), qc::Fail}, {record.failRow() + 1, qc::Fail},
                {record.gapRow(), qc::Missing},   {record.rows - 1, 0},         {record.spikeRow() + 1, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        const QModelIndex cell = grid->model()->index(n - 1 - r.row, 2);
        const QRect box = grid->visualRect(cell);
        ASSERT_TRUE(grid->viewport()->rect().contains(box)) << "in view";
        const std::optional<CellColours> c = flagCellColours(r.flag, base, text);
        const QColor painted = shot.pixelColor(box.right() - 3, box.center().y());
        EXPECT_TRUE(near(painted, c ? c->background : base, 6)) << painted.name().toStdString();
        if (c) {
            EXPECT_GE(contrastRatio(c->background, rgb(w->CellTextColor(2, n - r.row))), MinTextContrast);
        }
    }
    EXPECT_EQ(unfitTexts(w), QStringList());
    screenshot(QStringLiteral("qc-scroll-colours"));

    // "Flags" from the right-click menu: the cells plain; again: coloured.
    chooseInRightClickMenu(grid->viewport(), QPoint(grid->viewport()->width() / 2, grid->viewport()->height() - 10),
                           {"Flags"});
    EXPECT_FALSE(w->flagsShown());
    EXPECT_EQ(rgb(w->CellColor(2, n - record.failRow())), base);
    chooseInRightClickMenu(grid->viewport(), QPoint(grid->viewport()->width() / 2, grid->viewport()->height() - 10),
                           {"Flags"});
    EXPECT_TRUE(w->flagsShown());
    EXPECT_NE(rgb(w->CellColor(2, n - record.failRow())), base);
}

TEST_F(QualityFlags, TheGraphWindowMarksTheFlaggedSamples)
{
    openFile(path);
    ui::TMDIGraph* w = openGraph();
    ASSERT_NE(w, nullptr);
    sub(w)->resize(760, 460);
    ASSERT_TRUE(tick(w, temperature));
    ASSERT_TRUE(waitFor([&] { return w->SeriesCount() == 1; }));
    auto* g = dynamic_cast<ui::ChannelGraph*>(w->Series(0));
    ASSERT_NE(g, nullptr);
    const SampleBuffer& b = state().Samples;
    std::vector<double> times, values;
    for (int i = 0; i < b.SampleCount; ++i) {
        times.push_back(graphKey(b.date(i), b.time(i)));
        values.push_back(graphValue(b.value(temperature, i)));
    }
    const std::vector<qc::ChannelFlags> flags =
        qc::checkSampleBuffer(b, temperature + 1, qc::loadThresholds(state().ChannelNames));
    const std::vector<quint8>& agg = flags[temperature].aggregate;
    expectTrueMarks(w->Chart1, g, times, values, agg, "opened from the menu");
    ASSERT_FALSE(g->marks().empty());
    // The last minute, where the record's flags are: each sample in a column of its own.
    w->Chart1->xAxis->setRange(times[size_t(record.spikeRow())] - 20, times.back() + 5);
    expectTrueMarks(w->Chart1, g, times, values, agg, "the last minute");
    screenshot(QStringLiteral("qc-graph-marks"));

    sub(w)->resize(1100, 640);
    ASSERT_TRUE(waitFor([&] { return sub(w)->size() == QSize(1100, 640); }));
    expectTrueMarks(w->Chart1, g, times, values, agg, "resized");
    wheel(w->Chart1,
          QPoint(int(w->Chart1->xAxis->coordToPixel(times[size_t(record.failRow())])),
                 w->Chart1->axisRect()->rect().center().y()),
          4);
    expectTrueMarks(w->Chart1, g, times, values, agg, "zoomed with the wheel");

    const QRect plot = w->Chart1->axisRect()->rect();
    chooseInRightClickMenu(w->Chart1, QPoint(plot.right() - 10, plot.bottom() - 10), {"Flags"});
    w->Chart1->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_TRUE(g->marks().empty());
    chooseInRightClickMenu(w->Chart1, QPoint(plot.right() - 10, plot.bottom() - 10), {"Flags"});
    expectTrueMarks(w->Chart1, g, times, values, agg, "shown again");

    // Saved in a user display, closed and loaded again.
    chooseMenu(bar(), {"User Display", "User Display 1", "Save"});
    sub(w)->close();
    ASSERT_TRUE(waitFor([&] { return displays().isEmpty(); }));
    chooseMenu(bar(), {"User Display", "User Display 1", "Load"});
    ASSERT_TRUE(waitFor([&] { return displays().size() == 1; }, 20000));
    w = qobject_cast<ui::TMDIGraph*>(displays().first()->widget());
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->SeriesCount(), 1);
    g = dynamic_cast<ui::ChannelGraph*>(w->Series(0));
    ASSERT_NE(g, nullptr);
    expectTrueMarks(w->Chart1, g, times, values, agg, "loaded from a user display");
    EXPECT_FALSE(g->marks().empty());
}

TEST_F(QualityFlags, TheDeploymentGraphMarksAndNamesTheFlags)
{
    ModalAnswer dialog(isFileDialog, typeFileName(QDir::toNativeSeparators(path)));
    chooseMenu(bar(), {"Display Type", "Deployment Graph..."});
    ASSERT_TRUE(waitFor([&] { return deployment() != nullptr && !modal(); }, 20000));
    ui::TMDIDeployment* w = deployment();
    // The temperature alone, so that its lane is tall.
    for (int k = 0; k < 3; ++k) w->setChannel(k, false);
    const DeploymentData& d = w->plot().data();
    auto check = [&](const char* how) {
        auto* g = dynamic_cast<ui::ChannelGraph*>(w->Chart1->graph(0));
        ASSERT_NE(g, nullptr);
        const DeploymentData& shown = w->plot().data();
        expectTrueMarks(w->Chart1, g, shown.times, shown.values[temperature], w->flags().aggregate(temperature), how);
    };
    check("opened from the menu");
    sub(w)->resize(1000, 600);
    ASSERT_TRUE(waitFor([&] { return sub(w)->size() == QSize(1000, 600); }));
    check("resized");

    // Zoomed about the failure: the pointer on the failed sample reads out its flag.
    const double at = d.times[size_t(record.failRow())];
    wheel(w->Chart1, QPoint(int(w->Chart1->xAxis->coordToPixel(at)), w->Chart1->axisRect()->rect().center().y()), 6);
    check("zoomed with the wheel");
    w->plot().setRange(at - 40, at + 40);
    check("a minute and a half");
    const QPoint onFail(int(std::lround(w->Chart1->xAxis->coordToPixel(at))),
                        int(std::lround(w->plot().axes()[0]->coordToPixel(45.0))) + 8);
    QCursor::setPos(w->Chart1->mapToGlobal(onFail));
    QTest::mouseMove(w->Chart1, onFail);
    ASSERT_TRUE(waitFor([&] { return w->Readout->text().contains("fail: gross range"); }))
        << w->Readout->text().toStdString();
    EXPECT_TRUE(w->Readout->text().contains("TEMPERATURE;C 45 fail: gross range, spike"))
        << w->Readout->text().toStdString();
    EXPECT_EQ(unfitTexts(w), QStringList());
    w->plot().setRange(at - 300, at + 60);
    check("the flagged stretch");
    QCursor::setPos(w->Chart1->mapToGlobal(QPoint(int(std::lround(w->Chart1->xAxis->coordToPixel(at))), onFail.y())));
    QTest::mouseMove(w->Chart1, w->Chart1->mapFromGlobal(QCursor::pos()));
    settle(100);
    screenshot(QStringLiteral("qc-deployment-marks"));

    // Hidden from the right-click menu and kept so in a user display; shown again after a load.
    const QRect plot = w->plot().plotRects().last()->rect();
    chooseInRightClickMenu(w->Chart1, QPoint(plot.right() - 8, plot.bottom() - 4), {"Flags"});
    ASSERT_FALSE(w->plot().flagsShown());
    chooseMenu(bar(), {"User Display", "User Display 1", "Save"});
    sub(w)->close();
    ASSERT_TRUE(waitFor([&] { return deployment() == nullptr; }));
    chooseMenu(bar(), {"User Display", "User Display 1", "Load"});
    ASSERT_TRUE(waitFor([&] { return deployment() != nullptr; }, 20000));
    w = deployment();
    EXPECT_FALSE(w->plot().flagsShown());
    EXPECT_FALSE(w->ChartActionFlags1->isChecked());
    chooseInRightClickMenu(
        w->Chart1,
        QPoint(w->plot().plotRects().last()->rect().right() - 8, w->plot().plotRects().last()->rect().bottom() - 4),
        {"Flags"});
    ASSERT_TRUE(w->plot().flagsShown());
    check("loaded from a user display, flags shown again");
}

}  // namespace
}  // namespace kvr::e2e
