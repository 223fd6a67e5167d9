#include <QDateTime>
#include <QDir>
#include <cmath>

#include <limits>
#include "core/DateTimeFormat.h"
#include "core/Error.h"
#include "core/IniFile.h"
#include "core/Paths.h"
#include "displays/ColumnSizes.h"
#include "displays/GraphData.h"
#include "displays/TimeAxis.h"
#include "support/TestSupport.h"

namespace kvr::test {
namespace {

TEST(GraphData, ValueTextsAsNumbers)
{
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"12.5", 12.5}, {"-0.001", -0.001}, {" 3 ", 3}, {"1e3", 1000}, {"0.000", 0}, {"+1.5", 1.5}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(graphValue(QString::fromLatin1(c.text)), c.value) << c.text;
    // Nothing measured is a gap in the line, never a point at 0: a sea temperature of 0 C where
    // the value was missing would be a plainly wrong picture.
    for (const char* gap : {"", "abc", "1,5", "inf", "nan", "12.5x", "+-1", "-", "1e400"})
        EXPECT_TRUE(std::isnan(graphValue(QString::fromLatin1(gap)))) << gap;
}

TEST(GraphData, SeriesColoursByTitle)
{
    EXPECT_EQ(seriesColourRule("PRESSURE;DBAR"), (Rgb{0, 255, 0}));
    EXPECT_EQ(seriesColourRule("CONDUCTIVITY;MS/CM"), (Rgb{128, 255, 255}));
    EXPECT_EQ(seriesColourRule("TEMPERATURE;C"), (Rgb{255, 255, 128}));
    EXPECT_EQ(seriesColourRule("PRESSURE TEMPERATURE"), (Rgb{0, 255, 0}));  // first rule wins
    EXPECT_FALSE(seriesColourRule("pressure;dbar"));
    EXPECT_FALSE(seriesColourRule("SPEED;M/SEC"));
}

TEST(GraphData, KeysAreUtcSecondsWithoutFractions)
{
    const double day = encodeDateTime(QDate(2015, 10, 15));
    EXPECT_DOUBLE_EQ(graphKey(day, (7 * 3600 + 5 * 60 + 9.9) / 86400.0),
                     double(QDateTime(QDate(2015, 10, 15), QTime(7, 5, 9), Qt::UTC).toSecsSinceEpoch()));
    EXPECT_DOUBLE_EQ(graphKey(encodeDateTime(QDate(1899, 12, 30)), 0), -25569.0 * 86400);
}

class ColumnSizesFile : public HomeTest {};

// A value axis' step: round, never more steps than asked for (a low lane with too many labels
// had them over one another), and never fewer than two labels.
TEST(TimeAxis, ValueStepsAreRoundAndNoMoreThanAskedButTwoLabels)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double lower, upper;
        int steps;
        double step;
    } cases[] = {
        {0, 10, 5, 2},
        {0, 10, 4, 2.5},
        {0, 10, 2, 5},
        {0, 10, 1, 10},
        {0, 359, 2, 200},
        {0, 359, 10, 50},
        {0, 1, 10, 0.1},
        {0, 7.5, 3, 2.5},
        {0, 1e6, 4, 2.5e5},
        {34.98, 35.01, 2, 0.02},
        {89.1, 90.9, 2, 0.5},   // only 90 is a multiple of 1: one label
                                // would not tell the scale
        {0.91, 1.09, 2, 0.05},  // likewise for 0.1
        {0, 0, 3, 0},
        {1, -1, 3, 0},
        {0, inf, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lower << " .. " << c.upper << " in " << c.steps);
        const double step = roundTickStep(c.lower, c.upper, c.steps);
        EXPECT_NEAR(step, c.step, std::abs(c.step) * 1e-12);
        if (step > 0) {
            const double labels = std::floor(c.upper / step + 1e-9) - std::ceil(c.lower / step - 1e-9) + 1;
            EXPECT_GE(labels, 2);
        }
    }
}

// Labels of the date-time axis: never closer than a label and its gap, the range's ends when two
// fit, and no two labels that read the same at whole seconds.
TEST(TimeAxis, LabelsFitTheWidthAndShowTheEnds)
{
    const int label = 100;
    const int slot = label + TimeAxisLabelGap;
    struct Case {
        double lower, upper;
        int pixels;
        int minLabels;  // at least
        int maxLabels;  // at most
    };
    const double day = 1444910400;  // 15/10/2015 12:00:00
    const Case cases[] = {
        {day, day + 1439 * 60, 700, 2, 700 / slot + 1},     // a day of minutes, the width that went wrong
        {day, day + 1439 * 60, 5000, 20, 5000 / slot + 1},  // hourly between the ends
        {day, day + 1439 * 60, 2 * slot - 1, 2, 2},
        {day, day + 1439 * 60, slot, 2, 2},
        {day, day + 1439 * 60, slot - 1, 1, 1},   // one label: the start
        {day, day + 1439 * 60, label - 1, 0, 0},  // no room at all
        {day, day + 3, 1000, 2, 4},               // seconds: no two labels in one second
        {day, day + 0.5, 1000, 1, 1},
        {day, day, 1000, 1, 1},  // one row
        {day, day + 86400.0 * 365 * 20, 1200, 2, 1200 / slot + 1},
        {day, day + 60, 0, 0, 0},
        {day + 60, day, 1000, 0, 0},
        {std::nan(""), day, 1000, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lower << ".." << c.upper << " in " << c.pixels << " px");
        const QVector<double> t = timeAxisTicks(c.lower, c.upper, c.pixels, label);
        EXPECT_GE(t.size(), c.minLabels);
        EXPECT_LE(t.size(), c.maxLabels);
        if (t.isEmpty()) continue;
        EXPECT_EQ(t.first(), c.lower);
        if (t.size() >= 2) {
            EXPECT_EQ(t.last(), c.upper);
        }
        const double pixelsPerSecond = c.upper > c.lower ? c.pixels / (c.upper - c.lower) : 0;
        for (int i = 1; i < t.size(); ++i) {
            EXPECT_GE((t[i] - t[i - 1]) * pixelsPerSecond, slot - 1e-6) << i;
            EXPECT_NE(std::floor(t[i]), std::floor(t[i - 1])) << i;
        }
    }
}

TEST_F(ColumnSizesFile, ReadKeepsOtherContentAndSkipsUnusableWidths)
{
    writeFile(paths::colSizesFile(),
              "[Other]\r\nx=1\r\n[Time Scroll]\r\nCol0=80\r\nCol1=-4\r\nCol2=abc\r\nCol3=99999\r\n");
    const QByteArray before = readFile(paths::colSizesFile());
    EXPECT_EQ(readColumnWidths(5), (QList<int>{80, -1, -1, -1, -1}));
    EXPECT_EQ(readFile(paths::colSizesFile()), before);

    writeColumnWidths({80, 64, 120});
    const IniFile ini(paths::colSizesFile());
    EXPECT_EQ(ini.readInteger("Time Scroll", "Col1", 0), 64);
    EXPECT_EQ(ini.readInteger("Time Scroll", "Col2", 0), 120);
    EXPECT_EQ(ini.readInteger("Time Scroll", "Col3", 0), 99999);
    EXPECT_EQ(ini.readInteger("Other", "x", 0), 1);
}

TEST_F(ColumnSizesFile, ReadCreatesTheFileAndFailsWhereItCannot)
{
    EXPECT_EQ(readColumnWidths(2), (QList<int>{-1, -1}));
    EXPECT_TRUE(QFile::exists(paths::colSizesFile()));
    QFile::remove(paths::colSizesFile());
    QDir(paths::setupDir()).removeRecursively();
    EXPECT_THROW(readColumnWidths(2), Error);
}

}  // namespace
}  // namespace kvr::test
