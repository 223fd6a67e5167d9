/*
 * Keeps a pyramid of min/max pairs over a borrowed vector of samples, in blocks of baseBlock
 * samples that grow by factor at each level, so that range() can give the extremes of any span
 * with few merges. envelopePoints uses it to reduce a time window to at most two points per pixel
 * column, plus neighbours and gap breaks. extend() must follow appends to the vector.
 * typicalInterval estimates the sampling step from the times.
 */
#include "displays/MinMaxLevels.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kvr {

namespace {
constexpr double inf = std::numeric_limits<double>::infinity();
// Infinite min and max make none the identity for merge, so an empty or all-NaN block stays none.
constexpr MinMax none{inf, -inf};

void merge(MinMax& into, const MinMax& m)
{
    if (m.min < into.min) into.min = m.min;
    if (m.max > into.max) into.max = m.max;
}
}  // namespace

MinMaxLevels::MinMaxLevels(const std::vector<double>& values) : values_(&values) { build(0); }

void MinMaxLevels::extend()
{
    const size_t n = values_->size();
    if (n == built_) return;
    // After a shrink, any block may be stale, so every level is rebuilt.
    if (n < built_) {
        levels_.clear();
        build(0);
        return;
    }
    // The block that held the last sample may have been partial: it is made again with the rest.
    build(built_ / baseBlock);
}

void MinMaxLevels::build(size_t from)
{
    const std::vector<double>& values = *values_;
    built_ = values.size();
    if (values.empty()) {
        levels_.clear();
        return;
    }
    // Level 0 from the samples; every further level from the one below, up to a level of one
    // block. The blocks before `from` (of level 0; from / factor^k of level k) stand as they were.
    if (levels_.empty()) levels_.emplace_back();
    std::vector<MinMax>& bottom = levels_[0];
    // Unlike the flag levels, level 0 also keeps the last partial block by rounding up: 40 samples
    // in blocks of 16 give 3 blocks, the last covering rows 32 to 39.
    bottom.resize((values.size() + baseBlock - 1) / baseBlock, none);
    for (size_t k = from; k < bottom.size(); ++k) {
        const size_t end = std::min(values.size(), (k + 1) * baseBlock);
        double lo = inf, hi = -inf;
        // Written as selections so that the compiler can use min/max instructions; a gap
        // (NaN) compares false and leaves both as they were.
        for (size_t i = k * baseBlock; i < end; ++i) {
            const double v = values[i];
            lo = v < lo ? v : lo;
            hi = v > hi ? v : hi;
        }
        bottom[k] = {lo, hi};
    }
    // Each level has ceil(below / factor) blocks, and levels are added until one has a single
    // block.
    for (size_t level = 1; levels_[level - 1].size() > 1; ++level) {
        if (levels_.size() == level) levels_.emplace_back();
        const std::vector<MinMax>& below = levels_[level - 1];
        std::vector<MinMax>& here = levels_[level];
        from /= factor;
        here.resize((below.size() + factor - 1) / factor);
        // from is first divided down to this level. The blocks from there on are reset to none and
        // merged again from their children; earlier blocks keep their values.
        std::fill(here.begin() + long(std::min(from, here.size())), here.end(), none);
        for (size_t i = from * factor; i < below.size(); ++i) merge(here[i / factor], below[i]);
    }
}

size_t MinMaxLevels::bytes() const
{
    size_t n = 0;
    // Counts reserved capacity, not only the blocks in use.
    for (const auto& l : levels_) n += l.capacity() * sizeof(MinMax);
    return n;
}

MinMax MinMaxLevels::range(size_t first, size_t last) const
{
    MinMax m = none;
    last = std::min(last, values_->size());
    // The query starts at the top level and reaches down only for the ragged ends.
    if (first < last) add(m, first, last, int(levels_.size()) - 1);
    return m;
}

void MinMaxLevels::add(MinMax& into, size_t first, size_t last, int level) const
{
    // Whole blocks of this level, and the ragged ends from the levels below.
    for (; level >= 0; --level) {
        size_t block = baseBlock;
        for (int k = 0; k < level; ++k) block *= factor;
        // a is the first whole block at or after first, and b is the end of the last whole block.
        // With blocks of 64, the span 10..200 gives blocks 1 and 2 (64..192) and leaves 10..64 and
        // 192..200 to lower levels.
        const size_t a = (first + block - 1) / block;
        const size_t b = last / block;
        // No whole block of this level fits, so the next level down is tried.
        if (a >= b) continue;
        for (size_t k = a; k < b; ++k) merge(into, levels_[size_t(level)][k]);
        if (first < a * block) add(into, first, a * block, level - 1);
        if (b * block < last) add(into, b * block, last, level - 1);
        return;
    }
    // Reached only when no level-0 block fits; NaN compares false and leaves the extremes as they
    // were.
    for (size_t i = first; i < last; ++i) {
        const double v = (*values_)[i];
        if (v < into.min) into.min = v;
        if (v > into.max) into.max = v;
    }
}

void envelopePoints(const std::vector<double>& times, const std::vector<double>& values, const MinMaxLevels& levels,
                    double from, double to, int columns, ChartPoints& out, double gapSeconds)
{
    out.keys.clear();
    out.values.clear();
    if (times.empty() || !(to > from) || columns < 1) return;
    const size_t lo = size_t(std::lower_bound(times.begin(), times.end(), from) - times.begin());
    const size_t hi = size_t(std::upper_bound(times.begin(), times.end(), to) - times.begin());
    // One sample on each side of the window is included, so the line runs on to the chart's edges.
    const size_t first = lo > 0 ? lo - 1 : 0;
    const size_t last = std::min(times.size(), hi + 1);
    auto point = [&](double key, double value) {
        out.keys.push_back(key);
        out.values.push_back(value);
    };
    // A break before sample i when nothing was measured for too long before it.
    auto breakBefore = [&](size_t i) {
        // A NaN point at the midpoint of a long gap breaks the line there. It is added only after
        // some point has been emitted, so a window never starts with a break.
        if (gapSeconds > 0 && i > 0 && !out.keys.empty() && times[i] - times[i - 1] > gapSeconds)
            point((times[i - 1] + times[i]) / 2, std::numeric_limits<double>::quiet_NaN());
    };
    // With at most two samples per column, every sample is drawn as it is.
    if (hi - lo <= 2 * size_t(columns)) {
        for (size_t i = first; i < last; ++i) {
            breakBefore(i);
            point(times[i], values[i]);
        }
        return;
    }
    out.keys.reserve(2 * size_t(columns) + 2);
    out.values.reserve(2 * size_t(columns) + 2);
    if (first < lo) point(times[first], values[first]);
    const double width = (to - from) / columns;
    size_t begin = lo;
    for (int c = 0; c < columns && begin < hi; ++c) {
        const double end = c + 1 == columns ? to : from + width * (c + 1);
        size_t stop =
            size_t(std::upper_bound(times.begin() + long(begin), times.begin() + long(hi), end) - times.begin());
        // The last column takes every row up to hi, whatever rounding did to its edge.
        if (c + 1 == columns) stop = hi;
        if (stop == begin) continue;
        breakBefore(begin);
        const MinMax m = levels.range(begin, stop);
        const double key = from + width * (c + 0.5);
        // A column whose samples are all gaps yields a NaN point, which breaks the line.
        if (m.empty()) {
            point(key, std::numeric_limits<double>::quiet_NaN());
        } else {
            point(key, m.min);
            // A flat column gives one point instead of two equal ones.
            if (m.max != m.min) point(key, m.max);
        }
        begin = stop;
    }
    if (last > hi) {
        breakBefore(hi);
        point(times[hi], values[hi]);
    }
}

double typicalInterval(std::span<const double> times)
{
    if (times.size() < 2) return 0;
    const size_t steps = times.size() - 1;
    // Sampling with a stride caps the differences used at about 10000: 50001 times give 50000
    // steps, stride 5 and 10000 differences.
    const size_t stride = std::max<size_t>(1, steps / 10000);
    std::vector<double> forward;
    forward.reserve(steps / stride + 1);
    for (size_t i = 0; i < steps; i += stride) {
        const double d = times[i + 1] - times[i];
        // Zero and backward steps are skipped, so repeated times do not pull the result to zero.
        if (d > 0) forward.push_back(d);
    }
    if (forward.empty()) return 0;
    auto mid = forward.begin() + long(forward.size() / 2);
    // Returns the median of the kept steps (the upper one for an even count) by partial selection,
    // without a full sort.
    std::nth_element(forward.begin(), mid, forward.end());
    return *mid;
}

}  // namespace kvr
