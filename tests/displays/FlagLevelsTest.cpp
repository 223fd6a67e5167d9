// The worst flag of a pixel column, found without reading every sample under it, and the marks
// a chart draws from it.
#include <gtest/gtest.h>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <limits>

#include "displays/FlagLevels.h"
#include "qc/QcTests.h"

namespace kvr {
namespace {

using namespace kvr::qc;

int rankOf(quint8 f) { return f == Fail ? 2 : f == Suspect ? 1 : 0; }

// Reading every flag: the worst of Fail and Suspect and its first row.
WorstFlag scan(const std::vector<quint8>& flags, size_t first, size_t last)
{
    WorstFlag w;
    for (size_t i = first; i < last && i < flags.size(); ++i)
        if (rankOf(flags[i]) > rankOf(w.flag)) w = {flags[i], i};
    return w;
}

// Mostly passes, with suspects and fails as rare as `rare` in 1000, and every other flag.
std::vector<quint8> randomFlags(QRandomGenerator& rng, size_t n, int rare)
{
    std::vector<quint8> f(n);
    for (auto& x : f) {
        const int r = int(rng.bounded(1000));
        x = r < rare            ? Fail
            : r < 3 * rare      ? Suspect
            : r < 3 * rare + 20 ? Missing
            : r < 3 * rare + 40 ? NotEvaluated
                                : Pass;
    }
    return f;
}

void expectLikeScan(const FlagLevels& levels, const std::vector<quint8>& flags, QRandomGenerator& rng, const char* how)
{
    const size_t n = flags.size();
    for (int k = 0; k < 300; ++k) {
        const size_t a = n ? rng.bounded(quint32(n + 1)) : 0;
        const size_t b = n ? a + rng.bounded(quint32(n - a + 1)) : 0;
        const WorstFlag want = scan(flags, a, b);
        const WorstFlag got = levels.worst(a, b);
        ASSERT_EQ(got.flag, want.flag) << how << ": " << n << " rows [" << a << ", " << b << ")";
        if (want.any()) {
            ASSERT_EQ(got.row, want.row) << how << ": " << n << " rows [" << a << ", " << b << ")";
        }
    }
}

TEST(FlagLevels, AnyStretchGivesItsWorstFlagAndWhereItFirstIs)
{
    // Lengths around the blocks (16, 64, 256, 1024), rare and common flags, none at all.
    QRandomGenerator rng(11);
    for (const size_t n :
         {size_t(0), size_t(1), size_t(15), size_t(16), size_t(17), size_t(64), size_t(1000), size_t(5000)}) {
        for (const int rare : {0, 1, 30}) {
            const std::vector<quint8> flags = randomFlags(rng, n, rare);
            const FlagLevels levels(flags);
            expectLikeScan(levels, flags, rng, "built");
        }
    }
    // One fail deep inside a long stretch of suspects: the fail wins wherever it is.
    std::vector<quint8> flags(4099, Suspect);
    flags[2050] = Fail;
    const FlagLevels levels(flags);
    EXPECT_EQ(levels.worst(0, flags.size()).row, 2050u);
    EXPECT_EQ(levels.worst(0, 2050).flag, Suspect);
    EXPECT_EQ(levels.worst(0, 2050).row, 0u);
    EXPECT_EQ(levels.worst(2051, 4099).row, 2051u);
}

// The flags grow while they are shown, and their last rows are checked again as they do: after
// each update from the first changed row, every stretch answers as levels built afresh.
TEST(FlagLevels, GrowingAndRecheckedFlagsAnswerAsLevelsBuiltAfresh)
{
    QRandomGenerator rng(5);
    std::vector<quint8> flags = randomFlags(rng, 37, 20);
    FlagLevels levels(flags);
    for (const size_t step : {1, 15, 16, 200, 3, 1024, 4000, 7}) {
        // The last row before changes with the new ones, as a spike's right neighbour comes.
        const size_t changed = flags.size() - 1;
        flags[changed] = flags[changed] == Fail ? Pass : Fail;
        const std::vector<quint8> more = randomFlags(rng, step, 20);
        flags.insert(flags.end(), more.begin(), more.end());
        levels.update(changed);
        expectLikeScan(levels, flags, rng, "grown");
    }
    // Checked again from the start with fewer rows (a capture started anew).
    flags.resize(100);
    flags[3] = Fail;
    levels.update(0);
    expectLikeScan(levels, flags, rng, "shrunk");
}

// A noisy channel drawn as pixel columns: every column holding a flagged sample carries one mark
// of the worst flag under it, at that sample's value, and no other column a mark, at any zoom.
TEST(FlagLevels, EveryColumnHoldingAFlaggedSampleIsMarked)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const size_t n = 20000;
    std::vector<double> times(n), values(n);
    std::vector<quint8> flags(n, Pass);
    QRandomGenerator rng(3);
    for (size_t i = 0; i < n; ++i) {
        times[i] = 1000.0 + double(i);
        values[i] = 10.0 + rng.bounded(100) / 1000.0;
    }
    // A failed sample that lies within the noise (no extreme of its column), a spike marked
    // suspect beside it, a suspect one in a gap (no value: no mark), and a fail among suspects.
    flags[5003] = Fail;
    values[5010] = 15.0;
    flags[5010] = Suspect;
    values[9000] = nan;
    flags[9000] = Suspect;
    for (size_t i = 12000; i < 12040; ++i) flags[i] = Suspect;
    flags[12033] = Fail;
    const FlagLevels levels(flags);

    const struct {
        double from, to;
        int columns;
    } views[] = {{1000, 1000 + n, 800}, {1000, 1000 + n, 37}, {5900, 6100, 800}, {4990, 5030, 400}, {11990, 12050, 5}};
    for (const auto& v : views) {
        SCOPED_TRACE(testing::Message() << v.from << " to " << v.to << " over " << v.columns);
        std::vector<FlagMark> marks;
        flagMarks(times, values, flags, levels, v.from, v.to, v.columns, marks);
        // Few samples to a column: the chart draws the samples, and marks each flagged one.
        const bool samples = std::count_if(times.begin(), times.end(),
                                           [&](double t) { return t >= v.from && t <= v.to; }) <= 2 * v.columns;
        // The columns as the chart counts them: after the left boundary up to and including the
        // right one, the first column its left boundary too.
        const double width = (v.to - v.from) / v.columns;
        auto columnOf = [&](double t) {
            const int c = int(std::ceil((t - v.from) / width)) - 1;
            return std::clamp(c, 0, v.columns - 1);
        };
        std::vector<WorstFlag> want(size_t(v.columns));
        std::vector<int> flagged(size_t(v.columns));
        for (size_t i = 0; i < n; ++i) {
            if (times[i] < v.from || times[i] > v.to || std::isnan(values[i])) continue;
            const size_t c = size_t(columnOf(times[i]));
            if (rankOf(flags[i]) > 0) ++flagged[c];
            if (rankOf(flags[i]) > rankOf(want[c].flag)) want[c] = {flags[i], i};
        }
        std::vector<int> got(size_t(v.columns));
        for (const FlagMark& m : marks) {
            const size_t c = size_t(columnOf(m.key));
            ++got[c];
            EXPECT_EQ(m.value, values[m.row]) << "a mark stands on its sample's value";
            EXPECT_EQ(columnOf(times[m.row]), int(c)) << "a mark stands in its sample's column";
            if (!samples) {
                EXPECT_EQ(m.flag, want[c].flag) << "column " << c;
                EXPECT_EQ(m.row, want[c].row) << "column " << c;
            }
        }
        for (int c = 0; c < v.columns; ++c)
            EXPECT_EQ(got[size_t(c)], samples ? flagged[size_t(c)] : int(want[size_t(c)].any())) << "column " << c;
    }
}

}  // namespace
}  // namespace kvr
