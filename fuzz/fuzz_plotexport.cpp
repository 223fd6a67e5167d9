// What `kvr plot` and `kvr export` do with a data file: the first byte picks the name's family
// tag, the rest is the file. It is read whole, drawn offscreen as the deployment graph with
// every channel, and written as NetCDF and as CSV, whole and in blocks. Whatever the bytes: a
// failure is a kvr::Error with a text; the columns have the rows' length; what is drawn lies
// within each column's extremes; the NetCDF file holds every row; the two CSV paths give the
// same bytes; and no file is left behind but the outputs.
#include <netcdf.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <cmath>

#include "FuzzSupport.h"
#include "core/Error.h"
#include "datafiles/DeploymentData.h"
#include "displays/plot/DeploymentChart.h"
#include "export/DeploymentExport.h"

namespace {
const char* const names[] = {
    "KVR_0347K_120000.TXT", "0_KVR_0471_120000.000",  "0_KVR_0473_120000.000",
    "KVR_0529_120000.TXT",  "KVR_0915_120000.TXT",    "KVR_0936_120000.TXT",
    "KVR_0938_120000.TXT",  "0_KVR_PLXII_120000.TXT", "plain.TXT",
};

void check(bool ok)
{
    if (!ok) __builtin_trap();
}

void checkError(const kvr::Error& e) { check(!e.text().isEmpty()); }

struct Extremes {
    double min = INFINITY, max = -INFINITY;
};
Extremes columnExtremes(const std::vector<double>& column)
{
    Extremes e;
    for (double v : column) {
        if (std::isnan(v)) continue;
        e.min = std::min(e.min, v);
        e.max = std::max(e.max, v);
    }
    return e;
}

// Small: the painting is what is checked, and its cost grows with the pixels.
constexpr int ChartWidth = 240, ChartHeight = 160;

void checkChart(const std::shared_ptr<const kvr::DeploymentData>& data)
{
    QCustomPlot chart;
    chart.resize(ChartWidth, ChartHeight);
    kvr::ui::DeploymentChart plot(&chart, data);
    QList<int> all;
    for (int c = 0; c < data->channelCount(); ++c) all.append(c);
    const QCPRange range = plot.fullRange();
    check(range.upper > range.lower);
    plot.setRange(range.lower, range.upper);
    plot.setChannels(all);
    (void)chart.toPixmap(ChartWidth, ChartHeight);
    check(chart.graphCount() == plot.channels().size());
    const bool inOrder = std::is_sorted(data->times.begin(), data->times.end());
    for (int j = 0; j < chart.graphCount(); ++j) {
        const int c = plot.channels()[j];
        const Extremes e = columnExtremes(data->values[size_t(c)]);
        for (const QCPGraphData& p : *chart.graph(j)->data())
            if (!std::isnan(p.value)) check(p.value >= e.min && p.value <= e.max && std::isfinite(p.key));
        // The levels answer for the whole file as the column does (they look times up by
        // bisection, which needs them in order).
        if (inOrder) {
            const kvr::MinMax m = plot.extremes(c, range.lower, range.upper);
            check(m.empty() ? e.min > e.max : m.min == e.min && m.max == e.max);
        }
    }
}

qsizetype netCdfRows(const QString& path)
{
    int id = 0, dim = 0;
    size_t length = 0;
    check(nc_open(QFile::encodeName(path).constData(), NC_NOWRITE, &id) == NC_NOERR);
    // Rows whose times do not strictly increase lie along a sample dimension, not along time.
    check(nc_inq_dimid(id, "time", &dim) == NC_NOERR || nc_inq_dimid(id, "obs", &dim) == NC_NOERR);
    check(nc_inq_dimlen(id, dim, &length) == NC_NOERR);
    check(nc_close(id) == NC_NOERR);
    return qsizetype(length);
}

// Runs an export; false when it was refused with a reason.
template <typename Export>
bool exported(Export run)
{
    try {
        run();
        return true;
    } catch (const kvr::Error& e) {
        checkError(e);
        return false;
    }
}

void checkExports(const kvr::DeploymentData& data, const QString& input, const QDir& out)
{
    kvr::ExportOptions options;
    options.overwrite = true;
    const QString nc = out.filePath(QStringLiteral("out.nc"));
    const QString csv = out.filePath(QStringLiteral("out.csv"));
    const QString blocks = out.filePath(QStringLiteral("blocks.csv"));
    const bool ncDone = exported([&] { kvr::exportDeployment(data, nc, options); });
    if (ncDone) check(netCdfRows(nc) == data.rowCount());
    options.format = kvr::ExportFormat::Csv;
    const bool csvDone = exported([&] { kvr::exportDeployment(data, csv, options); });
    check(csvDone == ncDone);  // the reasons to refuse lie in the data, not the format
    if (csvDone) check(QFile(csv).size() > 0);
    kvr::DataReadReport report;
    const bool blocksDone = exported([&] { kvr::exportFile(input, blocks, options, report); });
    check(blocksDone == csvDone);
    if (blocksDone) {
        QFile a(csv), b(blocks);
        check(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        check(a.readAll() == b.readAll());
    }
    QStringList expected;
    if (blocksDone) expected << QStringLiteral("blocks.csv");
    if (csvDone) expected << QStringLiteral("out.csv");
    if (ncDone) expected << QStringLiteral("out.nc");
    check(out.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name) == expected);
    for (const QString& f : expected) QFile::remove(out.filePath(f));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    static const bool once = [] {
        static int argc = 1;
        static char name[] = "fuzz_plotexport";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
        return true;
    }();
    (void)once;
    const QDir out(kvr::fuzz::home() + QStringLiteral("/out"));
    if (!out.exists()) QDir().mkpath(out.path());
    const QString input = kvr::fuzz::writeInput(QLatin1String(names[data[0] % std::size(names)]), data + 1, size - 1);

    kvr::DataReadReport report;
    std::shared_ptr<const kvr::DeploymentData> read;
    try {
        read = std::make_shared<const kvr::DeploymentData>(kvr::readDeployment(input, report));
    } catch (const kvr::Error& e) {
        checkError(e);
        return 0;
    }
    check(read->units.size() == read->captions.size() && read->values.size() == size_t(read->channelCount()));
    for (const auto& column : read->values) check(column.size() == read->times.size());
    for (double t : read->times) check(std::isfinite(t));

    checkChart(read);
    checkExports(*read, input, out);
    return 0;
}
