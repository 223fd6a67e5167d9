// The tests over the channels of a whole file and of the rolling buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/SampleBuffer.h"
#include "datafiles/DeploymentData.h"
#include "qc/QcColumns.h"

using namespace kvr::qc;

namespace {
const double NaN = std::numeric_limits<double>::quiet_NaN();

ChannelThresholds temperatureLimits()
{
    ChannelThresholds t;
    t.limits.grossRange = {-5, 40, -2.5, 35};
    t.limits.spike = {3, 6};
    t.limits.rateOfChange = 0.1;
    return t;
}

std::vector<int> asInts(const std::vector<quint8>& f) { return {f.begin(), f.end()}; }
}  // namespace

TEST(QcColumns, WholeFileChannelByChannel)
{
    kvr::DeploymentData data;
    data.captions = {QStringLiteral("TEMPERATURE"), QStringLiteral("PRESSURE"), QStringLiteral("SPEED")};
    data.times = {0, 60, 120, 180, 240};
    data.values = {{10, 10.5, 36, NaN, 10}, {1, 2, 3, 4, 5}, {0.1, 0.1, 0.1, 0.1, 0.1}};
    ChannelThresholds refused;
    refused.problem = QStringLiteral("the fail range lies inside the suspect range");
    const std::vector<ChannelFlags> flags = checkDeployment(data, {temperatureLimits(), refused});
    ASSERT_EQ(flags.size(), 3u);

    const ChannelFlags& t = flags[0];
    EXPECT_EQ(asInts(t.tests[int(kvr::qc::Test::GrossRange)]), (std::vector<int>{1, 1, 3, 9, 1}));
    EXPECT_EQ(asInts(t.tests[int(kvr::qc::Test::Spike)]), (std::vector<int>{2, 4, 2, 9, 2}));
    // 25.5 degrees in a minute; then 26 degrees over two minutes from the last value there was.
    EXPECT_EQ(asInts(t.tests[int(kvr::qc::Test::RateOfChange)]), (std::vector<int>{1, 1, 3, 9, 3}));
    EXPECT_EQ(asInts(t.tests[int(kvr::qc::Test::FlatLine)]), (std::vector<int>{2, 2, 2, 9, 2}));
    EXPECT_EQ(asInts(t.aggregate), (std::vector<int>{1, 4, 3, 9, 3}));
    // A refused section and a channel without limits are not evaluated.
    for (int k : {1, 2}) {
        for (const auto& test : flags[size_t(k)].tests) EXPECT_EQ(asInts(test), std::vector<int>(5, 2));
        EXPECT_EQ(asInts(flags[size_t(k)].aggregate), std::vector<int>(5, 2));
    }

    const FlagCounts c = countFlags(t.aggregate);
    EXPECT_EQ(c.pass, 1);
    EXPECT_EQ(c.notEvaluated, 0);
    EXPECT_EQ(c.suspect, 2);
    EXPECT_EQ(c.fail, 1);
    EXPECT_EQ(c.missing, 1);
    EXPECT_EQ(firstFailures(t.tests[int(kvr::qc::Test::Spike)], 5), (std::vector<qsizetype>{1}));
}

// The buffer's texts become values once: an empty or unreadable text is missing, and its rows
// give the flags a file of the same rows gives.
TEST(QcColumns, RollingBufferAsAFileOfTheSameRows)
{
    kvr::SampleBuffer buffer(5);  // four rows and the working row
    const double day = 45000;     // a date as whole days
    const QStringList rows[] = {{"10.000", "1"}, {"10.500", ""},  {"36.000", "x"},
                                {"", "2"},       {"10.000", "3"}, {"10.100", "4"}};
    for (int r = 0; r < 6; ++r) buffer.append(day, r / 1440.0, rows[r], 2);
    ASSERT_EQ(int(buffer.SampleCount), 4);

    const BufferColumns columns = bufferColumns(buffer, 2);
    ASSERT_EQ(columns.times.size(), 4u);
    EXPECT_DOUBLE_EQ(columns.times[1] - columns.times[0], 60);
    EXPECT_TRUE(std::isnan(columns.values[0][1]));
    EXPECT_TRUE(std::isnan(columns.values[1][0]));
    EXPECT_EQ(columns.values[0][0], 36);
    EXPECT_EQ(columns.values[1][3], 4);

    const std::vector<ChannelFlags> flags = checkSampleBuffer(buffer, 2, {temperatureLimits()});
    ASSERT_EQ(flags.size(), 2u);
    EXPECT_EQ(asInts(flags[0].aggregate), (std::vector<int>{3, 9, 3, 1}));
    EXPECT_EQ(asInts(flags[1].aggregate), (std::vector<int>{9, 2, 2, 2}));

    kvr::DeploymentData same;
    same.captions = {QStringLiteral("TEMPERATURE"), QStringLiteral("PRESSURE")};
    same.times = columns.times;
    same.values = columns.values;
    const std::vector<ChannelFlags> fromFile = checkDeployment(same, {temperatureLimits()});
    for (size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(fromFile[k].tests, flags[k].tests);
        EXPECT_EQ(fromFile[k].aggregate, flags[k].aggregate);
    }
}
