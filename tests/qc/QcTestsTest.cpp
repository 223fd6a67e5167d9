// The tests' definitions as tables: the published examples, gaps, limits met exactly and
// windows at the start of a file.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "qc/QcTests.h"

using namespace kvr::qc;

namespace {
const double NaN = std::numeric_limits<double>::quiet_NaN();

std::vector<int> asInts(const std::vector<quint8>& f) { return {f.begin(), f.end()}; }

std::vector<double> secondsFrom(double first, size_t n, double step = 1)
{
    std::vector<double> t(n);
    for (size_t i = 0; i < n; ++i) t[i] = first + double(i) * step;
    return t;
}
}  // namespace

struct GrossCase {
    const char* name;
    GrossRangeLimits limits;
    std::vector<double> values;
    std::vector<int> flags;
};

TEST(GrossRange, Table)
{
    const GrossRangeLimits published{10, 50, 20, 40};
    const GrossCase cases[] = {
        {"published", published, {5, 10, 15, 20, 25, 30, 35, 40, 45, 51}, {4, 3, 3, 1, 1, 1, 1, 1, 3, 4}},
        {"missing values", published, {NaN, 30, NaN}, {9, 1, 9}},
        {"fail limits only", {10, 50, {}, {}}, {9.99, 10, 50, 50.01}, {4, 1, 1, 4}},
        {"one limit", {{}, {}, {}, 35}, {-1000, 35, 35.5}, {1, 1, 3}},
        {"not run", {}, {1, NaN, 1e9}, {2, 9, 2}},
        {"negative limits", {-5, 40, -2.5, 35}, {-5.1, -5, -2.5, -2.6}, {4, 3, 1, 3}},
    };
    for (const GrossCase& c : cases) {
        std::vector<quint8> out(c.values.size());
        grossRange(c.values, c.limits, out);
        EXPECT_EQ(asInts(out), c.flags) << c.name;
    }
}

struct SpikeCase {
    const char* name;
    SpikeLimits limits;
    std::vector<double> values;
    std::vector<int> flags;
};

TEST(Spike, Table)
{
    const SpikeLimits published{25, 50};
    const SpikeCase cases[] = {
        {"published", published, {10, 12, 999.99, 13, 15, 40, 9, 9}, {2, 4, 4, 4, 1, 3, 1, 2}},
        // The neighbours are the adjacent rows: a missing one leaves the value unevaluated.
        {"gap", published, {10, NaN, 12, 40, 13}, {2, 9, 2, 3, 2}},
        {"gap after a spike", published, {0, 0, 100, NaN, 0}, {2, 3, 2, 9, 2}},
        {"equal to the suspect limit", published, {0, 25, 0}, {2, 1, 2}},
        {"equal to the fail limit", published, {0, 50, 0}, {2, 3, 2}},
        {"just above the fail limit", published, {0, 50.01, 0}, {2, 4, 2}},
        // 20.1 - 20.0 is 0.1 in the file's decimals, not a bit more.
        {"decimals at the limit", {0.1, {}}, {20.0, 20.1, 20.0, 20.3, 20.0}, {2, 1, 3, 3, 2}},
        {"fail only", {{}, 50}, {0, 40, 0, 101, 0}, {2, 1, 4, 4, 2}},
        {"too short", published, {5}, {2}},
        {"two values", published, {5, 500}, {2, 2}},
        {"not run", {}, {1, 2, NaN}, {2, 2, 9}},
    };
    for (const SpikeCase& c : cases) {
        std::vector<quint8> out(c.values.size());
        spike(c.values, c.limits, out);
        EXPECT_EQ(asInts(out), c.flags) << c.name;
    }
}

struct RateCase {
    const char* name;
    std::optional<double> threshold;
    std::vector<double> values;
    std::vector<double> times;
    std::vector<int> flags;
};

TEST(RateOfChange, Table)
{
    const double epoch = 1700000000;
    const RateCase cases[] = {
        {"steps", 1, {0, 1, 3, 2.5}, {0, 1, 2, 3}, {1, 1, 3, 1}},
        // Measured from the previous value that is not missing, over the time since it.
        {"gap", 1, {0, 1, NaN, 2.5}, {0, 1, 2, 3}, {1, 1, 9, 1}},
        {"gap too steep", 1, {0, 1, NaN, 3.5}, {0, 1, 2, 3}, {1, 1, 9, 3}},
        {"first value after missing ones", 1, {NaN, NaN, 500, 500.5}, {0, 1, 2, 3}, {9, 9, 1, 1}},
        // 0.3 in 0.3 s at clock times near today's is exactly the threshold.
        {"equal at real times", 1, {0, 0.3, 0.6}, {epoch + 0.1, epoch + 0.4, epoch + 0.7}, {1, 1, 1}},
        {"above at real times", 1, {0, 0.301}, {epoch + 0.1, epoch + 0.4}, {1, 3}},
        {"falling", 2, {10, 7, 6}, {0, 1, 2}, {1, 3, 1}},
        {"same time, other value", 100, {1, 2}, {5, 5}, {1, 3}},
        {"same time, same value", 100, {1, 1}, {5, 5}, {1, 1}},
        {"not run", {}, {1, NaN, 9}, {0, 1, 2}, {2, 9, 2}},
    };
    for (const RateCase& c : cases) {
        std::vector<quint8> out(c.values.size());
        rateOfChange(c.values, c.times, c.threshold, out);
        EXPECT_EQ(asInts(out), c.flags) << c.name;
    }
}

struct FlatCase {
    const char* name;
    FlatLineLimits limits;
    std::vector<double> values;
    std::vector<double> times;  // one a second from 0 when empty
    std::vector<int> flags;
};

TEST(FlatLine, Table)
{
    const FlatLineLimits both{3, 5, 0.1};
    const FlatCase cases[] = {
        // A window that reaches before the first sample flags nothing; the shorter one starts
        // flagging first.
        {"constant from the start", both, {5, 5, 5, 5, 5, 5, 5, 5}, {}, {1, 1, 1, 3, 3, 4, 4, 4}},
        {"a step", {3, {}, 0.1}, {5, 5, 5, 5, 6, 6, 6, 6}, {}, {1, 1, 1, 3, 1, 1, 1, 3}},
        {"within the tolerance exactly", {3, {}, 0.1}, {20.0, 20.1, 20.0, 20.1, 20.0}, {}, {1, 1, 1, 3, 3}},
        {"beyond the tolerance", {3, {}, 0.1}, {20.0, 20.2, 20.0, 20.2, 20.0}, {}, {1, 1, 1, 1, 1}},
        // Missing values are no values of the window: one left is too few.
        {"gap", {3, {}, 0.1}, {5, NaN, NaN, NaN, 5, 5}, {}, {1, 9, 9, 9, 1, 3}},
        {"fail window only", {{}, 2, 0}, {1, 1, 1, 2}, {}, {1, 1, 4, 1}},
        // The window starts at t - S itself: the sample there belongs to it.
        {"sample at the window's start", {3, {}, 0.5}, {9, 1, 1, 1, 1}, {0, 1, 2, 3, 4}, {1, 1, 1, 1, 3}},
        {"irregular times", {10, {}, 0}, {7, 7, 7, 7}, {0, 4, 10, 10.5}, {1, 1, 3, 3}},
        {"tolerance without seconds", {{}, {}, 0.1}, {1, 1, NaN}, {}, {2, 2, 9}},
    };
    for (const FlatCase& c : cases) {
        const std::vector<double> times = c.times.empty() ? secondsFrom(0, c.values.size()) : c.times;
        std::vector<quint8> out(c.values.size());
        flatLine(c.values, times, c.limits, out);
        EXPECT_EQ(asInts(out), c.flags) << c.name;
    }
}

// The sliding minimum and maximum against the definition computed row by row, on data with
// long flat stretches, gaps and irregular steps, so that every window shape occurs.
TEST(FlatLine, SlidingWindowsMatchTheDefinition)
{
    std::mt19937 random(24);
    const size_t n = 3000;
    std::vector<double> v(n), t(n);
    double x = 10, time = 1700000000;
    for (size_t i = 0; i < n; ++i) {
        const int r = int(random() % 20);
        if (r == 0) x += 0.5;
        if (r == 1) x -= 0.25;
        if (r == 2) x += 0.05;
        time += (random() % 4 == 0) ? 2.5 : 1;
        t[i] = time;
        v[i] = (random() % 15 == 0) ? NaN : x;
    }
    const FlatLineLimits limits{6, 15, 0.1};
    std::vector<quint8> out(n);
    flatLine(v, t, limits, out);

    const auto flat = [&](size_t i, double s) {
        if (t[0] > t[i] - s) return false;
        double lo = INFINITY, hi = -INFINITY;
        int count = 0;
        for (size_t j = 0; j <= i; ++j)
            if (t[j] >= t[i] - s && !std::isnan(v[j])) {
                lo = std::min(lo, v[j]);
                hi = std::max(hi, v[j]);
                ++count;
            }
        return count >= 2 && hi - lo <= 0.1 + 1e-9;
    };
    int flagged[10] = {};
    for (size_t i = 0; i < n; ++i) {
        const int expected = std::isnan(v[i]) ? 9 : flat(i, 15) ? 4 : flat(i, 6) ? 3 : 1;
        ASSERT_EQ(out[i], expected) << "row " << i;
        ++flagged[expected];
    }
    // The data exercise every outcome.
    EXPECT_GT(flagged[1], 0);
    EXPECT_GT(flagged[3], 0);
    EXPECT_GT(flagged[4], 0);
}

TEST(Aggregate, Table)
{
    struct Row {
        double value;
        std::array<quint8, 4> tests;
        int flag;
    };
    const Row rows[] = {
        {1, {1, 2, 2, 2}, 1}, {1, {2, 2, 2, 2}, 2}, {1, {1, 3, 1, 1}, 3},   {1, {3, 4, 1, 2}, 4},
        {1, {4, 2, 2, 2}, 4}, {1, {2, 3, 2, 2}, 3}, {NaN, {9, 9, 9, 9}, 9},
    };
    std::vector<double> values;
    std::array<std::vector<quint8>, 4> tests;
    for (const Row& r : rows) {
        values.push_back(r.value);
        for (size_t k = 0; k < 4; ++k) tests[k].push_back(r.tests[k]);
    }
    const std::array<std::span<const quint8>, 4> in{tests[0], tests[1], tests[2], tests[3]};
    std::vector<quint8> out(values.size());
    aggregate(values, in, out);
    std::vector<int> expected;
    for (const Row& r : rows) expected.push_back(r.flag);
    EXPECT_EQ(asInts(out), expected);
}
