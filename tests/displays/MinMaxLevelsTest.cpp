#include <gtest/gtest.h>
#include <QRandomGenerator>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/NumberText.h"
#include "displays/MinMaxLevels.h"

namespace kvr {
namespace {

const double gap = std::numeric_limits<double>::quiet_NaN();

MinMax scan(const std::vector<double>& v, size_t first, size_t last)
{
    MinMax m{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (size_t i = first; i < last && i < v.size(); ++i) {
        if (v[i] < m.min) m.min = v[i];
        if (v[i] > m.max) m.max = v[i];
    }
    return m;
}

TEST(MinMaxLevels, AnyStretchGivesTheExtremesOfItsSamples)
{
    // Lengths around the block sizes (16, 64, 256, ...), gaps and a lone spike.
    QRandomGenerator rng(7);
    for (const size_t n : {size_t(0), size_t(1), size_t(15), size_t(16), size_t(17), size_t(1000), size_t(4099)}) {
        std::vector<double> v(n);
        for (size_t i = 0; i < n; ++i) v[i] = rng.bounded(1000) / 10.0;
        for (size_t i = 3; i < n; i += 37) v[i] = gap;
        if (n > 2000) v[2047] = 1e6;
        const MinMaxLevels levels(v);
        for (int k = 0; k < 300; ++k) {
            const size_t a = n ? rng.bounded(quint32(n + 1)) : 0;
            const size_t b = n ? a + rng.bounded(quint32(n - a + 1)) : 0;
            const MinMax want = scan(v, a, b);
            const MinMax got = levels.range(a, b);
            ASSERT_EQ(got.empty(), want.empty()) << n << " [" << a << ", " << b << ")";
            if (!want.empty()) {
                EXPECT_EQ(got.min, want.min) << n << " [" << a << ", " << b << ")";
                EXPECT_EQ(got.max, want.max) << n << " [" << a << ", " << b << ")";
            }
        }
    }
}

// A column that grows while it is shown: after every extend() each stretch answers as levels
// built afresh on the grown column, whatever the sizes of the steps and wherever they end
// against the blocks (16, 64, 256, 1024, ...).
TEST(MinMaxLevels, AGrowingColumnAnswersAsLevelsBuiltAfresh)
{
    const struct {
        const char* name;
        size_t start;               // rows before the levels are built
        std::vector<size_t> steps;  // rows appended before each extend(), in turn
        size_t total;
    } patterns[] = {
        {"one at a time from empty", 0, {1}, 1100},
        {"odd batches", 5, {3, 17, 61, 255, 7}, 5000},
        {"steps ending on level boundaries", 16, {48, 192, 768, 3072}, 6000},
        {"one short of a block, then across levels", 15, {1, 48, 191, 1, 768}, 4111},
        {"one large batch onto a partial block", 1000, {69001}, 70001},
        {"from empty in one", 0, {4097}, 4097},
    };
    for (const auto& p : patterns) {
        SCOPED_TRACE(p.name);
        QRandomGenerator rng(23);
        // Random values with scattered gaps, a run of gaps longer than a level 1 block, and a
        // spike now and then that only a well-merged level keeps.
        auto sample = [&](size_t i) {
            if (i % 37 == 3 || (i >= 300 && i < 420)) return gap;
            if (i % 1013 == 500) return 1e6 + double(i);
            return rng.bounded(1000) / 10.0;
        };
        std::vector<double> v;
        while (v.size() < p.start) v.push_back(sample(v.size()));
        MinMaxLevels levels(v);
        for (size_t step = 0; v.size() < p.total; ++step) {
            const size_t before = v.size();
            const size_t add = std::min(p.steps[step % p.steps.size()], p.total - before);
            for (size_t k = 0; k < add; ++k) v.push_back(sample(v.size()));
            levels.extend();
            const MinMaxLevels fresh(v);
            const size_t n = v.size();
            ASSERT_EQ(levels.size(), n);
            // Stretches anywhere, those over the new rows, and the whole column.
            std::vector<std::pair<size_t, size_t>> stretches{{0, n}, {before, n}, {n - 1, n}, {0, before}};
            if (before > 0) stretches.push_back({before - 1, before + 1});
            for (int k = 0; k < 60; ++k) {
                const size_t a = rng.bounded(quint32(n + 1));
                stretches.push_back({a, a + rng.bounded(quint32(n - a + 1))});
                const size_t b = before > 16 ? before - 1 - rng.bounded(16) : 0;
                stretches.push_back({b, std::min(n, b + rng.bounded(3000))});
            }
            for (const auto& [a, b] : stretches) {
                const MinMax got = levels.range(a, b), want = fresh.range(a, b);
                ASSERT_EQ(got.empty(), want.empty()) << n << " [" << a << ", " << b << ")";
                if (want.empty()) continue;
                ASSERT_EQ(got.min, want.min) << n << " [" << a << ", " << b << ")";
                ASSERT_EQ(got.max, want.max) << n << " [" << a << ", " << b << ")";
            }
        }
        EXPECT_EQ(levels.size(), p.total);
        // Started again: the column shrank, and what is left answers as it should.
        v.resize(40);
        levels.extend();
        EXPECT_EQ(levels.range(0, 40).max, scan(v, 0, 40).max);
        EXPECT_EQ(levels.range(30, 1000).min, scan(v, 30, 40).min);
    }
}

TEST(MinMaxLevels, OnlyGapsAreEmpty)
{
    const std::vector<double> v(100, gap);
    EXPECT_TRUE(MinMaxLevels(v).range(0, 100).empty());
    EXPECT_TRUE(MinMaxLevels(v).range(10, 10).empty());
}

TEST(EnvelopePoints, ColumnsKeepEverySpikeAndSamplesShowWhenFew)
{
    // 10,000 samples a second apart, flat 1.0 but for one spike and a stretch of gaps.
    std::vector<double> times(10000), values(10000, 1.0);
    for (size_t i = 0; i < times.size(); ++i) times[i] = 1000.0 + double(i);
    values[4321] = 99.0;
    for (size_t i = 7000; i < 7100; ++i) values[i] = gap;
    const MinMaxLevels levels(values);
    ChartPoints p;

    // Whole range across 100 columns: at most two points a column, the spike among them, and
    // the gap breaks the line.
    envelopePoints(times, values, levels, times.front(), times.back(), 100, p);
    EXPECT_LE(p.keys.size(), 2u * 100 + 2);
    double highest = 0;
    for (double v : p.values)
        if (v > highest) highest = v;
    EXPECT_EQ(highest, 99.0);
    EXPECT_TRUE(std::any_of(p.values.begin(), p.values.end(), [](double v) { return std::isnan(v); }));
    EXPECT_TRUE(std::is_sorted(p.keys.begin(), p.keys.end()));

    // Zoomed to 20 seconds on 100 columns: the samples themselves, with one more each side.
    envelopePoints(times, values, levels, 5000.0, 5020.0, 100, p);
    ASSERT_EQ(p.keys.size(), 23u);
    EXPECT_EQ(p.keys.front(), 4999.0);
    EXPECT_EQ(p.keys.back(), 5021.0);

    // Nothing to draw for an empty or reversed range.
    envelopePoints(times, values, levels, 5.0, 5.0, 100, p);
    EXPECT_TRUE(p.keys.empty());
}

TEST(EnvelopePoints, ATimeWithoutSamplesBreaksTheLine)
{
    // One sample a second with an hour missing after row 500 and a step back to the usual
    // spacing; a few late samples spaced 3 s apart (still the same series, no break).
    std::vector<double> times;
    for (int i = 0; i < 1000; ++i) times.push_back(double(i) + (i > 500 ? 3600.0 : 0.0));
    for (int i = 1; i <= 10; ++i) times.push_back(times.back() + 3.0);
    const std::vector<double> values(times.size(), 2.0);
    const MinMaxLevels levels(values);
    ASSERT_EQ(typicalInterval(times), 1.0);
    const double gapSeconds = 5 * typicalInterval(times);
    ChartPoints p;
    auto breaks = [&] {
        std::vector<double> at;
        for (size_t i = 0; i < p.keys.size(); ++i)
            if (std::isnan(p.values[i])) at.push_back(p.keys[i]);
        return at;
    };
    // Samples drawn themselves, and the columns of a whole view: one break, inside the hour.
    for (int columns : {100000, 300, 7}) {
        SCOPED_TRACE(columns);
        envelopePoints(times, values, levels, times.front(), times.back(), columns, p, gapSeconds);
        const std::vector<double> at = breaks();
        ASSERT_EQ(at.size(), 1u);
        EXPECT_GT(at[0], 500.0);
        EXPECT_LT(at[0], 501.0 + 3600.0);
    }
    // Without a limit nothing breaks.
    envelopePoints(times, values, levels, times.front(), times.back(), 300, p);
    EXPECT_TRUE(breaks().empty());

    // The usual step: the median, whatever the outliers; none with fewer than two samples.
    EXPECT_EQ(typicalInterval(std::vector<double>{0, 10, 20, 25, 35, 10000}), 10.0);
    EXPECT_EQ(typicalInterval(std::vector<double>{5}), 0.0);
    EXPECT_EQ(typicalInterval(std::vector<double>{5, 5, 5}), 0.0);
}

TEST(NumberText, PlainDecimalsReadExactlyAsFromChars)
{
    // The fast path for plain decimals must give the very double from_chars gives.
    QRandomGenerator rng(11);
    for (int k = 0; k < 20000; ++k) {
        char text[40];
        const int whole = int(rng.bounded(100000)) - 50000;
        const int decimals = int(rng.bounded(8));
        const quint32 fraction = rng.bounded(100000000u);
        int n = std::snprintf(text, sizeof text, "%d", whole);
        if (decimals)
            n += std::snprintf(text + n, sizeof text - size_t(n), ".%0*u", decimals,
                               fraction % quint32(std::pow(10, decimals)));
        double want = 0;
        std::from_chars(text, text + n, want);
        const auto got = numberFromText(QByteArrayView(text, n));
        ASSERT_TRUE(got) << text;
        EXPECT_EQ(*got, want) << text;
    }
    struct Case {
        const char* text;
        double value;  // NaN: not a number
    } cases[] = {{"12.470", 12.47}, {" -0.5 ", -0.5}, {"+1.5", 1.5},  {"1e3", 1000},
                 {".5", 0.5},       {"abc", gap},     {"", gap},      {"1,5", gap},
                 {"+-1", gap},      {"inf", gap},     {"1.2.3", gap}, {"1234567890123456789", 1234567890123456789.0}};
    for (const Case& c : cases) {
        const auto v = numberFromText(QByteArrayView(c.text));
        if (std::isnan(c.value))
            EXPECT_FALSE(v) << c.text;
        else
            EXPECT_EQ(v.value_or(gap), c.value) << c.text;
    }
}

}  // namespace
}  // namespace kvr
