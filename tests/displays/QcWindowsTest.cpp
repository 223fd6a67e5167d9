// Quality flags where the operator looks at data: the scroll window's cell colours, the graph
// window's and the deployment graph's marks, the deployment graph's readout, the "Flags" entry
// and its place in a user display.
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTimer>
#include <cmath>

#include "DisplayFixture.h"
#include "core/IniFile.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "core/ui/VclColor.h"
#include "displays/Contrast.h"
#include "displays/QcDisplay.h"
#include "displays/plot/ChannelGraph.h"
#include "displays/plot/QCustomPlotInclude.h"
#include "displays/ui/DEPLOYWIN.h"
#include "displays/ui/DisplayPlacement.h"
#include "qc/QcOverrides.h"
#include "qc/ui/OverrideEditor.h"
#include "support/QcFixture.h"

namespace kvr::test {
namespace {

constexpr int temperatureSlot = 3;

class QcWindows : public DisplayTest {
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        writeQcLimits();
        // On the screen: a chart lays itself out for the size it is shown at.
        frame().resize(1200, 900);
        frame().show();
        QApplication::processEvents();
    }
    // The record in the buffer as channel slot 3, TEMPERATURE, one row a second.
    void fillBuffer()
    {
        auto& s = state();
        s.ChannelNames = {"SPEED", "DIRECTION", "PRESSURE", "TEMPERATURE"};
        s.ChannelUnits = QStringList(ChannelSlots, QString());
        s.ChannelUnits[3] = "C";
        s.Samples.reset(0, 0);
        const double start = encodeDateTime(QDate(2024, 5, 6), 8 * 3600 * 1000LL);
        for (int i = 0; i < record.rows; ++i)
            s.Samples.append(start + i / 86400.0, {"0.500", "90", "10.000", record.text(i)}, 4);
    }
    // The scroll table's row of buffer row i (row 0 is the header, newest first).
    int tableRow(int i) const { return record.rows - i; }

    QcRecord record = QcRecord(1200);
};

Rgb rgb(const QColor& c) { return {c.red(), c.green(), c.blue()}; }

TEST_F(QcWindows, TheScrollWindowColoursFlaggedCellsReadably)
{
    fillBuffer();
    ui::TMDIScroll* w = openScroll(1 << temperatureSlot);
    ASSERT_TRUE(w);
    w->parentWidget()->resize(400, 600);
    ASSERT_EQ(w->Cells(2, 0), "TEMPERATURE;C");
    ASSERT_EQ(w->Cells(2, tableRow(record.failRow())), "45.000");
    // The grid's own colours (the system's window colours).
    const Rgb white = rgb(w->AdvStringGrid1->palette().color(QPalette::Base));
    const Rgb black = rgb(w->AdvStringGrid1->palette().color(QPalette::Text));
    const CellColours suspect = *flagCellColours(qc::Suspect, white, black);
    const CellColours fail = *flagCellColours(qc::Fail, white, black);
    const CellColours missing = *flagCellColours(qc::Missing, white, black);

    const struct {
        int row;
        const CellColours* colours;  // nullptr: plain
        const char* said;
    } cells[] = {
        {record.spikeRow(), &suspect, "suspect: spike"},
        {record.spikeRow() + 1, nullptr, ""},
        {record.failRow() - 1, &fail, "fail: spike"},
        {record.failRow(), &fail, "fail: gross range, spike"},
        {record.gapRow(), &missing, ""},
        {record.gapRow() + QcRecord::gapRows - 1, &missing, ""},
        {10, nullptr, ""},
    };
    for (const auto& c : cells) {
        SCOPED_TRACE(c.row);
        const int row = tableRow(c.row);
        EXPECT_EQ(rgb(w->CellColor(2, row)), c.colours ? c.colours->background : white);
        EXPECT_EQ(rgb(w->CellTextColor(2, row)), c.colours ? c.colours->text : black);
        EXPECT_EQ(w->CellFlagText(2, row), c.said);
        if (c.colours) {
            EXPECT_GE(contrastRatio(rgb(w->CellColor(2, row)), rgb(w->CellTextColor(2, row))), MinTextContrast);
        }
        // Date and time stay plain.
        EXPECT_EQ(rgb(w->CellColor(1, row)), white);
    }

    // On the screen: the failed value's cell is painted in the fail colour.
    QTableView* grid = w->AdvStringGrid1;
    const QModelIndex failCell = grid->model()->index(tableRow(record.failRow()) - 1, 2);
    grid->scrollTo(failCell);
    QApplication::processEvents();
    const QRect r = grid->visualRect(failCell);
    const QImage shot = grid->viewport()->grab().toImage();
    EXPECT_EQ(rgb(shot.pixelColor(r.right() - 3, r.center().y())), fail.background);

    // White text on navy: flagged cells take the dark shades, and their text stays readable.
    w->TextColorSelect1Accept(Qt::white);
    w->ColorSelect1Accept(QColor(0, 0, 128));
    for (const int i : {record.spikeRow(), record.failRow(), record.gapRow()}) {
        const Rgb bg = rgb(w->CellColor(2, tableRow(i))), text = rgb(w->CellTextColor(2, tableRow(i)));
        EXPECT_NE(bg, (Rgb{0, 0, 128})) << i;
        EXPECT_GE(contrastRatio(bg, text), MinTextContrast) << i;
        EXPECT_GE(contrastRatio(bg, {0, 0, 128}), MinCellContrast) << i;
    }

    // "Flags" off: every cell in the grid's colours; on again: coloured again.
    ASSERT_TRUE(w->ShowFlags1->isChecked());
    w->ShowFlags1->trigger();
    EXPECT_EQ(rgb(w->CellColor(2, tableRow(record.failRow()))), (Rgb{0, 0, 128}));
    EXPECT_EQ(w->CellFlagText(2, tableRow(record.failRow())), "");
    w->ShowFlags1->trigger();
    EXPECT_NE(rgb(w->CellColor(2, tableRow(record.failRow()))), (Rgb{0, 0, 128}));

    // A new row that fails follows into the table, as a live capture adds it.
    state().Samples.append(encodeDateTime(QDate(2024, 5, 6), 9 * 3600 * 1000LL), {"0.5", "90", "10", "-9.000"}, 4);
    w->followBuffer();
    EXPECT_EQ(w->Cells(2, 1), "-9.000");
    EXPECT_EQ(w->CellFlagText(2, 1), "fail: gross range");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// The marks the graph window's temperature series draws now, checked against the buffer.
void expectTrueGraphMarks(ui::TMDIGraph* w, const QcRecord& record, const char* how)
{
    SCOPED_TRACE(how);
    w->Chart1->replot(QCustomPlot::rpImmediateRefresh);
    auto* g = dynamic_cast<ui::ChannelGraph*>(w->Series(0));
    ASSERT_TRUE(g);
    const std::vector<qc::ChannelFlags> flags = qc::checkSampleBuffer(
        state().Samples, 4, qc::loadThresholds({"SPEED", "DIRECTION", "PRESSURE", "TEMPERATURE"}));
    std::vector<double> times, values;
    for (int i = 0; i < record.rows; ++i) {
        times.push_back(graphKey(state().Samples.date(i), state().Samples.time(i)));
        values.push_back(graphValue(record.text(i)));
    }
    const QCPRange r = w->Chart1->xAxis->range();
    EXPECT_EQ(
        wrongMarks(g->marks(), times, values, flags[3].aggregate, r.lower, r.upper, w->Chart1->axisRect()->width()),
        QString());
    // The failed sample is marked where it is in view, whatever else its column holds.
    if (r.contains(times[size_t(record.failRow())])) {
        const bool marked = std::any_of(g->marks().begin(), g->marks().end(), [&](const FlagMark& m) {
            return m.flag == qc::Fail &&
                   std::abs(w->Chart1->xAxis->coordToPixel(m.key) -
                            w->Chart1->xAxis->coordToPixel(times[size_t(record.failRow())])) < 1.5;
        });
        EXPECT_TRUE(marked);
    }
}

TEST_F(QcWindows, TheGraphWindowMarksSuspectAndFailedSamplesAtAnyZoom)
{
    fillBuffer();
    ui::TMDIGraph* w = openGraph(1 << temperatureSlot);
    ASSERT_TRUE(w);
    ASSERT_EQ(w->SeriesCount(), 1);
    w->parentWidget()->resize(500, 320);
    QApplication::processEvents();
    expectTrueGraphMarks(w, record, "opened");
    auto* g = dynamic_cast<ui::ChannelGraph*>(w->Series(0));
    // 1200 samples over a few hundred columns: the failed sample's column shows its mark
    // although the line there is drawn from the column's extremes.
    ASSERT_FALSE(g->marks().empty());

    w->parentWidget()->resize(900, 500);
    QApplication::processEvents();
    expectTrueGraphMarks(w, record, "resized");

    const double at = graphKey(state().Samples.date(record.spikeRow()), state().Samples.time(record.spikeRow()));
    w->Chart1->xAxis->setRange(at - 30, at + 30);
    expectTrueGraphMarks(w, record, "zoomed to the spike");
    ASSERT_EQ(g->marks().size(), 1u);
    EXPECT_EQ(g->marks()[0].flag, qc::Suspect);
    EXPECT_EQ(g->marks()[0].row, size_t(record.spikeRow()));

    w->ShowFlags1->trigger();
    w->Chart1->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_TRUE(g->marks().empty());
    w->ShowFlags1->trigger();
    w->Chart1->xAxis->rescale();
    expectTrueGraphMarks(w, record, "shown again, whole");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// The marks of every drawn channel of a deployment graph, checked against its data and flags.
void expectTrueDeploymentMarks(ui::TMDIDeployment* w, const char* how)
{
    SCOPED_TRACE(how);
    w->Chart1->replot(QCustomPlot::rpImmediateRefresh);
    const DeploymentData& d = w->plot().data();
    const QCPRange r = w->Chart1->xAxis->range();
    for (int j = 0; j < w->Chart1->graphCount(); ++j) {
        const int c = w->plot().channels()[j];
        auto* g = dynamic_cast<ui::ChannelGraph*>(w->Chart1->graph(j));
        ASSERT_TRUE(g);
        EXPECT_EQ(wrongMarks(g->marks(), d.times, d.values[size_t(c)], w->flags().aggregate(c), r.lower, r.upper,
                             w->Chart1->axisRect()->width()),
                  QString())
            << d.title(c).toStdString();
    }
}

TEST_F(QcWindows, TheDeploymentGraphMarksNamesAndTakesTheOperatorsWord)
{
    const QcRecord file(3000);
    const QString path = writeQcDataFile(home(), file);
    ui::TMDIDeployment* w =
        ui::openDeploymentWindow(frame(), ui::DisplayPlacement::byDefault(), path, 1 << temperatureSlot);
    ASSERT_TRUE(w);
    w->parentWidget()->resize(800, 480);
    QApplication::processEvents();
    const DeploymentData& d = w->plot().data();
    ASSERT_EQ(d.captions.value(temperatureSlot), "TEMPERATURE");
    // The flags are the engine's for the file and its limits, at the rows the record puts them.
    const std::vector<quint8>& agg = w->flags().aggregate(temperatureSlot);
    EXPECT_EQ(agg[size_t(file.spikeRow())], qc::Suspect);
    EXPECT_EQ(agg[size_t(file.failRow())], qc::Fail);
    EXPECT_EQ(agg[size_t(file.gapRow())], qc::Missing);
    EXPECT_EQ(qc::countFlags(agg).fail, 3);
    expectTrueDeploymentMarks(w, "opened");

    // Zoomed, resized, in lanes with a second channel.
    w->plot().setRange(d.times[size_t(file.failRow())] - 100, d.times[size_t(file.failRow())] + 100);
    expectTrueDeploymentMarks(w, "zoomed");
    w->parentWidget()->resize(500, 300);
    QApplication::processEvents();
    expectTrueDeploymentMarks(w, "resized");
    w->setChannel(0, true);
    expectTrueDeploymentMarks(w, "two lanes");

    // The readout names the flag and the tests that gave it: of one sample, and of a column of
    // many, its worst sample's.
    w->plot().setRange(d.times[size_t(file.failRow())] - 20, d.times[size_t(file.failRow())] + 20);
    w->Chart1->replot(QCustomPlot::rpImmediateRefresh);
    w->moveCursor(d.times[size_t(file.failRow())]);
    EXPECT_TRUE(w->Readout->text().contains("TEMPERATURE;C 45 fail: gross range, spike"))
        << w->Readout->text().toStdString();
    w->plot().setRange(d.times[size_t(file.spikeRow())] - 20, d.times[size_t(file.spikeRow())] + 20);
    w->Chart1->replot(QCustomPlot::rpImmediateRefresh);
    w->moveCursor(d.times[size_t(file.spikeRow())]);
    EXPECT_TRUE(w->Readout->text().contains(QRegularExpression("TEMPERATURE;C 13\\.2\\d* suspect: spike")))
        << w->Readout->text().toStdString();
    EXPECT_TRUE(w->Readout->text().contains("SPEED;M/SEC 0.5   DIRECTION")) << "a channel without limits says no flag";
    const QCPRange whole = w->plot().fullRange();
    w->plot().setRange(whole.lower, whole.upper);
    w->Chart1->replot(QCustomPlot::rpImmediateRefresh);
    w->moveCursor(d.times[size_t(file.failRow())]);
    EXPECT_TRUE(w->Readout->text().contains(" samples)")) << w->Readout->text().toStdString();
    EXPECT_TRUE(w->Readout->text().contains("… 45 fail: gross range, spike")) << w->Readout->text().toStdString();

    // The operator marks a stretch bad, with a reason: the readout gives the reason, the
    // stretch is marked, and a stretch called good loses its marks.
    qc::Override bad;
    bad.who = "tester";
    bad.when = QDateTime::currentDateTimeUtc();
    bad.from = d.times[100];
    bad.to = d.times[110];
    bad.channels = {"TEMPERATURE"};
    bad.flag = qc::Fail;
    bad.reason = "sensor in the sun on deck";
    qc::Override good = bad;
    good.from = d.times[size_t(file.failRow()) - 5];
    good.to = d.times[size_t(file.failRow()) + 5];
    good.flag = qc::Pass;
    good.reason = "a warm plume, seen by the CTD";
    ASSERT_TRUE(w->overrides());
    w->overrides()->change({bad, good}, "two ranges");
    EXPECT_EQ(w->flags().overrideAt(temperatureSlot, 105), 0);
    EXPECT_EQ(agg[105], qc::Fail);
    EXPECT_EQ(agg[size_t(file.failRow())], qc::Pass);
    expectTrueDeploymentMarks(w, "overridden");
    w->plot().setRange(d.times[95], d.times[115]);
    w->Chart1->replot(QCustomPlot::rpImmediateRefresh);
    w->moveCursor(d.times[105]);
    EXPECT_TRUE(w->Readout->text().contains("TEMPERATURE;C 12.0") &&
                w->Readout->text().contains(" bad (operator: sensor in the sun on deck)"))
        << w->Readout->text().toStdString();
    w->plot().setRange(d.times[size_t(file.failRow())] - 10, d.times[size_t(file.failRow())] + 10);
    w->Chart1->replot(QCustomPlot::rpImmediateRefresh);
    w->moveCursor(d.times[size_t(file.failRow())]);
    EXPECT_TRUE(w->Readout->text().contains("TEMPERATURE;C 45 good (operator: a warm plume, seen by the CTD)"))
        << w->Readout->text().toStdString();

    // Undone: the tests' flags again.
    w->UndoFlag1->trigger();
    EXPECT_EQ(agg[105], qc::Pass);
    EXPECT_EQ(agg[size_t(file.failRow())], qc::Fail);
    EXPECT_EQ(w->flags().overrideAt(temperatureSlot, size_t(file.failRow())), -1);
    w->moveCursor(d.times[size_t(file.failRow())]);
    EXPECT_TRUE(w->Readout->text().contains("TEMPERATURE;C 45 fail: gross range, spike"))
        << w->Readout->text().toStdString();
    expectTrueDeploymentMarks(w, "undone");

    // "Flags" off: no marks, and the readout keeps to the values.
    w->ChartActionFlags1->trigger();
    w->Chart1->replot(QCustomPlot::rpImmediateRefresh);
    for (int j = 0; j < w->Chart1->graphCount(); ++j)
        EXPECT_TRUE(dynamic_cast<ui::ChannelGraph*>(w->Chart1->graph(j))->marks().empty());
    w->moveCursor(d.times[size_t(file.failRow())]);
    EXPECT_TRUE(w->Readout->text().contains("TEMPERATURE;C 45")) << w->Readout->text().toStdString();
    EXPECT_FALSE(w->Readout->text().contains("fail")) << w->Readout->text().toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(QcWindows, ALiveSeriesIsFlaggedAsItGrows)
{
    auto data = std::make_shared<DeploymentData>();
    data->fileName = home() + "/0_KVR_0473_live.TXT";
    data->captions = {"TEMPERATURE"};
    data->units = {"C"};
    data->values.resize(1);
    const QcRecord live(900);
    auto grow = [&](int to) {
        for (int i = int(data->times.size()); i < to; ++i) {
            data->times.push_back(1714982400.0 + i);
            data->values[0].push_back(live.value(i));
        }
    };
    grow(10);
    auto* w = new ui::TMDIDeployment(frame(), data);
    frame().showChild(frame().addChild(w));
    w->setChannel(0, true);
    w->parentWidget()->resize(600, 400);
    for (const int to : {live.spikeRow(), live.spikeRow() + 1, live.failRow() + 3, live.rows}) {
        grow(to);
        w->followData();
        expectTrueDeploymentMarks(w, qPrintable(QString::number(to)));
    }
    EXPECT_EQ(w->flags().aggregate(0)[size_t(live.spikeRow())], qc::Suspect);
    EXPECT_EQ(w->flags().aggregate(0)[size_t(live.failRow())], qc::Fail);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// The "Flags" choice of each window is kept in a user display; a display stored before there
// were flags shows them.
TEST_F(QcWindows, AUserDisplayKeepsTheFlagsChoice)
{
    fillBuffer();
    const QString path = writeQcDataFile(home(), QcRecord(600));
    ui::TMDIScroll* scroll = openScroll(1 << temperatureSlot);
    ui::TMDIGraph* graph = openGraph(1 << temperatureSlot);
    ui::TMDIDeployment* deployment =
        ui::openDeploymentWindow(frame(), ui::DisplayPlacement::byDefault(), path, 1 << temperatureSlot);
    scroll->ShowFlags1->trigger();
    deployment->ChartActionFlags1->trigger();
    ASSERT_FALSE(scroll->flagsShown());
    ASSERT_TRUE(graph->flagsShown());
    SaveUserDisplay(1);
    state().ResetOnRead = 0;
    auto reload = [&] {
        LoadUserDisplay(1);
        scroll = lastChild<ui::TMDIScroll>();
        graph = lastChild<ui::TMDIGraph>();
        deployment = lastChild<ui::TMDIDeployment>();
    };
    auto find = [&] {
        scroll = nullptr, graph = nullptr, deployment = nullptr;
        for (QMdiSubWindow* sub : frame().mdiArea()->subWindowList()) {
            if (auto* s = qobject_cast<ui::TMDIScroll*>(sub->widget())) scroll = s;
            if (auto* g = qobject_cast<ui::TMDIGraph*>(sub->widget())) graph = g;
            if (auto* d = qobject_cast<ui::TMDIDeployment*>(sub->widget())) deployment = d;
        }
        return scroll && graph && deployment;
    };
    reload();
    ASSERT_TRUE(find());
    EXPECT_FALSE(scroll->flagsShown());
    EXPECT_FALSE(scroll->ShowFlags1->isChecked());
    EXPECT_TRUE(graph->flagsShown());
    EXPECT_FALSE(deployment->ChartActionFlags1->isChecked());
    EXPECT_FALSE(deployment->plot().flagsShown());
    // The restored scroll window colours nothing.
    EXPECT_EQ(scroll->CellFlagText(2, tableRow(record.failRow())), "");

    // Shown again and saved: the stored "Off" is turned back.
    scroll->ShowFlags1->trigger();
    SaveUserDisplay(1);
    reload();
    ASSERT_TRUE(find());
    EXPECT_TRUE(scroll->flagsShown());
    EXPECT_FALSE(deployment->plot().flagsShown());

    // The same display without the "Form Flags" keys, as an earlier version stored it.
    QFile f(paths::settingsFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray text = f.readAll();
    f.close();
    ASSERT_TRUE(text.contains("=Off"));
    text.replace(QByteArray("Form Flags"), QByteArray("Unknown Key"));
    writeFile(paths::settingsFile(), text);
    reload();
    ASSERT_TRUE(find());
    EXPECT_TRUE(scroll->flagsShown());
    EXPECT_TRUE(deployment->plot().flagsShown());
    EXPECT_EQ(scroll->CellFlagText(2, tableRow(record.failRow())), "fail: gross range, spike");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// Limits changed in the Quality Control dialog: once it closes, the open windows flag by them.
TEST_F(QcWindows, TheWindowsTakeTheLimitsTheDialogLeaves)
{
    fillBuffer();
    ui::TMDIScroll* scroll = openScroll(1 << temperatureSlot);
    const QString path = writeQcDataFile(home(), QcRecord(600));
    ui::TMDIDeployment* deployment =
        ui::openDeploymentWindow(frame(), ui::DisplayPlacement::byDefault(), path, 1 << temperatureSlot);
    ASSERT_EQ(qc::countFlags(deployment->flags().aggregate(temperatureSlot)).fail, 3);
    const int plainRow = tableRow(10);
    ASSERT_EQ(scroll->CellFlagText(2, plainRow), "");

    // Above 12.02 suspect, above 12.04 fail: the noise itself is flagged now.
    writeFile(qc::thresholdsFile(),
              "[TEMPERATURE]\r\ngross_range_fail_min=-5\r\ngross_range_fail_max=12.04\r\n"
              "gross_range_suspect_min=-2\r\ngross_range_suspect_max=12.02\r\n");
    QTimer::singleShot(0, [] {
        if (QWidget* dialog = QApplication::activeModalWidget()) dialog->close();
    });
    frame().QualityControl1Click();
    EXPECT_GT(qc::countFlags(deployment->flags().aggregate(temperatureSlot)).fail, 10);
    EXPECT_GT(qc::countFlags(deployment->flags().aggregate(temperatureSlot)).suspect, 10);
    const double v = record.value(10);
    EXPECT_EQ(scroll->CellFlagText(2, plainRow).toStdString(), v > 12.04   ? "fail: gross range"
                                                               : v > 12.02 ? "suspect: gross range"
                                                                           : "")
        << v;
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

}  // namespace
}  // namespace kvr::test
