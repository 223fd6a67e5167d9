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
bool exceeds(double amount, double limit, double magnitude) { return amount - limit > 1e-9 * std::max(1.0, magnitude); }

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
    void clear()
    {
        items_.clear();
        head_ = 0;
    }

private:
    bool min_;
    std::vector<size_t> items_;
    size_t head_ = 0;
};

// Gives `flag` to every value whose window of `seconds` is flat (see flatLine).
void flatWindow(std::span<const double> v, std::span<const double> t, double seconds, double tolerance, quint8 flag,
                std::span<quint8> out)
{
    MonotoneQueue low(true), high(false);
    size_t left = 0;
    size_t count = 0;  // values that are not missing in rows left..i
    double earliest = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < v.size(); ++i) {
        earliest = std::min(earliest, t[i]);
        if (!missing(v[i])) {
            low.push(v, i);
            high.push(v, i);
            ++count;
        }
        const double start = t[i] - seconds;
        while (left <= i && t[left] < start) {
            if (!missing(v[left])) --count;
            ++left;
        }
        low.dropBefore(left);
        high.dropBefore(left);
        if (missing(v[i]) || earliest > start || count < 2) continue;
        const double hi = v[high.front()], lo = v[low.front()];
        if (!exceeds(hi - lo, tolerance, std::max(std::abs(hi), std::abs(lo)))) out[i] = flag;
    }
}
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
    for (size_t i = 0; i < values.size(); ++i) {
        const double x = values[i];
        quint8 f = Pass;
        if (missing(x))
            f = Missing;
        else if (x < failMin || x > failMax)
            f = Fail;
        else if (x < suspectMin || x > suspectMax)
            f = Suspect;
        out[i] = f;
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
        const double magnitude = std::max({std::abs(x), std::abs(a), std::abs(b)});
        if (limits.fail && exceeds(d, *limits.fail, magnitude))
            out[i] = Fail;
        else if (limits.suspect && exceeds(d, *limits.suspect, magnitude))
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
            const double magnitude = std::max(std::abs(x), std::abs(px));
            if (dt <= 0 ? exceeds(dx, 0, magnitude) : exceeds(dx, *threshold * dt, magnitude)) f = Suspect;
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
    for (size_t i = 0; i < values.size(); ++i) out[i] = missing(values[i]) ? Missing : Pass;
    // The fail window second, so that its flag wins.
    if (limits.suspectSeconds) flatWindow(values, times, *limits.suspectSeconds, *limits.tolerance, Suspect, out);
    if (limits.failSeconds) flatWindow(values, times, *limits.failSeconds, *limits.tolerance, Fail, out);
}

void aggregate(std::span<const double> values, std::span<const std::span<const quint8>> tests, std::span<quint8> out)
{
    for (size_t i = 0; i < values.size(); ++i) {
        if (missing(values[i])) {
            out[i] = Missing;
            continue;
        }
        bool pass = false, suspect = false, fail = false;
        for (const auto& t : tests) {
            const quint8 f = t[i];
            pass |= f == Pass;
            suspect |= f == Suspect;
            fail |= f == Fail;
        }
        out[i] = fail ? Fail : suspect ? Suspect : pass ? Pass : NotEvaluated;
    }
}

}  // namespace kvr::qc
