// The export with quality flags against the export without them, on a translated file of
// ROWS rows (default 2,000,000) a second apart, four channels, every test on for two of them
// and the gross range for the other two (flat-line windows of 10 and 30 minutes):
//   - wall time of the block read alone and with the flags computed (nothing written), of the
//     NetCDF export without and with --qc, and of the CSV export without and with --qc;
//   - the peak memory of each (each in a process of its own, so that the peak is its own),
//     and, for comparison, of reading the whole file and flagging it whole, as a pass over
//     whole columns would.
// Usage: bench_qc_export [ROWS]
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/Paths.h"
#include "datafiles/DeploymentData.h"
#include "export/DeploymentExport.h"
#include "export/ExportQc.h"
#include "export/FlagStream.h"
#include "qc/QcColumns.h"
#include "qc/QcOverrides.h"
#include "qc/QcThresholds.h"

using namespace kvr;

namespace {
const char qcIni[] =
    "[PRESSURE]\r\ngross_range_fail_min=0\r\ngross_range_fail_max=100\r\ngross_range_suspect_min=5\r\n"
    "gross_range_suspect_max=50\r\nspike_suspect=5\r\nspike_fail=20\r\nrate_of_change_threshold=3\r\n"
    "flat_line_suspect_seconds=600\r\nflat_line_fail_seconds=1800\r\nflat_line_tolerance=0.001\r\n"
    "[TEMPERATURE]\r\ngross_range_fail_min=-2\r\ngross_range_fail_max=35\r\ngross_range_suspect_min=0\r\n"
    "gross_range_suspect_max=30\r\nspike_suspect=1\r\nspike_fail=3\r\nrate_of_change_threshold=0.1\r\n"
    "flat_line_suspect_seconds=600\r\nflat_line_fail_seconds=1800\r\nflat_line_tolerance=0.0001\r\n"
    "[SPEED]\r\ngross_range_fail_min=0\r\ngross_range_fail_max=5\r\n"
    "[DIRECTION]\r\ngross_range_fail_min=0\r\ngross_range_fail_max=360\r\n";

double peakRssBytes()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) * 1024.0;
}

// Pressure with tides, a spike now and then, flat stretches; temperature slowly wandering.
void writeFile(const QString& path, qint64 rows)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) std::exit(2);
    QByteArray out =
        "KVR Model 473 translated data\r\nSerial Number : 77\r\nStart\r\nInterval\r\n"
        "Parameters installed : Speed, Direction, Pressure And Temperature\r\nCalibrated ascii data\r\n"
        "Date Time\tSpeed\tDirection\tPressure\tTemperature\t\r\n";
    QByteArray day;
    for (qint64 i = 0; i < rows; ++i) {
        if (i % 86400 == 0)
            day = QDate(2023, 2, 1).addDays(i / 86400).toString(QStringLiteral("dd/MM/yyyy ")).toLatin1();
        const int s = int(i % 86400);
        char line[128];
        const double pressure =
            (i / 3600) % 7 == 3 ? 20.0 : 20.0 + 2.0 * std::sin(double(i) / 7000.0) + (i % 9973 == 0 ? 30.0 : 0.0);
        const double temperature = 12.0 + 0.5 * std::sin(double(i) / 50000.0);
        const int n = std::snprintf(line, sizeof line, "%02d:%02d:%02d\t0.%d\t%d.0\t%.2f\t%.3f\t\r\n", s / 3600,
                                    s / 60 % 60, s % 60, int(i % 10), int(i % 360), pressure, temperature);
        out += day;
        out.append(line, n);
        if (out.size() > (1 << 20)) {
            f.write(out);
            out.clear();
        }
    }
    f.write(out);
}

// One measurement in this process: prints "ms peak-bytes".
int runOne(const QString& mode, const QString& file, const QString& out)
{
    QElapsedTimer t;
    t.start();
    qsizetype most = 0;  // rows the flags' stream held at most
    if (mode.startsWith(QLatin1String("read"))) {
        // The read alone, and with the flags computed as the export computes them.
        ExportQc qc(file);
        FlagStream stream(qc, [](DeploymentData&, const BlockFlags&) {});
        const bool flags = mode == QLatin1String("read-flags");
        DataReadReport report;
        const DeploymentData facts = readDeploymentBlocks(file, report, ExportBlockRows, [&](DeploymentData& block) {
            if (!flags) return;
            stream.add(block);
            most = std::max(most, stream.rowsInMemory());
        });
        if (flags) stream.finish(facts);
    } else if (mode == QLatin1String("whole")) {
        DataReadReport report;
        const DeploymentData data = readDeployment(file, report);
        const auto flags = qc::flagDeployment(data, qc::loadThresholds(data.captions), {});
        if (flags.empty()) return 3;
    } else {
        ExportOptions options;
        options.format = mode.startsWith(QLatin1String("csv")) ? ExportFormat::Csv : ExportFormat::NetCdf;
        options.qualityFlags = mode.endsWith(QLatin1String("qc"));
        options.overwrite = true;
        DataReadReport report;
        exportFile(file, out, options, report);
    }
    std::printf("%lld %.0f %lld\n", qint64(t.elapsed()), peakRssBytes(), qint64(most));
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == QLatin1String("--one")) return runOne(args[2], args[3], args[4]);

    const qint64 rows = args.size() > 1 ? args[1].toLongLong() : 2000000;
    QTemporaryDir dir;
    qputenv("KVR_STUDIO_HOME", dir.path().toLocal8Bit());
    paths::ensureFolders();
    {
        QFile ini(qc::thresholdsFile());
        if (!ini.open(QIODevice::WriteOnly)) return 2;
        ini.write(qcIni);
    }
    const QString file = dir.path() + QStringLiteral("/0_KVR_0473_000000.000");
    writeFile(file, rows);
    std::printf("%lld rows x 4 channels (%.0f MB of text); flags on all 4 (all tests on 2)\n", rows,
                double(QFileInfo(file).size()) / 1e6);
    for (const char* mode : {"read", "read-flags", "netcdf", "netcdf-qc", "csv", "csv-qc", "whole"}) {
        QProcess p;
        p.start(app.applicationFilePath(),
                {QStringLiteral("--one"), QLatin1String(mode), file, dir.path() + QStringLiteral("/out")});
        p.waitForFinished(-1);
        const QList<QByteArray> f = p.readAllStandardOutput().trimmed().split(' ');
        if (p.exitCode() != 0 || f.size() != 3) {
            std::printf("%s: failed %s\n", mode, p.readAllStandardError().constData());
            continue;
        }
        const double peak = f[1].toDouble();
        const QByteArray m(mode);
        std::printf("%-10s %7lld ms  peak %7.1f MB = %6.1f bytes per row%s\n", mode, f[0].toLongLong(), peak / 1e6,
                    peak / double(rows),
                    m == "whole"        ? "  (read whole + flagDeployment, for comparison)"
                    : m == "read-flags" ? qPrintable(QStringLiteral("  (at most %1 rows held and kept)").arg(f[2]))
                                        : "");
    }
    return 0;
}
