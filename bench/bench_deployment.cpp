// A whole deployment: writes a family 7 (code 4) translated file of 2,000,000 lines (about
// 160 MB, a month at one sample a second... and more) into a scratch folder, then prints
//   - the whole-file read into columns, and the bytes the columns take per value;
//   - building the min/max levels and the first drawing of every channel at 1600 x 900;
//   - zoom and pan steps at widths from the whole file down to a minute;
//   - a live capture's growth: dataGrew() per 100 rows appended to the series, and the drawing;
//   - the NetCDF export against the read, with a full deployment record;
//   - `kvr plot` and `kvr export` (with --deployment) as processes, start included;
//   - the number reading against std::from_chars (and fast_float where its header is found);
//   - a file of 20,000,000 lines (KVR_BENCH_LONG_LINES, 0 leaves it out), written beside the
//     first and removed after, opened by a fresh process: read, first drawing, memory;
// and last the four figures against their aims.
// Usage: bench_deployment [LINES] [PATH-TO-kvr]; with KVR_BENCH_DIR set the first file is
// written there and kept (for screenshots and profiles).
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>
#if __has_include(<fast_float/fast_float.h>)
#include <fast_float/fast_float.h>
#define KVR_BENCH_FAST_FLOAT 1
#endif

#include "core/NumberText.h"

#include "datafiles/DeploymentData.h"
#include "displays/plot/DeploymentChart.h"
#include "export/DeploymentExport.h"
#include "export/DeploymentRecord.h"

using namespace kvr;

namespace {
void startFile(QFile& f, const QString& path)
{
    f.setFileName(path);
    if (!f.open(QIODevice::WriteOnly)) std::abort();
    f.write(
        "KVR Model 473 translated data\r\nSerial Number : 4321\r\nStart : 01/06/2023 00:00:00\r\n"
        "Interval : 1 s\r\nParameters installed : Speed, Direction, Pressure, Temperature And "
        "Conductivity\r\nCalibrated ascii data\r\nDate Time\tSpeed\tDirection\tPressure\tTemperature\t"
        "Conductivity\tSalinity\tDensity\tSOS\t\r\n");
}

void writeFile(const QString& path, qint64 lines)
{
    QFile f;
    startFile(f, path);
    QByteArray out;
    char line[160];
    const QDate start(2023, 6, 1);
    for (qint64 i = 0; i < lines; ++i) {
        const qint64 s = i;
        const QDate d = start.addDays(s / 86400);
        const int sod = int(s % 86400);
        const double t = double(s) / 3600.0;
        const double tide = std::sin(t / 12.42 * 2 * M_PI);
        // A spike now and then, which the drawing must never lose.
        const double spike = (i % 499979 == 12345) ? 25.0 : 0.0;
        const int n = std::snprintf(
            line, sizeof line, "%02d/%02d/%04d %02d:%02d:%02d\t%.3f\t%.1f\t%.2f\t%.3f\t%.3f\t%.3f\t%.3f\t%.2f\t\r\n",
            d.day(), d.month(), d.year(), sod / 3600, sod / 60 % 60, sod % 60, 0.4 + 0.3 * tide,
            std::fmod(180 + 170 * tide + 360, 360.0), 20.0 + tide + spike, 12.0 + 0.5 * std::sin(t / 24 * 2 * M_PI),
            42.0 + tide * 0.2, 35.0 + tide * 0.01, 26.5 + tide * 0.02, 1500.0 + tide);
        out.append(line, n);
        if (out.size() > (1 << 22)) {
            f.write(out);
            out.clear();
        }
    }
    f.write(out);
}

// The same layout, written fast enough for tens of millions of lines: the values of a tide
// cycle taken in turn, date and time counted on in the text itself.
void writeLongFile(const QString& path, qint64 lines)
{
    QFile f;
    startFile(f, path);
    std::vector<QByteArray> values;
    for (int i = 0; i < 4096; ++i) {
        const double tide = std::sin(i / 4096.0 * 2 * M_PI);
        char v[120];
        const int n =
            std::snprintf(v, sizeof v, "\t%.3f\t%.1f\t%.2f\t%.3f\t%.3f\t%.3f\t%.3f\t%.2f\t\r\n", 0.4 + 0.3 * tide,
                          std::fmod(180 + 170 * tide + 360, 360.0), 20.0 + tide, 12.0 + 0.5 * tide, 42.0 + tide * 0.2,
                          35.0 + tide * 0.01, 26.5 + tide * 0.02, 1500.0 + tide);
        values.emplace_back(v, n);
    }
    QDate day(2023, 6, 1);
    QByteArray date = day.toString(QStringLiteral("dd/MM/yyyy")).toLatin1();
    char stamp[9] = "00:00:00";
    QByteArray out;
    out.reserve(1 << 23);
    for (qint64 i = 0; i < lines; ++i) {
        out.append(date).append(' ').append(stamp, 8).append(values[size_t(i % 4096)]);
        // One second on, carried through the digits.
        static constexpr char top[] = "29:59:59";
        for (int k = 7; k >= 0; --k) {
            if (k == 2 || k == 5) continue;
            const char limit = (k == 0) ? '2' : (k == 1 && stamp[0] == '2') ? '3' : top[k];
            if (stamp[k] < limit) {
                ++stamp[k];
                break;
            }
            stamp[k] = '0';
            if (k == 0) {
                day = day.addDays(1);
                date = day.toString(QStringLiteral("dd/MM/yyyy")).toLatin1();
            }
        }
        if (out.size() > (1 << 23) - 200) {
            f.write(out);
            out.clear();
        }
    }
    f.write(out);
}

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// The file on the disk and in the page cache, as an operator's second look would find it: the
// first read from a cold disk measures the disk, one while the kernel still writes it out
// measures the writing.
void warmUp(const QString& file)
{
    QFile f(file);
    f.open(QIODevice::ReadWrite);
    ::fsync(f.handle());
    while (!f.read(1 << 22).isEmpty()) {
    }
}

double cpuNs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}
double threadCpuNs() { return cpuNs(CLOCK_THREAD_CPUTIME_ID); }
// The processor time of every thread: on a machine that others load, what the work costs is
// steadier than how long it takes.
double processCpuNs() { return cpuNs(CLOCK_PROCESS_CPUTIME_ID); }

// Nanoseconds of processor time per value text, the best of several rounds.
template <typename Read>
double nsPerText(const std::vector<QByteArrayView>& texts, Read read, double& sum)
{
    double best = 1e18;
    for (int round = 0; round < 5; ++round) {
        const double start = threadCpuNs();
        for (const QByteArrayView t : texts) sum += read(t);
        best = std::min(best, (threadCpuNs() - start) / double(texts.size()));
    }
    return best;
}

// The value texts of the data lines in bytes, as the reader cuts them.
std::vector<QByteArrayView> valueTexts(const QByteArray& bytes)
{
    std::vector<QByteArrayView> out;
    const QByteArrayView all(bytes);
    for (qsizetype start = 0, end; (end = all.indexOf('\n', start)) >= 0; start = end + 1) {
        const QByteArrayView line = all.sliced(start, end - start);
        if (line.isEmpty() || line[0] < '0' || line[0] > '3') continue;
        for (qsizetype at = line.indexOf('\t'), next; at >= 0 && (next = line.indexOf('\t', at + 1)) >= 0; at = next)
            out.push_back(line.sliced(at + 1, next - at - 1));
    }
    return out;
}

void benchNumbers(const QString& file)
{
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.read(8 << 20);
    const std::vector<QByteArrayView> texts = valueTexts(bytes);
    double sum = 0;
    const double ours = nsPerText(
        texts, [](QByteArrayView t) { return numberFromText(t).value_or(0); }, sum);
    // Each as numberFromText would take it: the whole text, a finite number.
    const auto timed = [&](auto fromChars) {
        return nsPerText(
            texts,
            [&](QByteArrayView t) {
                double v = 0;
                const auto [end, ec] = fromChars(t.begin(), t.end(), v);
                return ec == std::errc() && end == t.end() && std::isfinite(v) ? v : 0.0;
            },
            sum);
    };
    const double standard = timed([](const char* b, const char* e, double& v) { return std::from_chars(b, e, v); });
    std::printf("number reading, %zu value texts of the file: numberFromText %.1f ns, std::from_chars %.1f ns",
                texts.size(), ours, standard);
#ifdef KVR_BENCH_FAST_FLOAT
    const double ff = timed([](const char* b, const char* e, double& v) { return fast_float::from_chars(b, e, v); });
    std::printf(", fast_float %.1f ns", ff);
#endif
    std::printf(" per value%s\n", sum == 0 ? " (no number read)" : "");
}

size_t heapInUse()
{
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

struct TimedRead {
    std::shared_ptr<const DeploymentData> data;
    double ms = 0;
    double processorMs = 0;
};
TimedRead timedRead(const QString& file, DataReadReport& report)
{
    QElapsedTimer t;
    t.start();
    const double cpuBefore = processCpuNs();
    TimedRead read;
    read.data = std::make_shared<const DeploymentData>(readDeployment(file, report));
    read.ms = ms(t);
    read.processorMs = (processCpuNs() - cpuBefore) / 1e6;
    return read;
}

// Every channel shown and drawn, as the window's first drawing.
void drawEveryChannel(QCustomPlot& chart, ui::DeploymentChart& plot, int channels)
{
    QList<int> all;
    for (int c = 0; c < channels; ++c) all.append(c);
    plot.setChannels(all);
    chart.replot(QCustomPlot::rpImmediateRefresh);
}

double peakRssBytes()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) * 1024.0;
}

// Run in a fresh process, so that its peak memory is the open's own: reads file, builds the
// levels and draws it once; prints "long: READ_S DRAW_S BYTES_PER_VALUE PEAK_BYTES_PER_VALUE ROWS
// REJECTS BACKWARDS_LINE READ_PROCESSOR_S".
int openOnly(const QString& file)
{
    const size_t heapBefore = heapInUse();
    DataReadReport report;
    const TimedRead read = timedRead(file, report);
    const auto& data = read.data;
    const double readS = read.ms / 1000;
    const double readCpuS = read.processorMs / 1000;
    QCustomPlot chart;
    chart.resize(1600, 900);
    QElapsedTimer t;
    t.start();
    ui::DeploymentChart plot(&chart, data);
    drawEveryChannel(chart, plot, data->channelCount());
    const double drawS = double(t.nsecsElapsed()) / 1e9;
    const double values = double(data->rowCount()) * data->channelCount();
    const double held = double(heapInUse() - heapBefore);
    std::printf("long: %.3f %.3f %.2f %.2f %lld %lld %lld %.3f\n", readS, drawS, held / values, peakRssBytes() / values,
                static_cast<long long>(data->rowCount()), static_cast<long long>(report.rejectCount),
                static_cast<long long>(report.backwardsLine), readCpuS);
    return 0;
}

// A live capture onto a long series: a copy of all but the last 10,000 rows of data is shown
// whole, then the rest is appended 100 rows at a time, each step taken in by dataGrew() and
// drawn, as the window follows the capture.
void benchGrowth(const DeploymentData& data)
{
    const qsizetype step = 100, steps = 100;
    if (data.rowCount() < 2 * step * steps) return;
    const size_t kept = size_t(data.rowCount() - step * steps);
    auto live = std::make_shared<DeploymentData>(data.facts());
    live->times.assign(data.times.begin(), data.times.begin() + long(kept));
    for (const auto& column : data.values) live->values.emplace_back(column.begin(), column.begin() + long(kept));
    QCustomPlot chart;
    chart.resize(1600, 900);
    ui::DeploymentChart plot(&chart, live);
    drawEveryChannel(chart, plot, live->channelCount());
    double grow = 0, worstGrow = 0, drawn = 0;
    QElapsedTimer t;
    for (qsizetype k = 0; k < steps; ++k) {
        for (size_t i = kept + size_t(k * step); i < kept + size_t((k + 1) * step); ++i) {
            live->times.push_back(data.times[i]);
            for (size_t c = 0; c < data.values.size(); ++c) live->values[c].push_back(data.values[c][i]);
        }
        t.restart();
        plot.dataGrew();
        const double g = ms(t);
        chart.replot(QCustomPlot::rpImmediateRefresh);
        drawn += ms(t);
        grow += g;
        worstGrow = std::max(worstGrow, g);
    }
    std::printf(
        "live growth, %lld rows at a time onto %zu rows (%d channels, whole view, 1600 x 900): dataGrew() mean %.3f "
        "ms, worst %.3f ms; with the drawing mean %.1f ms\n",
        static_cast<long long>(step), kept, live->channelCount(), grow / steps, worstGrow, drawn / steps);
}

// A record with every key, as a data centre wants it: the export writes all it carries.
DeploymentRecord fullRecord()
{
    DeploymentRecord r;
    const std::pair<RecordKey, const char*> values[] = {
        {RecordKey::Title, "Bench mooring currents"},
        {RecordKey::Summary, "A month of currents, temperature and conductivity at one second."},
        {RecordKey::PlatformName, "Bench Mooring 1"},
        {RecordKey::Latitude, "55.5"},
        {RecordKey::Longitude, "-5.25"},
        {RecordKey::Depth, "20"},
        {RecordKey::InstrumentSerialNumber, "4321"},
        {RecordKey::Institution, "Example Institute"},
        {RecordKey::Project, "Bench"},
        {RecordKey::CreatorName, "A. Operator"},
        {RecordKey::CreatorEmail, "operator@example.org"},
        {RecordKey::CreatorUrl, "https://example.org"},
        {RecordKey::CreatorInstitution, "Example Institute"},
        {RecordKey::CreatorCountry, "United Kingdom"},
        {RecordKey::CreatorSector, "academic"},
        {RecordKey::PublisherName, "Data Centre"},
        {RecordKey::PublisherEmail, "data@example.org"},
        {RecordKey::PublisherUrl, "https://data.example.org"},
        {RecordKey::PublisherInstitution, "Example Data Centre"},
        {RecordKey::PublisherCountry, "United Kingdom"},
        {RecordKey::NamingAuthority, "org.example"},
        {RecordKey::Id, "bench-mooring-1-currents"},
        {RecordKey::License, "CC-BY-4.0"},
        {RecordKey::InfoUrl, "https://example.org/bench"},
        {RecordKey::UtcOffsetHours, "1"},
    };
    for (const auto& [key, value] : values) r.set(key, QString::fromLatin1(value));
    return r;
}

double runProcess(const QString& program, const QStringList& args)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(program, args);
    p.waitForFinished(600000);
    if (p.exitCode() != 0)
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
    return ms(t);
}
}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 2 && QByteArray(argv[1]) == "--open-only") return openOnly(QString::fromLocal8Bit(argv[2]));
    const qint64 lines = argc > 1 ? QByteArray(argv[1]).toLongLong() : 2000000;
    const QString kvrProgram = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                        : QCoreApplication::applicationDirPath() + QStringLiteral("/../apps/kvr");
    QTemporaryDir dir;
    const QString keep = qEnvironmentVariable("KVR_BENCH_DIR");
    const QString file = (keep.isEmpty() ? dir.path() : keep) + QStringLiteral("/0_KVR_0473_000000.000");
    if (keep.isEmpty() || !QFileInfo::exists(file)) writeFile(file, lines);
    std::printf("file: %lld lines, %.1f MB\n", static_cast<long long>(lines), double(QFileInfo(file).size()) / 1e6);

    warmUp(file);

    const size_t heapBefore = heapInUse();
    DataReadReport report;
    const TimedRead read = timedRead(file, report);
    const auto& data = read.data;
    const double readMs = read.ms;
    const double readCpuMs = read.processorMs;
    const size_t columnBytes = heapInUse() - heapBefore;
    QElapsedTimer t;
    t.start();
    const double values = double(data->rowCount()) * data->channelCount();
    std::printf("read into columns: %.0f ms, %.0f ms of processor time (%lld rows, %d channels, %lld rejected)\n",
                readMs, readCpuMs, static_cast<long long>(data->rowCount()), data->channelCount(),
                static_cast<long long>(report.rejectCount));

    QCustomPlot chart;
    chart.resize(1600, 900);
    t.restart();
    ui::DeploymentChart plot(&chart, data);
    drawEveryChannel(chart, plot, data->channelCount());
    const double drawMs = ms(t);
    size_t levelBytes = 0;
    for (int c = 0; c < data->channelCount(); ++c) levelBytes += plot.levels(c).bytes();
    std::printf("levels + first drawing (1600 x 900, %d channels): %.0f ms\n", data->channelCount(), drawMs);
    std::printf("open and draw: %.0f ms\n", readMs + drawMs);
    std::printf(
        "memory: columns %.1f MB = %.2f bytes per value incl. 8 per time; levels %.1f MB; together %.2f bytes "
        "per value\n",
        double(columnBytes) / 1e6, double(columnBytes) / values, double(levelBytes) / 1e6,
        double(columnBytes + levelBytes) / values);

    // Zoom and pan steps: each sets a range and draws it, as a wheel step or a drag does.
    const QCPRange full = plot.fullRange();
    double worst = 0, total = 0;
    int steps = 0;
    for (double width = full.size(); width >= 60; width /= 4) {
        for (int k = 0; k < 8; ++k) {
            const double from = full.lower + (full.size() - width) * (k / 7.0);
            t.restart();
            plot.setRange(from, from + width);
            chart.replot(QCustomPlot::rpImmediateRefresh);
            const double step = ms(t);
            worst = std::max(worst, step);
            total += step;
            ++steps;
        }
    }
    std::printf("zoom/pan step (%d steps, whole file to one minute): mean %.1f ms, worst %.1f ms\n", steps,
                total / steps, worst);
    benchGrowth(*data);

    t.restart();
    ExportOptions options;
    options.record = fullRecord();
    exportDeployment(*data, dir.path() + QStringLiteral("/x.nc"), options);
    const double exportMs = ms(t);
    std::printf("NetCDF write (full deployment record): %.0f ms; read + write %.0f ms = %.2f x the read\n", exportMs,
                readMs + exportMs, (readMs + exportMs) / readMs);
    const QString recordFile = dir.path() + QStringLiteral("/Deployment.ini");
    options.record.write(recordFile);

    double plotMs = -1;
    if (QFileInfo::exists(kvrProgram)) {
        plotMs = runProcess(
            kvrProgram, {QStringLiteral("plot"), QStringLiteral("-o"), dir.path() + QStringLiteral("/p.png"), file});
        std::printf("kvr plot, all channels, 1600 x 900 PNG: %.0f ms in all\n", plotMs);
        const double exportProcMs =
            runProcess(kvrProgram, {QStringLiteral("export"), QStringLiteral("--deployment"), recordFile,
                                    QStringLiteral("-o"), dir.path() + QStringLiteral("/y.nc"), file});
        std::printf("kvr export to NetCDF: %.0f ms in all = %.2f x the read\n", exportProcMs, exportProcMs / readMs);
    } else {
        std::printf("(kvr not found at %s: process timings skipped)\n", qPrintable(kvrProgram));
    }
    benchNumbers(file);

    const qint64 longLines = qEnvironmentVariableIsSet("KVR_BENCH_LONG_LINES")
                                 ? qEnvironmentVariable("KVR_BENCH_LONG_LINES").toLongLong()
                                 : 20000000;
    QByteArray longFigures;
    if (longLines > 0) {
        const QString longFile = QFileInfo(file).path() + QStringLiteral("/0_KVR_0473_long.000");
        t.restart();
        writeLongFile(longFile, longLines);
        std::printf("long file: %lld lines, %.1f MB written in %.1f s\n", static_cast<long long>(longLines),
                    double(QFileInfo(longFile).size()) / 1e6, ms(t) / 1000);
        warmUp(longFile);
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--open-only"), longFile});
        p.waitForFinished(600000);
        longFigures = p.readAllStandardOutput().trimmed();
        QFile::remove(longFile);
    }

    std::printf("\nThe four figures (aims in brackets):\n");
    std::printf("  open and draw, %lld lines: %.0f ms (250; the read %.0f ms of processor time)\n",
                static_cast<long long>(lines), readMs + drawMs, readCpuMs);
    const QList<QByteArray> f = longFigures.split(' ');
    if (f.size() == 9 && f[0] == "long:")
        std::printf(
            "  %lld rows opened: read %.2f s (2.5; %.2f s of processor time), first drawing %.2f s more; %.2f bytes "
            "per value held (12), %.2f at the peak of the process (%lld rejected, time back at line %lld)\n",
            f[5].toLongLong(), f[1].toDouble(), f[8].toDouble(), f[2].toDouble(), f[3].toDouble(), f[4].toDouble(),
            f[6].toLongLong(), f[7].toLongLong());
    else if (longLines > 0)
        std::printf("  the long file's open failed: %s\n", longFigures.constData());
    std::printf("  zoom/pan step, worst: %.1f ms (16)\n", worst);
    if (plotMs >= 0) std::printf("  kvr plot, all channels: %.0f ms (400)\n", plotMs);
    return 0;
}
