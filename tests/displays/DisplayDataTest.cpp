#include <QDir>

#include <QDateTime>

#include "core/DateTimeFormat.h"
#include "core/Error.h"
#include "core/IniFile.h"
#include "core/Paths.h"
#include "displays/ColumnSizes.h"
#include "displays/GraphData.h"
#include "support/TestSupport.h"

namespace kvr::test {
namespace {

TEST(GraphData, ValueTextsAsNumbers)
{
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"12.5", 12.5}, {"-0.001", -0.001}, {" 3 ", 3}, {"1e3", 1000}, {"0.000", 0},
                 {"", 0},        {"abc", 0},         {"1,5", 0}, {"inf", 0},    {"nan", 0},
                 {"12.5x", 0},   {"+1.5", 1.5},      {"+-1", 0}, {"-", 0},      {"1e400", 0}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(graphValue(QString::fromLatin1(c.text)), c.value) << c.text;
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
