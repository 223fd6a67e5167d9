/*
 * Runs the automatic quality tests over channel columns. For one column, checkColumn runs gross
 * range, spike, rate of change and flat line into one flag byte per value each, then aggregate
 * merges them into a single flag per value. Whole files run one column per channel across worker
 * threads. The rolling sample buffer is first turned from text cells into number columns by
 * bufferColumns and then checked on one thread. countFlags and firstFailures summarise one flag
 * vector.
 */
#include "qc/QcColumns.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

#include "core/NumberText.h"
#include "core/SampleBuffer.h"
#include "datafiles/DeploymentData.h"

namespace kvr::qc {

// Every span must hold values.size() entries. aggregate runs last because it reads the four test
// outputs.
void checkColumn(std::span<const double> values, std::span<const double> times, const Thresholds& limits,
                 const std::array<std::span<quint8>, TestCount>& tests, std::span<quint8> aggregateOut)
{
    grossRange(values, limits.grossRange, tests[int(Test::GrossRange)]);
    spike(values, limits.spike, tests[int(Test::Spike)]);
    rateOfChange(values, times, limits.rateOfChange, tests[int(Test::RateOfChange)]);
    flatLine(values, times, limits.flatLine, tests[int(Test::FlatLine)]);
    // The same spans again, read-only, in the form aggregate takes.
    std::array<std::span<const quint8>, TestCount> in;
    for (int k = 0; k < TestCount; ++k) in[size_t(k)] = tests[size_t(k)];
    aggregate(values, in, aggregateOut);
}

ChannelFlags checkColumn(std::span<const double> values, std::span<const double> times, const Thresholds& limits)
{
    ChannelFlags f;
    std::array<std::span<quint8>, TestCount> spans;
    for (int k = 0; k < TestCount; ++k) {
        // Each vector is resized before its span is taken, so the span covers the final storage.
        f.tests[size_t(k)].resize(values.size());
        spans[size_t(k)] = f.tests[size_t(k)];
    }
    f.aggregate.resize(values.size());
    checkColumn(values, times, limits, spans, f.aggregate);
    return f;
}

namespace {
std::vector<ChannelFlags> checkColumns(const std::vector<double>& times, const std::vector<std::vector<double>>& values,
                                       const std::vector<ChannelThresholds>& limits, bool parallel)
{
    const size_t n = values.size();
    std::vector<ChannelFlags> result(n);
    const auto one = [&](size_t k) {
        const Thresholds none;
        // A channel with no entry, or one whose entry has a problem, is checked with
        // default-constructed Thresholds.
        const bool usable = k < limits.size() && limits[k].problem.isEmpty();
        result[k] = checkColumn(values[k], times, usable ? limits[k].limits : none);
    };
    // The worker count is the number of channels or cores, whichever is smaller, and a core count
    // of 0 is treated as 1. For example, 3 channels on 8 cores give 3 workers: 2 threads plus the
    // calling thread. With 0 or 1 channels the loop below runs on its own.
    const size_t workers = parallel ? std::min<size_t>(n, std::max(1u, std::thread::hardware_concurrency())) : 1;
    if (workers <= 1) {
        for (size_t k = 0; k < n; ++k) one(k);
        return result;
    }
    std::atomic<size_t> next{0};
    const auto work = [&] {
        // The atomic counter hands out each channel index once. Each worker writes only result[k]
        // for the indices it takes, so no two workers share a slot.
        for (size_t k = next++; k < n; k = next++) one(k);
    };
    std::vector<std::jthread> threads;
    for (size_t w = 1; w < workers; ++w) threads.emplace_back(work);
    // The calling thread works too. The jthreads join when their vector leaves scope.
    work();
    return result;
}
}  // namespace

std::vector<ChannelFlags> checkDeployment(const DeploymentData& data, const std::vector<ChannelThresholds>& limits)
{
    return checkColumns(data.times, data.values, limits, true);
}

namespace {
// A cell's text as the reader reads a file's value (NaN when it is none), without a text copy.
double bufferValue(const QString& text)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    char bytes[64];
    const qsizetype n = text.size();
    // An empty text, or one longer than 64 characters, counts as missing.
    if (n == 0 || n > qsizetype(sizeof bytes)) return nan;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ch = text[i].unicode();
        // Any character outside ASCII makes the value missing.
        if (ch > 127) return nan;
        bytes[i] = char(ch);
    }
    // A text numberFromText cannot read becomes NaN.
    return numberFromText(QByteArrayView(bytes, n)).value_or(nan);
}
}  // namespace

BufferColumns bufferColumns(const SampleBuffer& buffer, int channelCount)
{
    const int rows = buffer.SampleCount;
    BufferColumns c;
    c.times.resize(size_t(rows));
    // Each row's time comes from its date and time cells through deploymentTime.
    for (int r = 0; r < rows; ++r) c.times[size_t(r)] = deploymentTime(buffer.date(r), buffer.time(r));
    // The channel count is clamped to the range 0 to ChannelSlots, so -1 gives no columns. Each
    // column holds one value per row.
    c.values.assign(size_t(std::clamp(channelCount, 0, ChannelSlots)), std::vector<double>(size_t(rows)));
    for (size_t k = 0; k < c.values.size(); ++k)
        for (int r = 0; r < rows; ++r) c.values[k][size_t(r)] = bufferValue(buffer.value(int(k), r));
    return c;
}

std::vector<ChannelFlags> checkSampleBuffer(const SampleBuffer& buffer, int channelCount,
                                            const std::vector<ChannelThresholds>& limits)
{
    const BufferColumns c = bufferColumns(buffer, channelCount);
    // A few thousand rows: threads would cost more than they save.
    return checkColumns(c.times, c.values, limits, false);
}

FlagCounts countFlags(std::span<const quint8> flags)
{
    // There is one counter for every byte value, so any flag is counted without a bounds check.
    // Only the five named flags are returned.
    std::array<qint64, 256> n{};
    for (quint8 f : flags) ++n[f];
    return {n[Pass], n[NotEvaluated], n[Suspect], n[Fail], n[Missing]};
}

std::vector<qsizetype> firstFailures(std::span<const quint8> flags, qsizetype most)
{
    std::vector<qsizetype> rows;
    // Stops after most rows; a most of 0 or less gives none. For example, Fail, Pass, Fail, Fail
    // with most 2 gives rows 0 and 2.
    for (size_t i = 0; i < flags.size() && qsizetype(rows.size()) < most; ++i)
        if (flags[i] == Fail) rows.push_back(qsizetype(i));
    return rows;
}

}  // namespace kvr::qc
