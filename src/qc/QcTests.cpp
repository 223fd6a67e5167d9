#include "qc/QcTests.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace kvr::qc {

namespace {
bool missing(double v) { return std::isnan(v); }

// Values come from texts with a few decimals: a difference that equals a limit in those
// decimals must not exceed it by the last bits of a double (20.1 - 20.0 is 0.1000000000000014).
// The margin depends on the limit alone, so that a range within it has every part within it.
bool exceeds(double amount, double limit) { return amount - limit > 1e-9 * std::max(1.0, std::abs(limit)); }

void notRun(std::span<const double> values, std::span<quint8> out)
{
    for (size_t i = 0; i < values.size(); ++i) out[i] = missing(values[i]) ? Missing : NotEvaluated;
}

// Indices into a column whose values rise (or fall) from front to back: the front is the
// smallest (largest) value of the window. Storage is reused; the front is an offset.
class MonotoneQueue {
public:
    explicit MonotoneQueue(bool forMinimum) : min_(forMinimum) {}
    void push(std::span<const double> v, size_t i)
    {
        while (size() > 0 && (min_ ? v[items_.back()] >= v[i] : v[items_.back()] <= v[i])) items_.pop_back();
        items_.push_back(i);
    }
    void dropBefore(size_t left)
    {
        while (size() > 0 && items_[head_] < left) ++head_;
        if (head_ == items_.size()) {
            items_.clear();
            head_ = 0;
        } else if (head_ > 1024 && head_ * 2 > items_.size()) {
            items_.erase(items_.begin(), items_.begin() + std::ptrdiff_t(head_));
            head_ = 0;
        }
    }
    size_t front() const { return items_[head_]; }
    size_t size() const { return items_.size() - head_; }
    // Only row i from now on.
    void restart(size_t i)
    {
        items_.clear();
        head_ = 0;
        items_.push_back(i);
    }

private:
    bool min_;
    std::vector<size_t> items_;
    size_t head_ = 0;
};

// The rows from t(i) - seconds to t(i), followed as i goes on.
struct Window {
    double seconds = 0;
    quint8 flag = Pass;
    size_t left = 0;   // the window's first row
    size_t count = 0;  // values that are not missing in rows left..i
};
}  // namespace

const char* testName(Test test)
{
    switch (test) {
        case Test::GrossRange: return "gross range";
        case Test::Spike: return "spike";
        case Test::RateOfChange: return "rate of change";
        case Test::FlatLine: return "flat line";
    }
    return "";
}

void grossRange(std::span<const double> values, const GrossRangeLimits& limits, std::span<quint8> out)
{
    if (!limits.set()) return notRun(values, out);
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double failMin = limits.failMin.value_or(-inf), failMax = limits.failMax.value_or(inf);
    const double suspectMin = limits.suspectMin.value_or(-inf), suspectMax = limits.suspectMax.value_or(inf);
    // Selects rather than branches: the loop vectorises (a comparison with NaN is false).
    for (size_t i = 0; i < values.size(); ++i) {
        const double x = values[i];
        quint8 f = (x < suspectMin) | (x > suspectMax) ? quint8(Suspect) : quint8(Pass);
        f = (x < failMin) | (x > failMax) ? quint8(Fail) : f;
        out[i] = x != x ? quint8(Missing) : f;
    }
}

void spike(std::span<const double> values, const SpikeLimits& limits, std::span<quint8> out)
{
    if (!limits.set()) return notRun(values, out);
    const size_t n = values.size();
    for (size_t i = 0; i < n; ++i) {
        const double x = values[i];
        if (missing(x)) {
            out[i] = Missing;
            continue;
        }
        if (i == 0 || i + 1 == n || missing(values[i - 1]) || missing(values[i + 1])) {
            out[i] = NotEvaluated;
            continue;
        }
        const double a = values[i - 1], b = values[i + 1];
        const double d = std::abs(x - (a + b) / 2);
        if (limits.fail && exceeds(d, *limits.fail))
            out[i] = Fail;
        else if (limits.suspect && exceeds(d, *limits.suspect))
            out[i] = Suspect;
        else
            out[i] = Pass;
    }
}

void rateOfChange(std::span<const double> values, std::span<const double> times, std::optional<double> threshold,
                  std::span<quint8> out)
{
    if (!threshold) return notRun(values, out);
    bool havePrevious = false;
    double px = 0, pt = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        const double x = values[i];
        if (missing(x)) {
            out[i] = Missing;
            continue;
        }
        quint8 f = Pass;
        if (havePrevious) {
            // Times are kept to the millisecond; so is the interval, free of the bits a
            // subtraction of two large second counts leaves.
            const double dt = std::round((times[i] - pt) * 1000.0) / 1000.0;
            const double dx = std::abs(x - px);
            if (exceeds(dx, dt <= 0 ? 0 : *threshold * dt)) f = Suspect;
        }
        out[i] = f;
        havePrevious = true;
        px = x;
        pt = times[i];
    }
}

void flatLine(std::span<const double> values, std::span<const double> times, const FlatLineLimits& limits,
              std::span<quint8> out)
{
    if (!limits.set()) return notRun(values, out);
    const double tolerance = *limits.tolerance;
    // The fail window last, so that its flag wins.
    Window windows[2];
    int windowCount = 0;
    if (limits.suspectSeconds) windows[windowCount++] = {*limits.suspectSeconds, Suspect};
    if (limits.failSeconds) windows[windowCount++] = {*limits.failSeconds, Fail};

    // One pass for both windows: the flat run ending at row i starts at runStart, the row after
    // the last value that lies beyond the tolerance from a later one. A window is flat when it
    // starts inside the run. The run's minimum and maximum come from monotone queues, so every
    // row is pushed and dropped once.
    MonotoneQueue low(true), high(false);
    size_t runStart = 0;
    size_t previous = 0;  // the last row with a value
    bool havePrevious = false;
    double earliest = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < values.size(); ++i) {
        const double x = values[i];
        earliest = std::min(earliest, times[i]);
        const bool isMissing = missing(x);
        if (!isMissing && havePrevious && exceeds(std::abs(x - values[previous]), tolerance)) {
            // Noisy data mostly: the run starts afresh after the previous value.
            runStart = previous + 1;
            low.restart(i);
            high.restart(i);
        } else if (!isMissing) {
            low.push(values, i);
            high.push(values, i);
            for (;;) {
                const double hi = values[high.front()], lo = values[low.front()];
                if (!exceeds(hi - lo, tolerance)) break;
                runStart = std::min(high.front(), low.front()) + 1;
                low.dropBefore(runStart);
                high.dropBefore(runStart);
            }
        }
        if (!isMissing) {
            previous = i;
            havePrevious = true;
        }
        out[i] = isMissing ? Missing : Pass;
        for (int w = 0; w < windowCount; ++w) {
            Window& win = windows[w];
            if (!isMissing) ++win.count;
            const double start = times[i] - win.seconds;
            while (win.left <= i && times[win.left] < start) {
                if (!missing(values[win.left])) --win.count;
                ++win.left;
            }
            if (!isMissing && earliest <= start && win.count >= 2 && runStart <= win.left) out[i] = win.flag;
        }
    }
}

void aggregate(std::span<const double> values, std::span<const std::span<const quint8>> tests, std::span<quint8> out)
{
    for (size_t i = 0; i < values.size(); ++i) {
        bool pass = false, suspect = false, fail = false;
        for (const auto& t : tests) {
            const quint8 f = t[i];
            pass |= f == Pass;
            suspect |= f == Suspect;
            fail |= f == Fail;
        }
        const quint8 f = fail ? Fail : suspect ? Suspect : pass ? Pass : NotEvaluated;
        out[i] = missing(values[i]) ? quint8(Missing) : f;
    }
}

}  // namespace kvr::qc
