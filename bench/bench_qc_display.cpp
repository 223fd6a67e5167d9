// Quality flags as the windows show them. Prints
//   - the worst-flag levels of a column of 10,000,000 flags: build time and bytes per flag;
//   - a chart's marks (flagMarks) across 1600 pixel columns from the whole column down to a
//     minute, per drawing;
//   - the deployment graph's flags (DeploymentFlags) of 2,000,000 rows x 8 channels: computed
//     whole, and grown by 100 rows at a time as a live capture grows them;
//   - the rolling buffer's flags (1440 rows x 8 channels) as the scroll and graph windows take
//     them ten times a second, with the scroll table's fill.
// Usage: bench_qc_display [ROWS-FOR-THE-LEVELS]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/SampleBuffer.h"
#include "datafiles/DeploymentData.h"
#include "displays/DeploymentFlags.h"
#include "displays/FlagLevels.h"
#include "displays/QcDisplay.h"
#include "displays/ScrollTable.h"
#include "qc/QcThresholds.h"

using namespace kvr;

namespace {
double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

qc::Thresholds limits()
{
    qc::Thresholds t;
    t.grossRange = {-5.0, 40.0, -2.0, 35.0};
    t.spike = {0.5, 2.0};
    t.rateOfChange = 0.8;
    t.flatLine = {60.0, 300.0, 0.0001};
    return t;
}

double value(size_t i)
{
    return 12.0 + 0.5 * std::sin(double(i) / 5000.0) + ((i * 7919) % 50) / 1000.0 + (i % 100003 == 7 ? 30 : 0);
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const size_t n = argc > 1 ? size_t(std::atoll(argv[1])) : 10000000;

    // Levels and marks of one column.
    std::vector<double> times(n), values(n);
    for (size_t i = 0; i < n; ++i) {
        times[i] = 1.7e9 + double(i);
        values[i] = value(i);
    }
    std::vector<quint8> flags(n, qc::Pass);
    for (size_t i = 0; i < n; i += 997) flags[i] = qc::Suspect;
    for (size_t i = 0; i < n; i += 100003) flags[i] = qc::Fail;
    QElapsedTimer t;
    t.start();
    FlagLevels levels(flags);
    const double build = ms(t);
    std::printf("worst-flag levels of %zu flags: %.1f ms to build\n", n, build);
    std::vector<FlagMark> marks;
    for (const double span : {double(n), double(n) / 100, 86400.0, 3600.0, 60.0}) {
        const double from = times[n / 2] - span / 2;
        constexpr int repeats = 20;
        t.restart();
        for (int k = 0; k < repeats; ++k) flagMarks(times, values, flags, levels, from, from + span, 1600, marks);
        std::printf("  marks over %.0f s at 1600 columns: %.3f ms a drawing (%zu marks)\n", span, ms(t) / repeats,
                    marks.size());
    }

    // A whole deployment's flags, and its growth.
    const size_t rows = 2000000, channels = 8;
    DeploymentData d;
    d.fileName = QStringLiteral("/nowhere/0_KVR_0473_000000.000");
    d.values.resize(channels);
    std::vector<qc::ChannelThresholds> all;
    for (size_t c = 0; c < channels; ++c) {
        d.captions << QStringLiteral("C%1").arg(c);
        d.units << QString();
        all.push_back({limits(), {}});
    }
    auto grow = [&](size_t to) {
        for (size_t i = d.times.size(); i < to; ++i) {
            d.times.push_back(1.7e9 + double(i));
            for (size_t c = 0; c < channels; ++c) d.values[c].push_back(value(i + c * 1000));
        }
    };
    grow(rows);
    DeploymentFlags whole;
    t.restart();
    whole.compute(d, all, {});
    std::printf("deployment flags of %zu rows x %zu channels: %.0f ms whole\n", rows, channels, ms(t));
    constexpr int steps = 200;
    t.restart();
    for (int k = 0; k < steps; ++k) {
        grow(d.times.size() + 100);
        whole.grow(d);
    }
    std::printf("  grown by 100 rows: %.3f ms a step (flat line windows of 300 s)\n", ms(t) / steps);

    // The rolling buffer, as a live view follows it.
    QTemporaryDir home;
    qputenv("KVR_STUDIO_HOME", home.path().toLocal8Bit());
    SampleBuffer buffer(1440);
    QStringList captions;
    for (size_t c = 0; c < channels; ++c) captions << QStringLiteral("C%1").arg(c);
    for (int i = 0; i < 1440; ++i) {
        QStringList row;
        for (size_t c = 0; c < channels; ++c) row << QString::number(value(size_t(i) + c), 'f', 3);
        buffer.append(45000.0 + i / 86400.0, row, int(channels));
    }
    BufferFlags bufferFlags;
    bufferFlags.check(buffer, int(channels), captions);  // the first start writes qc.ini
    constexpr int follows = 50;
    t.restart();
    for (int k = 0; k < follows; ++k) bufferFlags.check(buffer, int(channels), captions);
    const double check = ms(t) / follows;
    const QList<int> slots{0, 1, 2, 3, 4, 5, 6, 7};
    t.restart();
    for (int k = 0; k < follows; ++k) (void)ScrollTable::filled(buffer, slots, bufferFlags.flags());
    std::printf(
        "rolling buffer of 1440 rows x %zu channels: flags %.2f ms, scroll table with flags %.2f ms, "
        "per follow\n",
        channels, check, ms(t) / follows);
    return 0;
}
