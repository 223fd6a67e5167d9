#include <QDir>
#include <QFile>

#include "DisplayFixture.h"
#include "core/IniFile.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "displays/plot/QCustomPlotInclude.h"
#include "displays/ui/DEPLOYWIN.h"

namespace kvr::test {
namespace {

using DeploymentWindow = DisplayTest;

QCPRange valueRange(QCPGraph* g)
{
    bool found = false;
    return g->data()->valueRange(found);
}

TEST_F(DeploymentWindow, DrawsTheWholeFileKeepsTheSpikeAndZoomsToSamples)
{
    const QString file = writeDeployment(home(), 100000, 54321);
    // On the screen: a chart lays itself out for the size it is shown at.
    frame().resize(1000, 700);
    frame().show();
    QApplication::processEvents();
    ui::TMDIDeployment* w = ui::openDeploymentWindow(frame(), file, -1);
    ASSERT_TRUE(w);
    w->parentWidget()->resize(800, 480);
    QApplication::processEvents();
    // The graphs make their points as they are drawn.
    auto draw = [&] { w->Chart1->replot(QCustomPlot::rpImmediateRefresh); };
    draw();
    EXPECT_EQ(w->objectName(), "MDIDeployment");
    ASSERT_EQ(w->Chart1->graphCount(), 4);
    const QStringList titles = {"SPEED;M/SEC", "DIRECTION;DEG", "PRESSURE;DBAR", "TEMPERATURE;C"};
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(w->Chart1->graph(j)->name(), titles[j]);
        EXPECT_EQ(w->Chart1->graph(j)->valueAxis()->offset(), 60 * j);
    }
    EXPECT_EQ(w->Chart1->graph(2)->pen().color(), QColor(0, 255, 0));  // as the graph window colours pressure
    EXPECT_EQ(w->channelMask(), 0xF);

    // The whole file: a few points per pixel column, the spike among them.
    QCPGraph* pressure = w->Chart1->graph(2);
    EXPECT_LT(pressure->dataCount(), 2 * 800 + 2);
    EXPECT_EQ(valueRange(pressure).upper, 99.0);
    EXPECT_EQ(valueRange(pressure).lower, 10.0);

    // Zoomed into 20 seconds: the samples themselves; the gaps stay gaps, never zeros.
    const double t0 = w->plot().data().times[1000];
    w->plot().setRange(t0, t0 + 20);
    draw();
    EXPECT_EQ(pressure->dataCount(), 23);
    QCPGraph* temperature = w->Chart1->graph(3);
    int gaps = 0;
    for (auto it = temperature->data()->constBegin(); it != temperature->data()->constEnd(); ++it) {
        if (std::isnan(it->value))
            ++gaps;
        else
            EXPECT_EQ(it->value, 12.5);
    }
    EXPECT_EQ(gaps, 3);  // rows 1000, 1010, 1020

    // The cursor reads out the nearest sample.
    w->moveCursor(t0 + 5.4);
    EXPECT_TRUE(w->Readout->text().startsWith("01/02/2023 00:16:45.000")) << w->Readout->text().toStdString();
    EXPECT_TRUE(w->Readout->text().contains("PRESSURE;DBAR 10")) << w->Readout->text().toStdString();

    // Unticking a channel removes its axis and graph.
    w->ChannelActions[1]->trigger();
    EXPECT_EQ(w->Chart1->graphCount(), 3);
    EXPECT_EQ(w->channelMask(), 0xD);

    // Saved as PNG, PDF and SVG.
    for (const char* ext : {"png", "pdf", "svg"}) {
        const QString out = home() + QStringLiteral("/chart.") + QLatin1String(ext);
        w->ChartActionSave1Accept(out);
        EXPECT_GT(QFileInfo(out).size(), 1000) << ext;
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(DeploymentWindow, AnOffscreenPictureHasAColumnForEveryPixel)
{
    // `kvr plot` draws a chart that is never shown: its columns must be the picture's.
    DataReadReport report;
    auto data = std::make_shared<const DeploymentData>(readDeployment(writeDeployment(home(), 100000, 3), report));
    QCustomPlot chart;
    ui::DeploymentChart plot(&chart, data);
    plot.setChannels({2});
    plot.save(home() + QStringLiteral("/p.png"), 1600, 900);
    const int columns = chart.axisRect()->width();
    EXPECT_GT(columns, 1000);
    EXPECT_GE(chart.graph(0)->dataCount(), columns);
    EXPECT_LE(chart.graph(0)->dataCount(), 2 * columns + 2);
    EXPECT_EQ(valueRange(chart.graph(0)).upper, 99.0);
}

TEST_F(DeploymentWindow, AUserDisplayKeepsItsFileAndChannels)
{
    const QString file = writeDeployment(home(), 500, 7);
    ui::openDeploymentWindow(frame(), file, 0x4 | 0x8);
    SaveUserDisplay(1);
    IniFile ini(paths::settingsFile());
    EXPECT_EQ(ini.readString("Display 1", "Form Style 1", ""), "MDIDeployment");
    EXPECT_EQ(ini.readString("Display 1", "Form File 1", ""), QDir::toNativeSeparators(file));
    EXPECT_EQ(ini.readInteger("Display 1", "Action Flag 1", 0), 12);

    state().ResetOnRead = 0;
    LoadUserDisplay(1);
    auto* w = lastChild<ui::TMDIDeployment>();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->channelMask(), 12);
    EXPECT_EQ(w->plot().data().rowCount(), 500);

    // A file that has gone is reported; the restore goes on.
    QFile::remove(file);
    LoadUserDisplay(1);
    EXPECT_FALSE(lastChild<ui::TMDIDeployment>());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains("Cannot open the file")) << errors.first().toStdString();
}

}  // namespace
}  // namespace kvr::test
