#include <QTest>
#include <QTimer>
#include <cmath>
#include <limits>

#include "DisplayFixture.h"
#include "displays/TimeAxis.h"
#include "displays/plot/QCustomPlotInclude.h"
#include "displays/ui/CHARTSCALEWIN.h"

namespace kvr::test {
namespace {

using GraphWindow = DisplayTest;

const QColor yellow(255, 255, 0);

TEST_F(GraphWindow, ThreeChannelsGiveThreeYellowAxesSixtyPixelsApart)
{
    labels(7, 4);
    fill(10, 8);
    frame().GraphDisplay1Click();
    ui::TMDIGraph* w = lastChild<ui::TMDIGraph>();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "Graph Window");
    EXPECT_EQ(frame().mdiArea()->activeSubWindow()->geometry(), QRect(0, 0, 320, 240));
    EXPECT_EQ(w->SeriesCount(), 0);

    // Ticked out of order: temperature, pressure, conductivity.
    for (int k : {4, 3, 5}) w->Action(k)->trigger();
    ASSERT_EQ(w->SeriesCount(), 3);
    ASSERT_EQ(w->CustomAxes().size(), 3);
    const QStringList titles = {"PRESSURE;DBAR", "TEMPERATURE;C", "CONDUCTIVITY;MS/CM"};
    const QColor colours[] = {QColor(0, 255, 0), QColor(255, 255, 128), QColor(128, 255, 255)};
    EXPECT_EQ(w->Chart1->axisRect()->margins().left(), 180);
    for (int j = 0; j < 3; ++j) {
        QCPAxis* axis = w->CustomAxes()[j];
        QCPGraph* g = w->Series(j);
        EXPECT_EQ(g->name(), titles[j]);
        EXPECT_EQ(g->valueAxis(), axis);
        EXPECT_EQ(g->keyAxis(), w->Chart1->xAxis);
        EXPECT_EQ(g->pen().color(), colours[j]);
        EXPECT_EQ(g->pen().style(), Qt::SolidLine);
        EXPECT_EQ(axis->axisType(), QCPAxis::atLeft);
        EXPECT_EQ(axis->offset(), 60 * j);
        EXPECT_EQ(axis->label(), titles[j]);
        EXPECT_EQ(axis->labelColor(), yellow);
        EXPECT_EQ(axis->tickLabelColor(), yellow);
        EXPECT_EQ(axis->basePen().color(), yellow);
        EXPECT_FALSE(axis->grid()->visible());
        EXPECT_FALSE(axis->rangeReversed());
        EXPECT_EQ(axis->numberFormat(), "f");
        EXPECT_EQ(axis->numberPrecision(), 2);
        EXPECT_EQ(g->dataCount(), 10);
        // Legend: the three titles in slot order, each in its series' colour.
        auto* entry = qobject_cast<QCPPlottableLegendItem*>(w->Chart1->legend->item(j));
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->plottable(), g);
        EXPECT_EQ(entry->textColor(), colours[j]);
    }
    QCPAxis* x = w->Chart1->xAxis;
    EXPECT_EQ(x->label(), "DATE / TIME");
    EXPECT_EQ(x->labelColor(), yellow);
    auto ticker = x->ticker().dynamicCast<QCPAxisTickerDateTime>();
    ASSERT_TRUE(ticker);
    EXPECT_EQ(ticker->dateTimeFormat(), "dd/MM/yy hh:mm:ss");
    EXPECT_FALSE(w->Chart1->yAxis->visible());
    EXPECT_EQ(w->Chart1->toolTip(), "Right Click for sensor list.");

    // Off and on again: the same series and axes, none left behind.
    w->Action(4)->trigger();
    EXPECT_EQ(w->SeriesCount(), 2);
    EXPECT_EQ(w->Chart1->axisRect()->axes(QCPAxis::atLeft).size(), 3);  // hidden default + 2
    EXPECT_EQ(w->Chart1->axisRect()->margins().left(), 120);
    w->Action(4)->trigger();
    EXPECT_EQ(w->SeriesCount(), 3);
    EXPECT_EQ(w->Chart1->axisRect()->axes(QCPAxis::atLeft).size(), 4);
    EXPECT_EQ(w->Chart1->legend->itemCount(), 3);
    EXPECT_EQ(w->Series(1)->name(), "TEMPERATURE;C");

    // Everything off: empty chart, the margin keeps its last width.
    for (int k : {3, 4, 5}) w->Action(k)->trigger();
    EXPECT_EQ(w->SeriesCount(), 0);
    EXPECT_EQ(w->Chart1->legend->itemCount(), 0);
    EXPECT_EQ(w->Chart1->axisRect()->margins().left(), 60);
}

TEST_F(GraphWindow, PointsTakeWholeSecondsAndNonNumbersAsGaps)
{
    labels(2, 11);
    auto& s = state();
    s.Samples.reset(0, 0);
    const double day = encodeDateTime(QDate(2015, 10, 15));
    const double t0 = (12 * 3600 + 0.2) / 86400.0;
    const double t1 = (12 * 3600 + 0.6) / 86400.0;
    s.Samples.append(day, t0, {"1.5"}, 1);
    s.Samples.append(day, t1, {"0.000"}, 1);
    s.Samples.append(day, t1, {""}, 1);
    s.Samples.append(day, t1, {"abc"}, 1);
    s.Samples.append(day, t1, {" -2.25 "}, 1);
    ui::TMDIGraph* w = openGraph(1);
    ASSERT_EQ(w->SeriesCount(), 1);
    auto data = w->Series(0)->data();
    ASSERT_EQ(data->size(), 5);
    const double key = QDateTime(QDate(2015, 10, 15), QTime(12, 0, 0), Qt::UTC).toSecsSinceEpoch();
    // A value that is not a number breaks the line: no point at 0 where nothing was measured.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double values[] = {1.5, 0, nan, nan, -2.25};
    for (int i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(data->at(i)->key, key) << i;
        if (std::isnan(values[i]))
            EXPECT_TRUE(std::isnan(data->at(i)->value)) << i;
        else
            EXPECT_DOUBLE_EQ(data->at(i)->value, values[i]) << i;
    }
    EXPECT_EQ(w->Series(0)->name(), "SPEED;M/SEC");
}

TEST_F(GraphWindow, AnHourWithoutSamplesBreaksTheLine)
{
    // Ten samples a second apart, an hour without any, ten more: one break, inside the hour.
    labels(2, 11);
    auto& s = state();
    s.Samples.reset(0, 0);
    const double day = encodeDateTime(QDate(2015, 10, 15));
    for (int i = 0; i < 20; ++i) {
        const int second = 12 * 3600 + i + (i >= 10 ? 3600 : 0);
        s.Samples.append(day, second / 86400.0, {"1.5"}, 1);
    }
    ui::TMDIGraph* w = openGraph(1);
    ASSERT_EQ(w->SeriesCount(), 1);
    auto data = w->Series(0)->data();
    ASSERT_EQ(data->size(), 21);
    const double start = QDateTime(QDate(2015, 10, 15), QTime(12, 0, 0), Qt::UTC).toSecsSinceEpoch();
    for (int i = 0; i < 21; ++i) {
        if (i == 10) {
            EXPECT_TRUE(std::isnan(data->at(i)->value));
            EXPECT_GT(data->at(i)->key, start + 9);
            EXPECT_LT(data->at(i)->key, start + 3610);
        } else {
            EXPECT_DOUBLE_EQ(data->at(i)->value, 1.5) << i;
        }
    }
}

TEST_F(GraphWindow, EntriesWithoutChannelDrawNothingHarmful)
{
    // No data file yet: entry 1 is enabled with no channel behind it.
    ui::TMDIGraph* w = openGraph(1 | 1024 | 1048576);
    EXPECT_EQ(w->mask(), 1 | 1024 | 1048576);
    EXPECT_EQ(w->SeriesCount(), 3);
    EXPECT_EQ(w->Series(0)->name(), "");
}

// Runs the Chart Scale dialog from inside its modal loop.
void answer(std::function<void(ui::TChartScaleDlg*)> f)
{
    QTimer::singleShot(0, [f] {
        auto* dlg = ui::forms().ChartScaleDlg;
        if (dlg->isVisible()) f(dlg);
    });
}

TEST(ChartScaleValue, DecimalsAreReadWhateverTheSeparator)
{
    const struct {
        const char* text;
        double value;
    } cases[] = {{"1.5", 1.5}, {"-3", -3}, {" 2,25 ", 2.25}, {"-9999", -9999}, {".5", 0.5}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(ui::scaleValueOf(c.text), c.value) << c.text;
    for (const char* bad : {"", "-", "1.5.2", "abc", "1e400", "nan"}) EXPECT_THROW(ui::scaleValueOf(bad), Error) << bad;
    EXPECT_EQ(ui::scaleValueText(-9999), "-9999");
    EXPECT_EQ(ui::scaleValueText(0.1), "0.1");
}

// Typed as an operator types them: a comma is the decimal separator in many locales and was
// dropped by the edit box, so "45,5" became 455.
TEST_F(GraphWindow, ChartScaleTakesACommaAsTheDecimalSeparator)
{
    auto* dlg = ui::forms().ChartScaleDlg;
    const struct {
        const char* typed;
        const char* shown;
        double value;
    } cases[] = {{"45,5", "45,5", 45.5},
                 {"-0,25", "-0,25", -0.25},
                 {"12.75", "12.75", 12.75},
                 // a second separator is refused, never read as grouping
                 {"1,5,2", "1,52", 1.52},
                 {"1.000,5", "1.0005", 1.0005}};
    for (const auto& c : cases) {
        dlg->VrNumEdit2->clear();
        QTest::keyClicks(dlg->VrNumEdit2, c.typed);
        EXPECT_EQ(dlg->VrNumEdit2->text().toStdString(), c.shown) << c.typed;
        dlg->VrNumEdit1->setText("0");
        dlg->OKBtnClick();
        EXPECT_DOUBLE_EQ(state().ChartScaleMax, c.value) << c.typed;
    }
}

TEST_F(GraphWindow, AnEmptyChartSaysSoInsteadOfShowingTheEpoch)
{
    ui::TMDIGraph* w = openGraph(0);
    EXPECT_TRUE(w->emptyNotice().startsWith("No data to show.")) << w->emptyNotice().toStdString();
    EXPECT_FALSE(w->Chart1->xAxis->tickLabels());
    labels(7, 4);
    fill(20, 8);
    ui::TMDIGraph* shown = openGraph(0);
    EXPECT_TRUE(shown->emptyNotice().startsWith("No channel shown.")) << shown->emptyNotice().toStdString();
    shown->Action(2)->trigger();
    EXPECT_EQ(shown->emptyNotice(), "");
    EXPECT_TRUE(shown->Chart1->xAxis->tickLabels());
}

TEST_F(GraphWindow, ChartScaleDialogFixesOrFreesTheClickedAxis)
{
    labels(7, 4);
    fill(20, 8);
    ui::TMDIGraph* w = openGraph(4 | 8);
    auto& s = state();
    QCPAxis* axis = w->CustomAxes()[1];
    const QCPRange autoRange = axis->range();
    auto* dlg = ui::forms().ChartScaleDlg;
    EXPECT_EQ(dlg->windowTitle(), "Chart Scale");
    EXPECT_EQ(dlg->VrNumEdit1->text(), "-9999");
    EXPECT_EQ(dlg->VrNumEdit2->text(), "25");
    EXPECT_EQ(dlg->CancelBtn->text(), "Auto");

    // The date-and-time axis opens nothing.
    bool opened = false;
    answer([&](ui::TChartScaleDlg* d) {
        opened = true;
        d->reject();
    });
    w->Chart1ClickAxis(w->Chart1->xAxis);
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened);

    // OK with 0 and 25 fixes the range; the minimum field shows 0 on every showing.
    QString shownMinimum;
    answer([&](ui::TChartScaleDlg* d) {
        shownMinimum = d->VrNumEdit1->text();
        d->OKBtn->click();
    });
    w->Chart1ClickAxis(axis);
    EXPECT_EQ(shownMinimum, "0");
    EXPECT_EQ(s.ChartScaleAuto, 0);
    EXPECT_EQ(axis->range(), QCPRange(0, 25));

    // Decimal limits are taken as typed (an integer edit made "1.5" into 15); the title names
    // the clicked axis's channel.
    QString title;
    answer([&](ui::TChartScaleDlg* d) {
        title = d->windowTitle();
        QTest::keyClicks(d->VrNumEdit1, "1.5");
        d->VrNumEdit2->clear();
        QTest::keyClicks(d->VrNumEdit2, "2.75");
        d->OKBtn->click();
    });
    w->Chart1ClickAxis(axis);
    EXPECT_EQ(title, "Chart Scale - " + axis->label());
    EXPECT_TRUE(axis->label().contains(";")) << axis->label().toStdString();
    EXPECT_EQ(axis->range(), QCPRange(1.5, 2.75));
    answer([](ui::TChartScaleDlg* d) {
        d->VrNumEdit2->setText("25");
        d->OKBtn->click();
    });
    w->Chart1ClickAxis(axis);

    // The close box keeps the last choice; another axis gets the same range.
    answer([](ui::TChartScaleDlg* d) { d->close(); });
    w->Chart1ClickAxis(w->CustomAxes()[0]);
    EXPECT_EQ(s.ChartScaleAuto, 0);
    EXPECT_EQ(w->CustomAxes()[0]->range(), QCPRange(0, 25));

    // "Auto" returns the axis to its own scale.
    answer([](ui::TChartScaleDlg* d) { d->CancelBtn->click(); });
    w->Chart1ClickAxis(axis);
    EXPECT_EQ(s.ChartScaleAuto, 1);
    EXPECT_EQ(axis->range(), autoRange);

    // A minimum that is not a number: reported, the dialog closes, Auto stays as it was.
    answer([](ui::TChartScaleDlg* d) {
        d->VrNumEdit1->setText("-");
        d->OKBtn->click();
    });
    w->Chart1ClickAxis(axis);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], "'-' is not a valid number");
    EXPECT_EQ(s.ChartScaleAuto, 1);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(axis->range(), autoRange);

    // With every series hidden through the legend the bottom axis takes the dialog too.
    for (int j = 0; j < w->SeriesCount(); ++j) w->Series(j)->setVisible(false);
    answer([](ui::TChartScaleDlg* d) {
        d->VrNumEdit1->setText("3");
        d->VrNumEdit2->setText("9");
        d->OKBtn->click();
    });
    w->Chart1ClickAxis(w->Chart1->xAxis);
    EXPECT_EQ(w->Chart1->xAxis->range(), QCPRange(3, 9));
}

void click(QWidget* widget, const QPoint& at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QCoreApplication::sendEvent(widget, &release);
}

TEST_F(GraphWindow, MouseClicksReachLegendAndAxes)
{
    labels(7, 4);
    fill(5, 8);
    ui::TMDIGraph* w = openGraph(1 | 2);
    // The frame is never shown here, so the chart is given its size directly.
    w->Chart1->setViewport(QRect(0, 0, 500, 350));
    w->Chart1->replot();

    // A legend entry's check box hides and shows its series.
    const QPoint entry = w->Chart1->legend->item(1)->rect().center();
    click(w->Chart1, entry);
    EXPECT_TRUE(w->Series(0)->visible());
    EXPECT_FALSE(w->Series(1)->visible());
    w->Chart1->replot();
    click(w->Chart1, entry);
    EXPECT_TRUE(w->Series(1)->visible());

    // A channel axis opens the Chart Scale dialog; a click inside the plotting area does not.
    int opened = 0;
    const QRect plot = w->Chart1->axisRect()->rect();
    for (const QPoint at : {QPoint(plot.left() - 60 - 8, plot.center().y()), plot.center()}) {
        answer([&](ui::TChartScaleDlg* d) {
            ++opened;
            d->CancelBtn->click();
        });
        click(w->Chart1, at);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(opened, 1);
}

// A graph at any size, with any number of channels over any buffer, draws: the legend wraps its
// entries into rows (three channels in a 320 px window once ended in a crash), and the date-time
// labels never overlap.
TEST_F(GraphWindow, EverySizeChannelCountAndBufferDraws)
{
    const QSize sizes[] = {{4, 4}, {40, 30}, {80, 60}, {334, 217}, {320, 240}, {700, 300}, {1600, 900}};
    const int channelCounts[] = {1, 2, 3, 7, 30};
    const int rowCounts[] = {0, 1, 1439};
    frame().resize(1700, 1000);
    frame().show();
    for (int rows : rowCounts) {
        namedChannels(30);
        fill(rows, 30);
        for (int channels : channelCounts) {
            const qint32 mask = qint32((1u << channels) - 1);
            ui::TMDIGraph* w = openGraph(mask);
            ASSERT_TRUE(w) << rows << " rows, " << channels << " channels: " << errors.join("\n").toStdString();
            ASSERT_EQ(w->SeriesCount(), channels);
            for (const QSize& size : sizes) {
                SCOPED_TRACE(testing::Message()
                             << rows << " rows, " << channels << " channels, " << size.width() << "x" << size.height());
                w->parentWidget()->resize(size);
                QApplication::processEvents();
                w->Chart1->replot(QCustomPlot::rpImmediateRefresh);
                QCPAxis* x = w->Chart1->xAxis;
                const QVector<double> ticks = x->tickVector();
                const int label = QFontMetrics(x->tickLabelFont()).horizontalAdvance("00/00/00 00:00:00");
                for (int i = 1; i < ticks.size(); ++i)
                    EXPECT_GE(x->coordToPixel(ticks[i]) - x->coordToPixel(ticks[i - 1]), label);
                if (rows > 1 && w->Chart1->axisRect()->width() >= 2 * (label + TimeAxisLabelGap)) {
                    ASSERT_GE(ticks.size(), 2);
                    EXPECT_EQ(ticks.first(), x->range().lower);
                    EXPECT_EQ(ticks.last(), x->range().upper);
                }
            }
            w->parentWidget()->close();
            // Gone as the event loop would make it, so the next window is the frame's last child.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
        }
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(GraphWindow, SaveWritesAPngImage)
{
    labels(7, 4);
    fill(5, 8);
    ui::TMDIGraph* w = openGraph(1);
    const QString name = home() + "/chart";
    w->ChartActionSave1Accept(name);
    EXPECT_TRUE(readFile(name + ".png").startsWith("\x89PNG"));
    EXPECT_THROW(w->ChartActionSave1Accept(home() + "/missing/chart.png"), Error);

    // Never through a link, never a cut-off picture over a whole one.
    const QString other = home() + "/other.TXT";
    writeFile(other, "a data file");
    ASSERT_TRUE(QFile::link(other, home() + "/link.png"));
    EXPECT_THROW(w->ChartActionSave1Accept(home() + "/link.png"), Error);
    EXPECT_EQ(readFile(other), "a data file");
    {
        const FileSizeLimit full(1024);
        EXPECT_THROW(w->ChartActionSave1Accept(name), Error);
    }
    EXPECT_TRUE(readFile(name + ".png").startsWith("\x89PNG"));
    EXPECT_GT(readFile(name + ".png").size(), 1024);
}

}  // namespace
}  // namespace kvr::test
