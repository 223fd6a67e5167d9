#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTime>
#include <cmath>

#include "DisplayFixture.h"
#include "core/Error.h"
#include "core/IniFile.h"
#include "core/Paths.h"
#include "core/Platform.h"
#include "core/Settings.h"
#include "displays/Contrast.h"
#include "displays/plot/QCustomPlotInclude.h"
#include "displays/ui/DEPLOYWIN.h"
#include "displays/ui/DisplayPlacement.h"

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
    ui::TMDIDeployment* w =
        ui::openDeploymentWindow(frame(), ui::DisplayPlacement::stored(state().PendingLayout), file, -1);
    ASSERT_TRUE(w);
    w->parentWidget()->resize(800, 480);
    QApplication::processEvents();
    // The graphs make their points as they are drawn.
    auto draw = [&] { w->Chart1->replot(QCustomPlot::rpImmediateRefresh); };
    draw();
    EXPECT_EQ(w->objectName(), "MDIDeployment");
    ASSERT_EQ(w->Chart1->graphCount(), 4);
    const QStringList titles = {"SPEED;M/SEC", "DIRECTION;DEG", "PRESSURE;DBAR", "TEMPERATURE;C"};
    // In lanes: each channel in a plotting area of its own, top to bottom in channel order,
    // each as wide as the others, none over another.
    const QList<QCPAxisRect*> lanes = w->plot().plotRects();
    ASSERT_EQ(lanes.size(), 4);
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(w->Chart1->graph(j)->name(), titles[j]);
        EXPECT_EQ(w->Chart1->graph(j)->valueAxis()->axisRect(), lanes[j]);
        EXPECT_EQ(lanes[j]->rect().left(), lanes[0]->rect().left());
        EXPECT_EQ(lanes[j]->rect().right(), lanes[0]->rect().right());
        EXPECT_GE(lanes[j]->rect().height(), 40) << j;
        if (j > 0) {
            EXPECT_GT(lanes[j]->rect().top(), lanes[j - 1]->rect().bottom());
        }
        // The lowest lane carries the time labels below its area, not inside it: every lane's
        // area is as tall as the others.
        EXPECT_NEAR(lanes[j]->rect().height(), lanes[0]->rect().height(), 2) << j;
    }
    EXPECT_EQ(w->Chart1->graph(2)->pen().color(), QColor(0, 255, 0));  // as the graph window colours pressure
    // Each value axis in its trace's colour, its ticks at round steps.
    for (int j = 0; j < 4; ++j) {
        SCOPED_TRACE(j);
        QCPAxis* axis = w->Chart1->graph(j)->valueAxis();
        EXPECT_EQ(axis->tickLabelColor(), w->Chart1->graph(j)->pen().color());
        EXPECT_EQ(axis->basePen().color(), w->Chart1->graph(j)->pen().color());
        const QVector<double> ticks = axis->tickVector();
        ASSERT_GE(ticks.size(), 2);
        const double step = ticks[1] - ticks[0];
        const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
        EXPECT_TRUE(std::abs(mantissa - 1) < 1e-6 || std::abs(mantissa - 2) < 1e-6 || std::abs(mantissa - 2.5) < 1e-6 ||
                    std::abs(mantissa - 5) < 1e-6)
            << step;
        EXPECT_NEAR(std::remainder(ticks[0], step), 0.0, step * 1e-6) << "ticks on multiples of the step";
    }
    EXPECT_EQ(w->channelMask(), 0xF);

    // Over one another, as the right-click menu chooses: one plotting area, axes side by side.
    w->ChartActionOverlay1->trigger();
    draw();
    ASSERT_EQ(w->plot().plotRects().size(), 1);
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(w->Chart1->graph(j)->valueAxis()->axisRect(), w->Chart1->axisRect());
        EXPECT_EQ(w->Chart1->graph(j)->valueAxis()->offset(), 60 * j);
    }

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

// The chart's "Save..." puts a picture where the operator meant or nowhere: never through a
// link, never over the data file on show, never a cut-off picture over a whole one.
TEST_F(DeploymentWindow, SaveKeepsLinkedFilesItsDataAndTheOldPicture)
{
    // Named as a picture: the save dialog lets the operator pick the data file itself.
    const QString data = home() + QStringLiteral("/0_KVR_0473_000000.png");
    ASSERT_TRUE(QFile::rename(writeDeployment(home(), 2000, 7), data));
    ui::TMDIDeployment* w =
        ui::openDeploymentWindow(frame(), ui::DisplayPlacement::stored(state().PendingLayout), data, -1);
    ASSERT_TRUE(w);
    const QByteArray original = readFile(data);
    const QString other = home() + QStringLiteral("/other.TXT");
    writeFile(other, "another data file");
    const QString link = home() + QStringLiteral("/link.png");
    ASSERT_TRUE(QFile::link(other, link));
    for (const QString& target : {data, link}) {
        SCOPED_TRACE(target.toStdString());
        try {
            w->ChartActionSave1Accept(target);
            ADD_FAILURE() << "saved";
        } catch (const Error& e) {
            EXPECT_TRUE(e.text().contains(target)) << e.text().toStdString();
        }
    }
    EXPECT_EQ(readFile(data), original);
    EXPECT_EQ(readFile(other), "another data file");

    for (const char* ext : {"png", "pdf", "svg"}) {
        SCOPED_TRACE(ext);
        const QString out = home() + QStringLiteral("/old.") + QLatin1String(ext);
        writeFile(out, "the old picture");
        {
            const FileSizeLimit full(256);
            EXPECT_THROW(w->ChartActionSave1Accept(out), Error);
        }
        EXPECT_EQ(readFile(out), "the old picture");
        EXPECT_EQ(QDir(home()).entryList({QStringLiteral(".old.*")}, QDir::Files | QDir::Hidden), QStringList());
    }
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

// Every trace stands out from the chart body, and every legend entry shows its trace's colour
// as a swatch that can be seen: the silver that an eight-channel file hands its salinity once
// vanished into the silver legend.
TEST_F(DeploymentWindow, EveryTraceAndLegendSwatchCanBeSeen)
{
    DataReadReport report;
    auto data = std::make_shared<const DeploymentData>(
        readDeployment(QStringLiteral(KVR_TEST_DATA "/datafiles/data/0_KVR_0473_120000.000"), report));
    ASSERT_EQ(data->channelCount(), 8);
    QCustomPlot chart;
    ui::DeploymentChart plot(&chart, data);
    plot.setChannels({0, 1, 2, 3, 4, 5, 6, 7});
    chart.resize(1600, 900);
    chart.setViewport(QRect(0, 0, 1600, 900));
    chart.replot(QCustomPlot::rpImmediateRefresh);
    const QImage image = chart.toPixmap(1600, 900).toImage();
    const Rgb body{0, 0, 64};
    bool silver = false;
    for (int j = 0; j < chart.graphCount(); ++j) {
        const QColor c = chart.graph(j)->pen().color();
        const Rgb pen{c.red(), c.green(), c.blue()};
        SCOPED_TRACE(chart.graph(j)->name().toStdString());
        silver = silver || pen == Rgb{192, 192, 192};
        EXPECT_GE(contrastRatio(pen, body), MinGraphicContrast);
        // The swatch: a line in the trace's colour through the middle of the entry's icon, on
        // something it stands out from.
        const QRect entry = chart.legend->item(j)->rect();
        const int y = entry.center().y();
        int swatch = 0, standsOut = 0;
        for (int x = entry.left(); x < entry.left() + 40; ++x) {
            const QColor p = image.pixelColor(x, y);
            if (Rgb{p.red(), p.green(), p.blue()} != pen) continue;
            ++swatch;
            const QColor above = image.pixelColor(x, y - 3);
            standsOut += contrastRatio(pen, {above.red(), above.green(), above.blue()}) >= MinGraphicContrast;
        }
        EXPECT_GE(swatch, 12);
        EXPECT_GE(standsOut, 12);
    }
    EXPECT_TRUE(silver) << "the fixture no longer has a silver trace";
}

TEST_F(DeploymentWindow, AUserDisplayKeepsItsFileAndChannels)
{
    const QString file = writeDeployment(home(), 500, 7);
    ui::openDeploymentWindow(frame(), ui::DisplayPlacement::stored(state().PendingLayout), file, 0x4 | 0x8);
    SaveUserDisplay(1);
    IniFile ini(paths::settingsFile());
    EXPECT_EQ(ini.readString("Display 1", "Form Style 1", ""), "MDIDeployment");
    EXPECT_EQ(ini.readString("Display 1", "Form File 1", ""), QDir::toNativeSeparators(file));
    EXPECT_EQ(ini.readInteger("Display 1", "Action Flag 1", 0), 12);
    EXPECT_EQ(ini.readString("Display 1", "Form Chart 1", ""), "Lanes");

    state().ResetOnRead = 0;
    LoadUserDisplay(1);
    auto* w = lastChild<ui::TMDIDeployment>();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->channelMask(), 12);
    EXPECT_EQ(w->plot().data().rowCount(), 500);
    EXPECT_EQ(w->plot().arrangement(), ui::DeploymentChart::Arrangement::Lanes);

    // Over one another: stored so, and restored so; a display stored before the choice
    // existed (no key) opens in lanes.
    w->ChartActionOverlay1->trigger();
    SaveUserDisplay(1);
    EXPECT_EQ(IniFile(paths::settingsFile()).readString("Display 1", "Form Chart 1", ""), "Overlay");
    LoadUserDisplay(1);
    ASSERT_TRUE(w = lastChild<ui::TMDIDeployment>());
    EXPECT_EQ(w->plot().arrangement(), ui::DeploymentChart::Arrangement::Overlay);
    EXPECT_TRUE(w->ChartActionOverlay1->isChecked());
    {
        QFile f(paths::settingsFile());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray text = f.readAll();
        f.close();
        ASSERT_GT(text.indexOf("Form Chart 1=Overlay"), 0);
        text.replace("Form Chart 1=Overlay", "");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    LoadUserDisplay(1);
    ASSERT_TRUE(w = lastChild<ui::TMDIDeployment>());
    EXPECT_EQ(w->plot().arrangement(), ui::DeploymentChart::Arrangement::Lanes);

    // A file that has gone is reported; the restore goes on.
    QFile::remove(file);
    LoadUserDisplay(1);
    EXPECT_FALSE(lastChild<ui::TMDIDeployment>());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().startsWith("Cannot open " + QDir::toNativeSeparators(file) + ": "))
        << errors.first().toStdString();
}

// A name that is not UTF-8 (Latin-1 "é" as the byte E9) and one that is: a user display
// restores its deployment graph by either, also from a settings file that stored the UTF-8 name
// in the code page, as earlier versions did.
TEST_F(DeploymentWindow, AUserDisplayKeepsAFileWhateverItsNameHolds)
{
    const QByteArray folder = QFile::encodeName(home());
    const struct {
        const char* what;
        QByteArray name;
        QByteArray storedAs;  // empty: as the program stores it
    } cases[] = {
        {"Latin-1", folder + "/0_KVR_0473_caf\xE9.000", {}},
        {"UTF-8", folder + "/0_KVR_0473_caf\xC3\xA9.000", {}},
        {"UTF-8 stored in the code page", folder + "/0_KVR_0473_caf\xC3\xA9.000", folder + "/0_KVR_0473_caf\xE9.000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        frame().mdiArea()->closeAllSubWindows();
        QApplication::processEvents();
        ASSERT_EQ(::rename(QFile::encodeName(writeDeployment(home(), 50, 7)).constData(), c.name.constData()), 0);
        const QString name = platform::fileNameFromBytes(c.name);
        ui::openDeploymentWindow(frame(), ui::DisplayPlacement::stored(state().PendingLayout), name, -1);
        SaveUserDisplay(1);
        if (!c.storedAs.isEmpty()) {
            QByteArray settings = readFile(paths::settingsFile());
            ASSERT_TRUE(settings.contains("Form File 1=" + c.name));
            writeFile(paths::settingsFile(), settings.replace(c.name, c.storedAs));
        }
        state().ResetOnRead = 0;
        LoadUserDisplay(1);
        auto* w = lastChild<ui::TMDIDeployment>();
        ASSERT_TRUE(w) << errors.join('\n').toStdString();
        EXPECT_EQ(w->plot().data().rowCount(), 50);
        EXPECT_EQ(platform::fileNameBytes(w->plot().data().fileName), c.name);
        // The title reads as the name was meant, a Latin-1 byte as its letter.
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8("Deployment Graph - 0_KVR_0473_caf\xC3\xA9.000"));
        ::unlink(c.name.constData());
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// A captured family 5 file: one line per "hh:mm:ss\tspeed" on 01/02/2023, line n holding row n.
QString writeSpeeds(const QString& path, const QList<QByteArray>& rows)
{
    QByteArray text;
    for (const QByteArray& r : rows)
        text += "#\ta\tb\tc\td\t01/02/2023\t" + QByteArray(r).replace(" ", "\te\t") + "\t\r\n";
    writeFile(path, text);
    return path;
}

double at(const char* time)
{
    return 1675209600 + QTime::fromString(QLatin1String(time)).msecsSinceStartOfDay() / 1000;
}

// The instrument's clock set back on deck in the middle of a file.
TEST_F(DeploymentWindow, AClockSetBackDrawsEverySampleOverTheWholeTimeAndSaysWhere)
{
    const QString file =
        writeSpeeds(home() + "/KVR_0936_setback.TXT", {"12:00:00 1", "12:00:01 2", "12:00:02 3", "12:00:03 4",
                                                       "11:00:00 5", "11:00:01 6", "11:00:02 7", "11:00:03 8"});
    frame().resize(1000, 700);  // on the screen, so that the chart has its pixel columns
    frame().show();
    QApplication::processEvents();
    ui::TMDIDeployment* w =
        ui::openDeploymentWindow(frame(), ui::DisplayPlacement::stored(state().PendingLayout), file, -1);
    ASSERT_TRUE(w);
    EXPECT_EQ(frame().status(0), "Times go backwards at line 5");
    EXPECT_EQ(w->Chart1->xAxis->range().lower, at("11:00:00"));
    EXPECT_EQ(w->Chart1->xAxis->range().upper, at("12:00:03"));
    QCPGraph* speed = w->Chart1->graph(0);
    w->Chart1->replot(QCustomPlot::rpImmediateRefresh);  // the points are made as it draws
    // Every sample in time order; the hour without samples between them breaks the line.
    QList<double> values;
    for (auto it = speed->data()->constBegin(); it != speed->data()->constEnd(); ++it)
        values << (std::isnan(it->value) ? -1.0 : it->value);
    EXPECT_EQ(values, QList<double>({5, 6, 7, 8, -1, 1, 2, 3, 4}));
    // The cursor reads out the column under it; zoomed in, the sample alone.
    w->moveCursor(at("12:00:01"));
    EXPECT_TRUE(w->Readout->text().startsWith("01/02/2023 12:00:00.000 – 12:00:03.000 (4 samples)"))
        << w->Readout->text().toStdString();
    w->plot().setRange(at("12:00:00"), at("12:00:03"));
    w->Chart1->replot(QCustomPlot::rpImmediateRefresh);
    w->moveCursor(at("12:00:01"));
    EXPECT_TRUE(w->Readout->text().startsWith("01/02/2023 12:00:01.000")) << w->Readout->text().toStdString();
    EXPECT_TRUE(w->Readout->text().endsWith(" 2")) << w->Readout->text().toStdString();

    // `kvr plot` draws the same chart and says the same on standard error.
    const ProcessRun r =
        runProgram(QStringLiteral(KVR_BINARY_DIR "/apps/kvr"), {"plot", "-o", home() + "/s.png", file});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(file.toLocal8Bit() + ": Times go backwards at line 5\n")) << r.err.toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// A line needs two points: a sample alone is marked where it lies.
TEST_F(DeploymentWindow, ASampleStandingAloneIsDrawn)
{
    const struct {
        const char* name;
        QList<QByteArray> rows;
    } cases[] = {
        {"one row", {"12:00:01 5"}},
        {"between gaps", {"12:00:00 -", "12:00:01 5", "12:00:02 -"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DataReadReport report;
        auto data = std::make_shared<const DeploymentData>(
            readDeployment(writeSpeeds(home() + "/KVR_0936_lone.TXT", c.rows), report));
        QCustomPlot chart;
        ui::DeploymentChart plot(&chart, data);
        plot.setChannels({0});
        plot.save(home() + "/lone.png", 400, 300);
        const QImage picture(home() + "/lone.png");
        QCPGraph* speed = chart.graph(0);
        const QPoint sample(int(std::lround(chart.xAxis->coordToPixel(at("12:00:01")))),
                            int(std::lround(speed->valueAxis()->coordToPixel(5))));
        ASSERT_TRUE(picture.rect().contains(sample));
        EXPECT_EQ(picture.pixelColor(sample), speed->pen().color());
    }
}

// `kvr plot` draws lanes by default: each channel drawn within a band of its own, the first on top; --overlay
// draws them across the whole height, over one another.
TEST_F(DeploymentWindow, PlotDrawsEachChannelInALaneUnlessOverlaid)
{
    const QString file = writeDeployment(home(), 2000, 700);
    // The rows of the picture in which a colour is drawn, as a share of the height.
    // The rows of the picture in which a colour's hue is drawn (lines are smoothed into the
    // background), below the legend and right of the lane titles, as a share of the height.
    auto rowsOf = [](const QImage& image, bool red) {
        int top = image.height(), bottom = -1;
        for (int y = image.height() * 6 / 100; y < image.height(); ++y)
            for (int x = image.width() / 4; x < image.width() * 3 / 4; ++x) {
                const QColor p = image.pixelColor(x, y);
                const int own = red ? p.red() : p.green(), other = red ? p.green() : p.red();
                if (own > 100 && other < own / 2 && p.blue() < own) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        return std::pair{double(top) / image.height(), double(bottom) / image.height()};
    };
    for (const bool overlay : {false, true}) {
        SCOPED_TRACE(overlay ? "overlay" : "lanes");
        const QString picture = home() + "/lanes.png";
        QStringList args{"plot", "--channels", "1,3", "--size", "800x600", "-o", picture, file};
        if (overlay) args.insert(1, "--overlay");
        const ProcessRun run = runProgram(QStringLiteral(KVR_BINARY_DIR "/apps/kvr"), args);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QImage image(picture);
        ASSERT_FALSE(image.isNull());
        const auto [speedTop, speedBottom] = rowsOf(image, true);
        const auto [pressureTop, pressureBottom] = rowsOf(image, false);
        ASSERT_GE(speedBottom, 0);
        ASSERT_GE(pressureBottom, 0);
        // The speed is a level line in the middle of its axis, the pressure's spike spans its.
        if (!overlay) {
            EXPECT_LT(speedBottom, 0.5) << "the speed keeps to the upper lane";
            EXPECT_GT(pressureTop, 0.5) << "the pressure keeps to the lower lane";
        } else {
            EXPECT_GT(speedTop, 0.4);
            EXPECT_LT(speedBottom, 0.6);
            EXPECT_LT(pressureTop, 0.2);
            EXPECT_GT(pressureBottom, 0.8);
        }
    }
}

}  // namespace
}  // namespace kvr::test
