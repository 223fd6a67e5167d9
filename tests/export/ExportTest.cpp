#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <cmath>

#include "core/AppState.h"
#include "core/NumberText.h"
#include "datafiles/DataReader.h"
#include "datafiles/DeploymentData.h"
#include "export/DeploymentExport.h"
#include "support/TestSupport.h"

using namespace kvr;
using namespace kvr::test;

namespace {
// The rows the reader gives for a file, as the buffer holds them: times and value texts.
struct ReaderRows {
    QStringList captions;
    std::vector<double> times;
    std::vector<std::vector<double>> values;  // per channel; NaN where the text is no number
};

ReaderRows readerRows(const QString& path)
{
    resetState();
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    ReadDataFile(file, path);
    const auto& s = state();
    ReaderRows rows;
    rows.captions = s.ChannelNames;
    rows.values.resize(size_t(rows.captions.size()));
    for (int r = 0; r < s.Samples.SampleCount; ++r) {
        rows.times.push_back(deploymentTime(s.Samples.date(r), s.Samples.time(r)));
        for (int c = 0; c < rows.captions.size(); ++c)
            rows.values[size_t(c)].push_back(numberFromText(s.Samples.value(c, r).toLatin1()).value_or(std::nan("")));
    }
    return rows;
}

double jsonNumber(const QJsonValue& v) { return v.isNull() ? std::nan("") : v.toDouble(); }

// Equal, or both gaps.
bool same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

class Export : public HomeTest {
protected:
    void SetUp() override
    {
        HomeTest::SetUp();
        ASSERT_TRUE(QFileInfo::exists(kvr_)) << "kvr is not built: " << kvr_.toStdString();
        out_ = home() + QStringLiteral("/out");
        QDir().mkpath(out_);
    }
    ProcessRun kvr(const QStringList& args) { return runProgram(kvr_, args); }
    QJsonObject readNetCdf(const QString& path)
    {
        const ProcessRun r = runProgram(QStringLiteral("/usr/bin/python3"),
                                        {QStringLiteral(KVR_TEST_DATA "/export/read_export.py"), path});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return QJsonDocument::fromJson(r.out).object();
    }
    const QString kvr_ = QStringLiteral(KVR_BINARY_DIR "/apps/kvr");
    QString out_;
};

// Every time and value of got is expected's, gaps included.
void expectSameRows(const DeploymentData& got, const DeploymentData& expected)
{
    ASSERT_EQ(got.times, expected.times);
    ASSERT_EQ(got.values.size(), expected.values.size());
    for (size_t c = 0; c < got.values.size(); ++c) {
        ASSERT_EQ(got.values[c].size(), expected.values[c].size()) << "channel " << c;
        for (size_t r = 0; r < got.values[c].size(); ++r)
            if (!same(got.values[c][r], expected.values[c][r])) FAIL() << "channel " << c << " row " << r;
    }
}

const char* const familyFiles[] = {
    "0_KVR_0471_120000.000", "0_KVR_0473_120000.000", "KVR_0347K_120000.TXT",
    "KVR_0529_120000.TXT",   "KVR_0915_120000.TXT",   "KVR_0936_120000.TXT",
    "KVR_0938_120000.TXT",   "0_KVR_PLXII_TRIP.TXT",  "0_KVR_PLXII_FREE8.TXT",
};
}  // namespace

TEST_F(Export, NetCdfHoldsEveryTimeAndValueTheReaderParses)
{
    for (const char* name : familyFiles) {
        SCOPED_TRACE(name);
        const QString source = fixture(QStringLiteral("datafiles/data/") + QLatin1String(name));
        const QString nc = out_ + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".nc");
        const ProcessRun r = kvr({QStringLiteral("export"), QStringLiteral("-o"), nc, source});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

        const ReaderRows expected = readerRows(source);
        const QJsonObject d = readNetCdf(nc);
        EXPECT_EQ(d[QLatin1String("data_model")].toString(), QStringLiteral("NETCDF4_CLASSIC"));
        const QJsonObject vars = d[QLatin1String("variables")].toObject();
        const QJsonArray times = vars[QLatin1String("time")][QLatin1String("values")].toArray();
        ASSERT_EQ(size_t(times.size()), expected.times.size());
        ASSERT_GT(times.size(), 0);
        for (qsizetype i = 0; i < times.size(); ++i) EXPECT_EQ(times[i].toDouble(), expected.times[size_t(i)]);

        // The channel variables follow the time, lat/lon/depth and instrument variables, in
        // channel order; each names its caption.
        int c = 0;
        for (const QString& key : vars.keys()) {
            const QJsonObject v = vars[key].toObject();
            const QString caption = v[QLatin1String("attributes")][QLatin1String("instrument_caption")].toString();
            if (caption.isEmpty()) continue;
            const int channel = int(expected.captions.indexOf(caption));
            ASSERT_GE(channel, 0) << caption.toStdString();
            const QJsonArray values = v[QLatin1String("values")].toArray();
            ASSERT_EQ(size_t(values.size()), expected.times.size());
            for (qsizetype i = 0; i < values.size(); ++i)
                EXPECT_TRUE(same(jsonNumber(values[i]), expected.values[size_t(channel)][size_t(i)]))
                    << caption.toStdString() << " row " << i;
            ++c;
        }
        EXPECT_EQ(c, expected.captions.size());
    }
}

TEST_F(Export, NetCdfCarriesTheCfAndAcddAttributes)
{
    const QString source = fixture(QStringLiteral("datafiles/data/0_KVR_0473_120000.000"));
    const QString nc = out_ + QStringLiteral("/m.nc");
    const ProcessRun r =
        kvr({QStringLiteral("export"), QStringLiteral("--lat"), QStringLiteral("55.5"), QStringLiteral("--lon"),
             QStringLiteral("-5.25"), QStringLiteral("--depth"), QStringLiteral("20"), QStringLiteral("--utc-offset"),
             QStringLiteral("2"), QStringLiteral("-o"), nc, source});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject d = readNetCdf(nc);
    const QJsonObject g = d[QLatin1String("globals")].toObject();
    EXPECT_EQ(g[QLatin1String("Conventions")].toString(), QStringLiteral("CF-1.8, ACDD-1.3"));
    EXPECT_EQ(g[QLatin1String("featureType")].toString(), QStringLiteral("timeSeries"));
    EXPECT_EQ(g[QLatin1String("instrument_family")].toString(), QStringLiteral("Model 473 / 673 / 352T / 354 KVR"));
    EXPECT_EQ(g[QLatin1String("instrument_serial_number")].toString(), QStringLiteral("4321"));
    EXPECT_EQ(g[QLatin1String("source_file")].toString(), QStringLiteral("0_KVR_0473_120000.000"));
    EXPECT_EQ(g[QLatin1String("instrument_clock_utc_offset_hours")].toDouble(), 2.0);
    // 12:00 on the instrument's clock, two hours ahead of UTC.
    EXPECT_EQ(g[QLatin1String("time_coverage_start")].toString(), QStringLiteral("2023-02-01T10:00:00Z"));
    EXPECT_EQ(g[QLatin1String("time_coverage_end")].toString(), QStringLiteral("2023-02-01T10:00:01Z"));
    for (const char* key : {"date_created", "history", "title", "summary"})
        EXPECT_FALSE(g[QLatin1String(key)].toString().isEmpty()) << key;

    const QJsonObject vars = d[QLatin1String("variables")].toObject();
    auto attr = [&](const char* var, const char* name) {
        return vars[QLatin1String(var)][QLatin1String("attributes")][QLatin1String(name)];
    };
    EXPECT_EQ(attr("time", "units").toString(), QStringLiteral("seconds since 1970-01-01 00:00:00 UTC"));
    EXPECT_EQ(vars[QLatin1String("time")][QLatin1String("values")][0].toDouble(), 1675245600.0);
    EXPECT_EQ(attr("instrument", "cf_role").toString(), QStringLiteral("timeseries_id"));
    EXPECT_EQ(vars[QLatin1String("lat")][QLatin1String("values")].toDouble(), 55.5);
    EXPECT_EQ(vars[QLatin1String("lon")][QLatin1String("values")].toDouble(), -5.25);
    EXPECT_EQ(vars[QLatin1String("depth")][QLatin1String("values")].toDouble(), 20.0);
    EXPECT_EQ(attr("depth", "positive").toString(), QStringLiteral("down"));

    struct Expected {
        const char* var;
        const char* units;
        const char* standardName;  // "" for none
    };
    const Expected channels[] = {
        {"speed", "m s-1", "sea_water_speed"},
        {"direction", "degree", "direction_of_sea_water_velocity"},
        {"pressure", "dbar", "sea_water_pressure"},
        {"temperature", "degree_Celsius", "sea_water_temperature"},
        {"conductivity", "mS cm-1", "sea_water_electrical_conductivity"},
        {"salinity", "1", "sea_water_practical_salinity"},
        {"density", "kg m-3", ""},
        {"sos", "m s-1", "speed_of_sound_in_sea_water"},
    };
    for (const Expected& e : channels) {
        SCOPED_TRACE(e.var);
        EXPECT_EQ(attr(e.var, "units").toString(), QLatin1String(e.units));
        EXPECT_EQ(attr(e.var, "standard_name").toString(), QLatin1String(e.standardName));
        EXPECT_TRUE(attr(e.var, "_FillValue").isNull());  // NaN
        EXPECT_FALSE(attr(e.var, "long_name").toString().isEmpty());
    }
}

TEST_F(Export, ValuesAreWrittenAsTheFileHoldsThemAndTextsAreGaps)
{
    const QString source = fixture(QStringLiteral("export/data/KVR_0936_values.TXT"));
    const QString nc = out_ + QStringLiteral("/v.nc");
    const QString csv = out_ + QStringLiteral("/v.csv");
    ProcessRun r = kvr({QStringLiteral("export"), QStringLiteral("-o"), nc, source});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The rejected line is reported with its number and the export goes on.
    EXPECT_TRUE(r.err.contains(source.toLocal8Bit() + ":4: Invalid Data Format\n")) << r.err.toStdString();

    const QJsonArray speed =
        readNetCdf(nc)[QLatin1String("variables")][QLatin1String("speed")][QLatin1String("values")].toArray();
    ASSERT_EQ(speed.size(), 5);
    EXPECT_EQ(speed[0].toDouble(), 12.47);
    EXPECT_TRUE(speed[1].isNull());
    EXPECT_TRUE(speed[2].isNull());
    EXPECT_EQ(speed[3].toDouble(), 0.1);
    EXPECT_EQ(speed[4].toDouble(), -1000.0);

    r = kvr({QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("csv"), QStringLiteral("-o"), csv,
             source});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(readFile(csv),
              "time (UTC),SPEED (M/SEC)\n"
              "2023-02-01T12:00:00Z,12.47\n"
              "2023-02-01T12:00:01Z,\n"
              "2023-02-01T12:00:02Z,\n"
              "2023-02-01T12:00:04Z,0.1\n"
              "2023-02-01T12:00:05Z,-1000\n");
}

TEST_F(Export, CsvHoldsEveryRowTheReaderParses)
{
    const QString source = fixture(QStringLiteral("datafiles/data/0_KVR_PLXII_FREE8.TXT"));
    const QString csv = out_ + QStringLiteral("/f.csv");
    const ProcessRun r = kvr({QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("csv"),
                              QStringLiteral("--utc-offset"), QStringLiteral("-1"), QStringLiteral("-o"), csv, source});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const ReaderRows expected = readerRows(source);
    const QList<QByteArray> lines = readFile(csv).split('\n');
    EXPECT_EQ(lines.first(), "time (UTC),SPEED OF SOUND (M/SEC),AVERAGE SOS (M/SEC),PRESSURE (DBAR)");
    ASSERT_EQ(size_t(lines.size()), expected.times.size() + 2);  // heading, rows, empty after the last LF
    for (size_t i = 0; i < expected.times.size(); ++i) {
        const QList<QByteArray> fields = lines[qsizetype(i) + 1].split(',');
        ASSERT_EQ(fields.size(), 4);
        const QDateTime t = QDateTime::fromString(QString::fromLatin1(fields[0]), Qt::ISODateWithMs);
        EXPECT_EQ(double(t.toMSecsSinceEpoch()) / 1000.0, expected.times[i] + 3600.0) << fields[0].constData();
        for (int c = 0; c < 3; ++c)
            EXPECT_TRUE(same(numberFromText(fields[c + 1]).value_or(std::nan("")), expected.values[size_t(c)][i]));
    }
    // Rows of a free-running file are 125 ms apart: the milliseconds are written.
    EXPECT_TRUE(lines[2].startsWith("2023-02-01T13:00:00.125Z,")) << lines[2].constData();
}

TEST_F(Export, BlocksOfAnyLengthAddUpToTheWholeRead)
{
    // 200 rows, with a line whose date does not convert in the middle.
    const QString file = writeDeployment(home(), 200, 50);
    QByteArray bytes = readFile(file);
    bytes.replace("01/02/2023 00:01:40", "31/02/2023 00:01:40");
    writeFile(file, bytes);
    DataReadReport whole;
    const DeploymentData all = readDeployment(file, whole);
    ASSERT_EQ(all.rowCount(), 199);
    ASSERT_EQ(whole.rejectCount, 1);

    for (const qsizetype blockRows : {1, 7, 198, 199, 200, 1000}) {
        SCOPED_TRACE(blockRows);
        DataReadReport report;
        DeploymentData joined;
        joined.values.resize(all.values.size());
        const DeploymentData facts = readDeploymentBlocks(file, report, blockRows, [&](DeploymentData& block) {
            EXPECT_GT(block.rowCount(), 0);
            EXPECT_LE(block.rowCount(), blockRows);
            EXPECT_EQ(block.captions, all.captions);
            EXPECT_EQ(block.serialNumber, QStringLiteral("77"));
            // Taken as the export takes them: the reader goes on with the facts.
            const DeploymentData rows = block.takeRows();
            joined.times.insert(joined.times.end(), rows.times.begin(), rows.times.end());
            for (size_t c = 0; c < rows.values.size() && c < joined.values.size(); ++c)
                joined.values[c].insert(joined.values[c].end(), rows.values[c].begin(), rows.values[c].end());
        });
        expectSameRows(joined, all);
        EXPECT_EQ(facts.rowCount(), 0);
        EXPECT_EQ(facts.fileName, all.fileName);
        EXPECT_EQ(facts.captions, all.captions);
        EXPECT_EQ(report.rejectCount, 1);
        ASSERT_EQ(report.rejects.size(), 1);
        EXPECT_EQ(report.rejects[0].line, whole.rejects[0].line);
    }
}

TEST_F(Export, AFileOfManyBlocksIsWrittenWhole)
{
    // Rows across three blocks, the spike on the first row of the second.
    const int rows = int(2 * ExportBlockRows + 1234);
    const QString file = writeDeployment(home(), rows, int(ExportBlockRows));
    DataReadReport report;
    const DeploymentData expected = readDeployment(file, report);

    const QString nc = out_ + QStringLiteral("/long.nc");
    ProcessRun r = kvr({QStringLiteral("export"), QStringLiteral("-o"), nc, file});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject d = readNetCdf(nc);
    const QJsonObject vars = d[QLatin1String("variables")].toObject();
    DeploymentData got;
    for (const QJsonValue t : vars[QLatin1String("time")][QLatin1String("values")].toArray())
        got.times.push_back(t.toDouble());
    for (const QString& caption : expected.captions) {
        std::vector<double>& column = got.values.emplace_back();
        for (const QString& key : vars.keys()) {
            const QJsonObject v = vars[key].toObject();
            if (v[QLatin1String("attributes")][QLatin1String("instrument_caption")].toString() != caption) continue;
            for (const QJsonValue x : v[QLatin1String("values")].toArray()) column.push_back(jsonNumber(x));
        }
    }
    expectSameRows(got, expected);
    EXPECT_EQ(vars[QLatin1String("time")][QLatin1String("chunking")].toArray(), QJsonArray({double(ExportBlockRows)}));
    const QJsonObject globals = d[QLatin1String("globals")].toObject();
    EXPECT_EQ(globals[QLatin1String("time_coverage_start")].toString(), QStringLiteral("2023-02-01T00:00:00Z"));
    EXPECT_EQ(globals[QLatin1String("time_coverage_end")].toString(), isoUtcText(expected.times.back()));
    EXPECT_EQ(globals[QLatin1String("instrument_serial_number")].toString(), QStringLiteral("77"));

    const QString csv = out_ + QStringLiteral("/long.csv");
    r = kvr(
        {QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("csv"), QStringLiteral("-o"), csv, file});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QList<QByteArray> lines = readFile(csv).split('\n');
    ASSERT_EQ(lines.size(), rows + 2);  // heading, rows, empty after the last LF
    EXPECT_EQ(lines[int(ExportBlockRows)], "2023-02-01T18:12:15Z,0.5,90,10,12.5");
    EXPECT_EQ(lines[int(ExportBlockRows) + 1], "2023-02-01T18:12:16Z,0.5,90,99,12.5");
    EXPECT_EQ(lines[rows], "2023-02-02T12:45:05Z,0.5,90,10,12.5");
}

namespace {
// A captured family 5 file with one row per time of day on 01/02/2023; speed 1, 2, 3, ... in
// file order.
QString writeTimes(const QString& path, const QStringList& times)
{
    QByteArray text;
    int speed = 0;
    for (const QString& t : times)
        text += "#\ta\tb\tc\td\t01/02/2023\t" + t.toLatin1() + "\te\t" + QByteArray::number(++speed) + "\t\r\n";
    writeFile(path, text);
    return path;
}

QJsonArray numbers(std::initializer_list<double> list)
{
    QJsonArray out;
    for (double v : list) out.append(v);
    return out;
}
}  // namespace

// CF wants a coordinate variable strictly increasing. An instrument's clock set back, or two
// rows of one second, keep the file's order: time is then a variable along a sample dimension,
// the time series' auxiliary coordinate, and the coverage runs from the earliest to the latest.
TEST_F(Export, TimesThatRepeatOrStepBackAreWrittenValidlyInTheRecordedOrder)
{
    const double t0 = 1675252800;  // 01/02/2023 12:00:00
    const struct {
        const char* name;
        QStringList times;
        QJsonArray seconds;
        bool coordinate;
        const char *start, *end;
    } cases[] = {
        {"increasing",
         {"12:00:00", "12:00:01", "12:00:02"},
         numbers({t0, t0 + 1, t0 + 2}),
         true,
         "2023-02-01T12:00:00Z",
         "2023-02-01T12:00:02Z"},
        {"repeated",
         {"12:00:00", "12:00:01", "12:00:01", "12:00:02"},
         numbers({t0, t0 + 1, t0 + 1, t0 + 2}),
         false,
         "2023-02-01T12:00:00Z",
         "2023-02-01T12:00:02Z"},
        {"set back",
         {"12:00:00", "12:00:01", "11:59:00", "11:59:01"},
         numbers({t0, t0 + 1, t0 - 60, t0 - 59}),
         false,
         "2023-02-01T11:59:00Z",
         "2023-02-01T12:00:01Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = writeTimes(home() + "/KVR_0936_" + c.name + ".TXT", c.times);
        const QString nc = out_ + "/" + c.name + ".nc";
        const ProcessRun r = kvr({"export", "-o", nc, source});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QJsonObject d = readNetCdf(nc);
        const QJsonObject vars = d["variables"].toObject();
        const QJsonObject time = vars["time"].toObject();
        EXPECT_EQ(time["values"].toArray(), c.seconds);
        EXPECT_EQ(time["attributes"]["calendar"].toString(), "proleptic_gregorian");
        QJsonArray speeds;
        for (qsizetype i = 0; i < c.seconds.size(); ++i) speeds.append(double(i + 1));
        EXPECT_EQ(vars["speed"]["values"].toArray(), speeds);
        EXPECT_EQ(vars["speed"]["dimensions"].toArray(), time["dimensions"].toArray());
        ASSERT_EQ(time["dimensions"].toArray().size(), 1);
        EXPECT_EQ(time["dimensions"][0].toString() == "time", c.coordinate);
        // Whatever the layout: every coordinate variable strictly increases.
        for (const QString& name : vars.keys()) {
            if (vars[name]["dimensions"].toArray() != QJsonArray({name})) continue;
            const QJsonArray v = vars[name]["values"].toArray();
            for (qsizetype i = 1; i < v.size(); ++i)
                EXPECT_LT(v[i - 1].toDouble(), v[i].toDouble()) << name.toStdString() << " at " << i;
        }
        const QJsonObject g = d["globals"].toObject();
        EXPECT_EQ(g["time_coverage_start"].toString(), QLatin1String(c.start));
        EXPECT_EQ(g["time_coverage_end"].toString(), QLatin1String(c.end));
    }
}

// Chunks of a block's length would make a file of a few rows megabytes long.
TEST_F(Export, AShortFileIsChunkedToItsRows)
{
    const QString source = writeDeployment(home(), 35, 3);
    const QString nc = out_ + "/short.nc";
    const ProcessRun r = kvr({"export", "-o", nc, source});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject vars = readNetCdf(nc)["variables"].toObject();
    EXPECT_EQ(vars["time"]["chunking"].toArray(), QJsonArray({35}));
    EXPECT_EQ(vars["pressure"]["chunking"].toArray(), QJsonArray({35}));
    EXPECT_EQ(vars["pressure"]["values"][3].toDouble(), 99.0);
    EXPECT_LT(QFileInfo(nc).size(), 64 * 1024);
}

// Without a set of sensors the program knows, a translated file's columns have no names: the
// export says so and writes nothing, rather than the times alone.
TEST_F(Export, ATranslatedFileOfAnUnknownSetIsRefusedWithTheReason)
{
    QByteArray text = readFile(fixture(QStringLiteral("datafiles/data/0_KVR_0473_120000.000")));
    text.replace("Parameters installed : Speed, Direction, Pressure, Temperature And Conductivity",
                 "Parameters installed : Pressure, Temperature And Conductivity");
    const QString source = home() + QStringLiteral("/0_KVR_0473_unknown.000");
    writeFile(source, text);
    for (const char* format : {"netcdf", "csv"}) {
        SCOPED_TRACE(format);
        const QString out = out_ + QStringLiteral("/unknown.") + QLatin1String(format);
        const ProcessRun r = kvr({"export", "--format", format, "-o", out, source});
        EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
        EXPECT_TRUE(
            r.err.contains("names in line 5 no set of sensors that this program knows (\"Parameters installed "
                           ": Pressure, Temperature And Conductivity\")"))
            << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(out));
    }
    EXPECT_EQ(QDir(out_).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList()) << "nothing left";
}

TEST_F(Export, BadInputIsRefusedAndLeavesNoFile)
{
    const QString good = fixture(QStringLiteral("datafiles/data/KVR_0936_120000.TXT"));
    const QString out = out_ + QStringLiteral("/x.nc");

    // No family tag in the name.
    ProcessRun r = kvr({QStringLiteral("export"), QStringLiteral("-o"), out,
                        fixture(QStringLiteral("datafiles/data/plain_capture.TXT"))});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("not a data file of a known instrument family")) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out));

    // An existing output is kept unless --overwrite.
    writeFile(out, "keep");
    r = kvr({QStringLiteral("export"), QStringLiteral("-o"), out, good});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("--overwrite")) << r.err.toStdString();
    EXPECT_EQ(readFile(out), "keep");
    r = kvr({QStringLiteral("export"), QStringLiteral("--overwrite"), QStringLiteral("-o"), out, good});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(readFile(out).startsWith("\x89HDF"));

    // An output that cannot be written: a clear message, and nothing in the folder.
    const QString locked = out_ + QStringLiteral("/locked");
    QDir().mkpath(locked);
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool root = QFileInfo(locked).isWritable();
    for (const QString& target : {out_ + QStringLiteral("/missing/y.nc"), locked + QStringLiteral("/y.csv")}) {
        if (root && target.startsWith(locked)) continue;  // root writes anywhere
        r = kvr({QStringLiteral("export"), QStringLiteral("-o"), target, good});
        EXPECT_EQ(r.exitCode, 1) << target.toStdString();
        // Refused before the file is read: the message is a line of its own, and the first.
        EXPECT_TRUE(r.err.startsWith("kvr: Cannot create a file beside")) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(target));
    }
    EXPECT_TRUE(QDir(locked).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(Export, AFullDiskIsSaidAndLeavesNoFile)
{
    // A file size limit stands in for a full disk: writes past it fail part-way through the
    // file, as they do when the disk fills. (CSV: the NetCDF library, failing so, crashes as the
    // process ends; on a disk that is really full it does not.)
    const QString file = writeDeployment(home(), int(2 * ExportBlockRows + 1234), 7);
    const QString target = out_ + QStringLiteral("/full.csv");
    const ProcessRun r =
        runProgram(QStringLiteral("/bin/sh"),
                   {QStringLiteral("-c"),
                    QStringLiteral("trap '' XFSZ; ulimit -f 400; exec \"$0\" export --format csv -o \"$1\" \"$2\""),
                    kvr_, target, file});
    EXPECT_EQ(r.exitCode, 1);
    // The operator's name for the file and the system's reason, not a temporary name.
    EXPECT_TRUE(r.err.endsWith("kvr: Cannot write \"" + target.toLocal8Bit() + "\": File too large.\n"))
        << r.err.constData();
    EXPECT_TRUE(QDir(out_).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(Export, AFailedNetCdfWriteLeavesNoFileBehind)
{
    // A folder where the output should go: refused before anything is written.
    const QString target = out_ + QStringLiteral("/dir.nc");
    QDir().mkpath(target);
    const ProcessRun r = kvr({QStringLiteral("export"), QStringLiteral("--overwrite"), QStringLiteral("-o"), target,
                              fixture(QStringLiteral("datafiles/data/KVR_0936_120000.TXT"))});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(QDir(out_).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("dir.nc")});
}

// The windows' save dialog offers every format and takes the one its answer asks for: by the
// name's extension, whatever the filter, or by the filter chosen; NetCDF otherwise.
TEST(ExportSaveDialog, FiltersAndTheFormatAnAnswerAsksFor)
{
    EXPECT_EQ(exportSaveFilters(), "NetCDF (*.nc);;CSV (*.csv);;ODV spreadsheet (*.txt)");
    struct Case {
        const char* path;
        const char* filter;
        ExportFormat format;
    };
    for (const Case& c :
         {Case{"/d/a.nc", "NetCDF (*.nc)", ExportFormat::NetCdf}, Case{"/d/a.csv", "NetCDF (*.nc)", ExportFormat::Csv},
          Case{"/d/a.CSV", "", ExportFormat::Csv}, Case{"/d/a", "CSV (*.csv)", ExportFormat::Csv},
          Case{"/d/a.nc", "CSV (*.csv)", ExportFormat::Csv}, Case{"/d/a", "", ExportFormat::NetCdf},
          Case{"/d/a.dat", "NetCDF (*.nc)", ExportFormat::NetCdf}, Case{"/d/csv", "", ExportFormat::NetCdf},
          Case{"/d/a.txt", "NetCDF (*.nc)", ExportFormat::Odv},
          Case{"/d/a", "ODV spreadsheet (*.txt)", ExportFormat::Odv},
          Case{"/d/a.csv", "ODV spreadsheet (*.txt)", ExportFormat::Csv}}) {
        SCOPED_TRACE(std::string(c.path) + " " + c.filter);
        EXPECT_EQ(exportFormatForSave(c.path, c.filter), c.format);
    }
}
