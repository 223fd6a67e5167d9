// The quality flags of an export that goes block by block: every block's flags are those of the
// whole column, however the rows are cut into blocks.
#include <gtest/gtest.h>

#include <QTimeZone>
#include <cmath>
#include <limits>
#include <random>

#include "datafiles/DeploymentData.h"
#include "export/ExportQc.h"
#include "export/FlagStream.h"
#include "qc/QcOverrides.h"
#include "qc/QcThresholds.h"
#include "support/TestSupport.h"

using namespace kvr;

namespace {
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Limits that make every test flag something in the series below: A has all four tests with
// short flat-line windows, B a flat-line window of many blocks, C none (no flags).
const char qcIni[] =
    "[A]\r\ngross_range_fail_min=-5\r\ngross_range_fail_max=5\r\ngross_range_suspect_min=-3\r\n"
    "gross_range_suspect_max=3\r\nspike_suspect=0.5\r\nspike_fail=2\r\nrate_of_change_threshold=0.8\r\n"
    "flat_line_suspect_seconds=3\r\nflat_line_fail_seconds=8\r\nflat_line_tolerance=0.01\r\n"
    "[B]\r\nrate_of_change_threshold=1\r\nflat_line_suspect_seconds=20\r\nflat_line_fail_seconds=60\r\n"
    "flat_line_tolerance=0.05\r\n";

// A seeded series: times a second apart with repeated times and gaps; values that wander, stay
// flat for a while, spike, go missing one at a time and (channel A) for 40 rows on end.
DeploymentData series(unsigned seed, int rows)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    DeploymentData d;
    d.fileName = QStringLiteral("series");
    d.captions = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    d.units = {QString(), QString(), QString()};
    d.values.resize(3);
    double t = 1675209600, x[3] = {0, 0, 0};
    int flat[3] = {0, 0, 0};
    for (int r = 0; r < rows; ++r) {
        const double u = unit(random);
        t += u < 0.05 ? 0 : u < 0.1 ? 10 : 1;
        d.times.push_back(t);
        for (size_t c = 0; c < 3; ++c) {
            if (flat[c] > 0)
                --flat[c];
            else if (unit(random) < 0.05)
                flat[c] = int(5 + unit(random) * 70);
            else
                x[c] += (unit(random) - 0.5) * (unit(random) < 0.05 ? 12 : 1.2);
            x[c] = std::clamp(x[c], -7.0, 7.0);
            const bool gap = unit(random) < 0.08 || (c == 0 && r >= rows / 2 && r < rows / 2 + 40);
            d.values[c].push_back(gap ? NaN : x[c]);
        }
    }
    return d;
}

qc::Override judgement(double from, double to, QStringList channels, quint8 flag)
{
    qc::Override o;
    o.who = QStringLiteral("ann");
    o.when = QDateTime(QDate(2026, 12, 1), QTime(9, 0), QTimeZone::utc());
    o.from = from;
    o.to = to;
    o.channels = std::move(channels);
    o.flag = flag;
    o.reason = QStringLiteral("checked");
    return o;
}

// rows from..to of data as a block of its own.
DeploymentData slice(const DeploymentData& data, size_t from, size_t to)
{
    DeploymentData block = data.facts();
    block.times.assign(data.times.begin() + std::ptrdiff_t(from), data.times.begin() + std::ptrdiff_t(to));
    block.values.resize(data.values.size());
    for (size_t c = 0; c < data.values.size(); ++c)
        block.values[c].assign(data.values[c].begin() + std::ptrdiff_t(from),
                               data.values[c].begin() + std::ptrdiff_t(to));
    return block;
}

class FlagStreamTest : public test::HomeTest {};
}  // namespace

TEST_F(FlagStreamTest, BlocksOfAnyLengthGetTheFlagsOfTheWholeColumn)
{
    test::writeFile(qc::thresholdsFile(), qcIni);
    for (const unsigned seed : {1u, 2u, 3u}) {
        const DeploymentData data = series(seed, 700);
        const double t0 = data.times.front();
        const std::vector<qc::Override> overrides = {
            judgement(t0 + 100, t0 + 160, {QStringLiteral("A"), QStringLiteral("C")}, qc::Suspect),
            judgement(t0 + 150, t0 + 400, {QStringLiteral("b")}, qc::Pass)};
        const QString dataFile = home() + QStringLiteral("/series");
        qc::writeOverrides(dataFile, overrides);

        // The whole column, as kvr qc and the windows flag it.
        std::vector<qc::ChannelFlags> whole;
        const std::vector<qc::ChannelThresholds> limits = qc::loadThresholds(data.captions);
        for (size_t c = 0; c < 3; ++c) {
            whole.push_back(qc::checkColumn(data.values[c], data.times, limits[c].limits));
            qc::applyOverrides(data.times, data.values[c], data.captions[int(c)], overrides, whole[c].aggregate);
        }

        for (const size_t blockRows : {1, 2, 3, 5, 17, 64, 699, 700, 1000}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", blocks of " << blockRows);
            ExportQc qc(dataFile);
            std::vector<double> times;
            std::vector<qc::ChannelFlags> got(3);
            FlagStream stream(qc, [&](DeploymentData& block, const BlockFlags& flags) {
                ASSERT_EQ(flags.size(), 3u);
                times.insert(times.end(), block.times.begin(), block.times.end());
                for (size_t c = 0; c < 3; ++c) {
                    const qc::ChannelFlags& f = flags[c];
                    if (c == 2) {
                        EXPECT_TRUE(f.aggregate.empty());
                        continue;
                    }
                    ASSERT_EQ(f.aggregate.size(), block.times.size());
                    for (int k = 0; k < qc::TestCount; ++k)
                        got[c].tests[size_t(k)].insert(got[c].tests[size_t(k)].end(), f.tests[size_t(k)].begin(),
                                                       f.tests[size_t(k)].end());
                    got[c].aggregate.insert(got[c].aggregate.end(), f.aggregate.begin(), f.aggregate.end());
                }
            });
            for (size_t from = 0; from < data.times.size(); from += blockRows) {
                DeploymentData block = slice(data, from, std::min(data.times.size(), from + blockRows));
                stream.add(block);
                // The window of B is 60 seconds: what is held and kept stays near it.
                EXPECT_LE(stream.rowsInMemory(), qsizetype(2 * blockRows + 200));
            }
            stream.finish(data.facts());
            ASSERT_EQ(times, data.times);
            EXPECT_TRUE(qc.flagged(0) && qc.flagged(1) && !qc.flagged(2));
            for (size_t c = 0; c < 2; ++c) {
                for (int k = 0; k < qc::TestCount; ++k)
                    EXPECT_EQ(got[c].tests[size_t(k)], whole[c].tests[size_t(k)])
                        << data.captions[int(c)].toStdString() << " " << qc::testName(qc::allTests[size_t(k)]);
                EXPECT_EQ(got[c].aggregate, whole[c].aggregate) << data.captions[int(c)].toStdString();
            }
        }
    }
}

// The fixture flags what it is meant to: every test gives suspect or fail somewhere, the long
// gap of A is missing, the overrides show in the aggregate. (Else the comparison above could
// pass on columns of 2s.)
TEST_F(FlagStreamTest, TheSeriesExercisesEveryFlag)
{
    test::writeFile(qc::thresholdsFile(), qcIni);
    const DeploymentData data = series(1, 700);
    const std::vector<qc::ChannelThresholds> limits = qc::loadThresholds(data.captions);
    for (size_t c = 0; c < 2; ++c) {
        const qc::ChannelFlags f = qc::checkColumn(data.values[c], data.times, limits[c].limits);
        for (int k = 0; k < qc::TestCount; ++k) {
            const qc::FlagCounts n = qc::countFlags(f.tests[size_t(k)]);
            if (c == 1 && (k == int(qc::Test::GrossRange) || k == int(qc::Test::Spike))) {
                EXPECT_EQ(n.notEvaluated + n.missing, 700);
                continue;
            }
            SCOPED_TRACE(testing::Message() << c << " " << qc::testName(qc::allTests[size_t(k)]));
            EXPECT_GT(n.suspect, 0);
            EXPECT_GT(n.pass, 0);
            if (k != int(qc::Test::RateOfChange)) {
                EXPECT_GT(n.fail, 0);
            }
        }
    }
    for (int r = 350; r < 390; ++r) EXPECT_TRUE(std::isnan(data.values[0][size_t(r)]));
}

// An export of no rows still learns its channels.
TEST_F(FlagStreamTest, NoRowsNoBlocks)
{
    test::writeFile(qc::thresholdsFile(), qcIni);
    ExportQc qc(home() + QStringLiteral("/none"));
    int blocks = 0;
    FlagStream stream(qc, [&](DeploymentData&, const BlockFlags&) { ++blocks; });
    DeploymentData empty = series(1, 0);
    stream.add(empty);
    stream.finish(empty.facts());
    EXPECT_EQ(blocks, 0);
    EXPECT_TRUE(qc.flagged(0));
    EXPECT_FALSE(qc.flagged(2));
}
