#pragma once
#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

namespace kvr {

// The smallest and largest sample of a stretch; empty when it holds only gaps (NaN).
struct MinMax {
    double min;
    double max;
    bool empty() const { return !(min <= max); }
};

// Precomputed minima and maxima of one column over blocks of 16, 64, 256, ... samples, so
// that the extremes of any stretch cost a few dozen lookups however long the stretch is.
// Gaps (NaN) are skipped. Keeps a reference to the column, which must outlive it.
class MinMaxLevels {
public:
    explicit MinMaxLevels(const std::vector<double>& values);

    // Takes in the values appended to the column since the levels were built or last
    // extended: only the last, partial block of each level and the blocks after it are made
    // again, so a column that grows a few samples at a time costs no more than its new samples.
    // A column that shrank is built again whole.
    void extend();

    // Extremes of values[first, last).
    MinMax range(size_t first, size_t last) const;
    size_t size() const { return values_->size(); }
    size_t bytes() const;

private:
    static constexpr size_t baseBlock = 16;
    static constexpr size_t factor = 4;
    void add(MinMax& into, size_t first, size_t last, int level) const;
    // Makes level 0's blocks from block `from` on and every level above from there.
    void build(size_t from);

    const std::vector<double>* values_;
    size_t built_ = 0;                         // the samples the levels take in
    std::vector<std::vector<MinMax>> levels_;  // level k: blocks of baseBlock * factor^k
};

// Whether a point of a line, between the points before and after it (NaN for a gap or none),
// shows only as a mark: a line needs a neighbour to run to.
inline bool standsAlone(double before, double value, double after)
{
    return !std::isnan(value) && std::isnan(before) && std::isnan(after);
}

// What a chart draws of one channel between the times from and to across `columns` pixel
// columns: the samples themselves when there are no more than two per column, otherwise each
// column's minimum and maximum at the column's time, so no spike is lost at any zoom. A column
// with only gaps gives one NaN point, which breaks the line. One sample on each side of the
// range is included so that lines run to the edges. Where the time from one sample to the
// next is longer than gapSeconds (when it is above 0), a NaN point between them breaks the line
// there too: nothing was measured in between. times must be in ascending order.
struct ChartPoints {
    std::vector<double> keys;
    std::vector<double> values;
};
void envelopePoints(const std::vector<double>& times, const std::vector<double>& values, const MinMaxLevels& levels,
                    double from, double to, int columns, ChartPoints& out, double gapSeconds = 0);

// The usual time from one sample to the next: the median of the steps forward (over an even
// spread of at most about 10,000 of them, so that any length costs the same); 0 with fewer
// than two samples or no step forward.
double typicalInterval(std::span<const double> times);

}  // namespace kvr
