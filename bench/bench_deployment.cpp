// A whole deployment: writes a family 7 (code 4) translated file of 2,000,000 lines (about
// 160 MB, a month at one sample a second... and more) into a scratch folder, then prints
//   - the whole-file read into columns, and the bytes the columns take per value;
//   - building the min/max levels and the first drawing of every channel at 1600 x 900;
//   - zoom and pan steps at widths from the whole file down to a minute;
//   - the NetCDF export against the read;
//   - `kvr plot` and `kvr export` as processes, start included.
// Usage: bench_deployment [LINES] [PATH-TO-kvr]; with KVR_BENCH_DIR set the file is written
// there and kept (for screenshots and profiles).
#include <malloc.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "datafiles/DeploymentData.h"
#include "displays/plot/DeploymentChart.h"
#include "export/DeploymentExport.h"

using namespace kvr;

namespace {
void writeFile(const QString& path, qint64 lines)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) std::abort();
    f.write(
        "KVR Model 473 translated data\r\nSerial Number : 4321\r\nStart : 01/06/2023 00:00:00\r\n"
        "Interval : 1 s\r\nParameters installed : Speed, Direction, Pressure, Temperature And "
        "Conductivity\r\nCalibrated ascii data\r\nDate Time\tSpeed\tDirection\tPressure\tTemperature\t"
        "Conductivity\tSalinity\tDensity\tSOS\t\r\n");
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

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

size_t heapInUse()
{
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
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
    const qint64 lines = argc > 1 ? QByteArray(argv[1]).toLongLong() : 2000000;
    const QString kvrProgram = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                        : QCoreApplication::applicationDirPath() + QStringLiteral("/../apps/kvr");
    QTemporaryDir dir;
    const QString keep = qEnvironmentVariable("KVR_BENCH_DIR");
    const QString file = (keep.isEmpty() ? dir.path() : keep) + QStringLiteral("/0_KVR_0473_000000.000");
    if (keep.isEmpty() || !QFileInfo::exists(file)) writeFile(file, lines);
    std::printf("file: %lld lines, %.1f MB\n", static_cast<long long>(lines), double(QFileInfo(file).size()) / 1e6);

    // Warm the page cache as an operator's second look would find it; the first read from a
    // cold disk measures the disk.
    {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        while (!f.read(1 << 22).isEmpty()) {
        }
    }

    const size_t heapBefore = heapInUse();
    QElapsedTimer t;
    t.start();
    DataReadReport report;
    auto data = std::make_shared<const DeploymentData>(readDeployment(file, report));
    const double readMs = ms(t);
    const size_t columnBytes = heapInUse() - heapBefore;
    const double values = double(data->rowCount()) * data->channelCount();
    std::printf("read into columns: %.0f ms (%lld rows, %d channels, %lld rejected)\n", readMs,
                static_cast<long long>(data->rowCount()), data->channelCount(),
                static_cast<long long>(report.rejectCount));

    QCustomPlot chart;
    chart.resize(1600, 900);
    t.restart();
    ui::DeploymentChart plot(&chart, data);
    QList<int> all;
    for (int c = 0; c < data->channelCount(); ++c) all.append(c);
    plot.setChannels(all);
    chart.replot(QCustomPlot::rpImmediateRefresh);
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

    t.restart();
    ExportOptions options;
    exportDeployment(*data, dir.path() + QStringLiteral("/x.nc"), options);
    const double exportMs = ms(t);
    std::printf("NetCDF write: %.0f ms; read + write %.0f ms = %.2f x the read\n", exportMs, readMs + exportMs,
                (readMs + exportMs) / readMs);

    if (QFileInfo::exists(kvrProgram)) {
        const double plotMs = runProcess(
            kvrProgram, {QStringLiteral("plot"), QStringLiteral("-o"), dir.path() + QStringLiteral("/p.png"), file});
        std::printf("kvr plot, all channels, 1600 x 900 PNG: %.0f ms in all\n", plotMs);
        const double exportProcMs = runProcess(
            kvrProgram, {QStringLiteral("export"), QStringLiteral("-o"), dir.path() + QStringLiteral("/y.nc"), file});
        std::printf("kvr export to NetCDF: %.0f ms in all = %.2f x the read\n", exportProcMs, exportProcMs / readMs);
    } else {
        std::printf("(kvr not found at %s: process timings skipped)\n", qPrintable(kvrProgram));
    }
    return 0;
}
