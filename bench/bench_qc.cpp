// Quality flags: the four tests and the aggregate over a whole deployment of ROWS rows x 8
// channels (default 10,000,000), then the rolling buffer's flags recomputed as after each new
// row. Prints
//   - the whole check as the program runs it (every channel, every test, the aggregate, channels
//     on all cores) against its aim of 3 s, and the bytes of flags per value per test;
//   - the peak memory the check adds beyond the columns and flags (the flat line's windows);
//   - each test alone over all channels on one core, in ns per value;
//   - the rolling buffer (1440 rows x 8 channels of text) recomputed, against its aim of 5 ms.
// Usage: bench_qc [ROWS]
#include <sys/resource.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <vector>

#include "core/SampleBuffer.h"
#include "datafiles/DeploymentData.h"
#include "qc/QcColumns.h"

using namespace kvr::qc;

namespace {
double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

long peakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// A temperature-like walk with steps, spikes, flat stretches (a stuck sensor) and gaps.
std::vector<double> column(size_t rows, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<double> v(rows);
    double x = 10;
    size_t stuckUntil = 0;
    for (size_t i = 0; i < rows; ++i) {
        const unsigned r = random() % 100000;
        if (i >= stuckUntil) x += (double(int(random() % 21) - 10)) * 0.001;
        if (r < 5) stuckUntil = i + 2000;
        v[i] = x;
        if (r >= 10 && r < 20) v[i] = x + 30;  // a spike
        if (r >= 20 && r < 120) v[i] = std::numeric_limits<double>::quiet_NaN();
    }
    return v;
}

ChannelThresholds allOn()
{
    ChannelThresholds t;
    t.limits.grossRange = {-5, 40, -2.5, 35};
    t.limits.spike = {1, 5};
    t.limits.rateOfChange = 0.5;
    t.limits.flatLine = {300, 900, 0.0005};
    return t;
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const size_t rows = argc > 1 ? size_t(std::strtoull(argv[1], nullptr, 10)) : 10000000;
    const int channels = 8;
    std::printf("rows %zu x channels %d = %zu values\n", rows, channels, rows * channels);

    kvr::DeploymentData data;
    data.times.resize(rows);
    for (size_t i = 0; i < rows; ++i) data.times[i] = 1700000000.0 + double(i);
    for (int k = 0; k < channels; ++k) {
        data.captions.append(QStringLiteral("CH%1").arg(k + 1));
        data.values.push_back(column(rows, unsigned(k + 1)));
    }
    const std::vector<ChannelThresholds> limits(channels, allOn());
    const Thresholds& l = limits[0].limits;
    const double values = double(rows) * channels;

    const long before = peakKb();
    const auto start = std::chrono::steady_clock::now();
    const std::vector<ChannelFlags> flags = checkDeployment(data, limits);
    const double whole = seconds(start);
    const long after = peakKb();
    size_t flagBytes = 0;
    for (const ChannelFlags& f : flags) {
        for (const auto& t : f.tests) flagBytes += t.size() * sizeof(quint8);
        flagBytes += f.aggregate.size() * sizeof(quint8);
    }
    const double perValuePerTest = double(flagBytes) / (values * (TestCount + 1));
    const double addedMb = double(after - before) / 1024.0;
    const double flagMb = double(flagBytes) / 1048576.0;
    std::printf("whole check (4 tests + aggregate, %d channels on all cores): %.3f s (aim 3 s)\n", channels, whole);
    std::printf("flags: %.1f MB, %.2f bytes per value per test (aim 1)\n", flagMb, perValuePerTest);
    std::printf("peak memory added by the check: %.1f MB (flags %.1f MB, windows and the rest %.1f MB)\n", addedMb,
                flagMb, std::max(0.0, addedMb - flagMb));
    const FlagCounts c = countFlags(flags[0].aggregate);
    std::printf("channel 1 aggregate: pass %lld, suspect %lld, fail %lld, missing %lld\n", (long long)c.pass,
                (long long)c.suspect, (long long)c.fail, (long long)c.missing);

    // Each test alone, serially, into one reused flag column.
    std::vector<quint8> out(rows);
    auto timeTest = [&](const char* name, auto&& run) {
        const auto start = std::chrono::steady_clock::now();
        for (int k = 0; k < channels; ++k) run(data.values[size_t(k)]);
        const double s = seconds(start);
        std::printf("  %-16s %7.3f s  %6.2f ns/value (one core)\n", name, s, s * 1e9 / values);
    };
    std::printf("each test over every channel:\n");
    timeTest("gross range", [&](const std::vector<double>& v) { grossRange(v, l.grossRange, out); });
    timeTest("spike", [&](const std::vector<double>& v) { spike(v, l.spike, out); });
    timeTest("rate of change", [&](const std::vector<double>& v) { rateOfChange(v, data.times, l.rateOfChange, out); });
    timeTest("flat line", [&](const std::vector<double>& v) { flatLine(v, data.times, l.flatLine, out); });
    {
        std::vector<quint8> a(rows, Pass), b(rows, NotEvaluated), c(rows, Suspect), d(rows, Pass);
        const std::array<std::span<const quint8>, TestCount> in{a, b, c, d};
        timeTest("aggregate", [&](const std::vector<double>& v) { aggregate(v, in, out); });
    }

    // The rolling buffer: full, as after a day of minutes, recomputed as after each row.
    kvr::SampleBuffer buffer;
    std::mt19937 random(7);
    double x = 10;
    for (int r = 0; r < buffer.lines() + 10; ++r) {
        QStringList texts;
        for (int k = 0; k < channels; ++k) {
            x += (double(int(random() % 21) - 10)) * 0.001;
            texts.append(random() % 100 == 0 ? QString() : QString::number(x + k, 'f', 3));
        }
        buffer.append(45000 + r / 1440.0, texts, channels);
    }
    const int repeats = 200;
    std::vector<double> times;
    volatile size_t sink = 0;  // keeps the flags computed
    for (int i = 0; i < repeats; ++i) {
        const auto s = std::chrono::steady_clock::now();
        const std::vector<ChannelFlags> f = checkSampleBuffer(buffer, channels, limits);
        times.push_back(seconds(s) * 1000.0);
        sink = sink + f[0].aggregate.size();
    }
    std::sort(times.begin(), times.end());
    std::printf("rolling buffer (%d rows x %d channels): median %.3f ms, worst %.3f ms of %d (aim < 5 ms)\n",
                int(buffer.SampleCount), channels, times[times.size() / 2], times.back(), repeats);
    return 0;
}
