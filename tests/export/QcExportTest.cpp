// `kvr export --qc`: the QARTOD flags of every channel with limits, read back from the NetCDF
// file with netCDF4 and from the CSV and ODV texts, equal to the flags of the whole file.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTime>
#include <QTimeZone>

#include "ExportFixture.h"
#include "datafiles/DeploymentData.h"
#include "export/DeploymentExport.h"
#include "export/ExportChoices.h"
#include "qc/QcOverrides.h"
#include "qc/QcThresholds.h"
#include "support/TestSupport.h"

using namespace kvr;
using namespace kvr::test;

namespace {
// PRESSURE has the gross range, spike and rate of change, TEMPERATURE the gross range and the
// flat line; SPEED has a section that sets nothing and DIRECTION none: neither gets flags.
const char qcIni[] =
    "[PRESSURE]\r\ngross_range_fail_min=0\r\ngross_range_fail_max=100\r\ngross_range_suspect_min=5\r\n"
    "gross_range_suspect_max=50\r\nspike_suspect=5\r\nspike_fail=20\r\nrate_of_change_threshold=30\r\n"
    "[TEMPERATURE]\r\ngross_range_fail_min=-2\r\ngross_range_fail_max=35\r\ngross_range_suspect_min=0\r\n"
    "gross_range_suspect_max=30\r\nflat_line_suspect_seconds=3\r\nflat_line_fail_seconds=5\r\n"
    "flat_line_tolerance=0.001\r\n"
    "[SPEED]\r\n;gross_range_fail_min=0\r\n";

// Rows a second apart from 01/02/2023 00:00:00 + first seconds: row 4 out of the suspect range,
// row 7 a spike out of the fail range, row 9 a gap in both; the temperature flat for ten rows.
const char* const pressures[] = {"10", "10.5", "11", "11",   "60", "11", "11",   "200", "11", "--",
                                 "12", "12",   "12", "12.5", "13", "13", "13.5", "14",  "14", "14"};
// Rows 0 to 8 hold 12.5, so the flat run starts at row 0; with one-second rows and limits of 3 and
// 5 seconds, row 2 is still under the suspect limit, row 3 reaches it and row 5 reaches the fail
// limit. Those are the values the NetCDF test checks.
const char* const temperatures[] = {"12.5", "12.5", "12.5", "12.5", "12.5", "12.5", "12.5", "12.5", "12.5", "--",
                                    "12.6", "12.8", "13.1", "13",   "12.9", "13.2", "13.4", "13.3", "13.5", "13.6"};
// Twenty rows. writeRows indexes both arrays with the same i, so temperatures must be at least as
// long as pressures.
constexpr int Rows = int(std::size(pressures));

// Writes a translated-data text file for rows from..to-1 (half-open) and returns the path, so
// callers can store it in one step. The time of row i is midnight plus i seconds, so two files cut
// at any row continue each other's clock.
QString writeRows(const QString& path, int from, int to)
{
    // Each row ends in a tab, just as the heading line does. Speed and direction stay 0.5 and 90.0
    // on every row, so those channels have nothing to flag.
    QByteArray out =
        "KVR Model 473 translated data\r\nSerial Number : 77\r\nStart\r\nInterval\r\n"
        "Parameters installed : Speed, Direction, Pressure And Temperature\r\nCalibrated ascii data\r\n"
        "Date Time\tSpeed\tDirection\tPressure\tTemperature\t\r\n";
    // QTime(0, 0).addSecs(i) gives, for example, 00:00:07 for i = 7. The CSV test expects that row
    // as 2023-02-01T00:00:07Z, so 01/02/2023 is read day first.
    for (int i = from; i < to; ++i)
        out += QStringLiteral("01/02/2023 %1\t0.5\t90.0\t%2\t%3\t\r\n")
                   .arg(QTime(0, 0).addSecs(i).toString(QStringLiteral("HH:mm:ss")), QLatin1String(pressures[i]),
                        QLatin1String(temperatures[i]))
                   .toLatin1();
    // Lines end in CRLF, like the thresholds text.
    writeFile(path, out);
    return path;
}

// The operator calls the spike of row 7 good.
qc::Override goodSpike()
{
    // An override for one instant: from and to are both the time of row 7, on PRESSURE only, set
    // to Pass.
    qc::Override o;
    o.who = QStringLiteral("ann");
    o.when = QDateTime(QDate(2026, 12, 1), QTime(9, 30), QTimeZone::utc());
    // 1675209600 is the fixture's first row at 00:00:00 UTC. Adding 7 seconds gives row 7, the 200
    // spike.
    o.from = o.to = 1675209600 + 7;
    // TEMPERATURE is not named, so its aggregate at row 7 keeps its own fail. The CSV line for row
    // 7 ends in 4 for that reason.
    o.channels = {QStringLiteral("PRESSURE")};
    o.flag = qc::Pass;
    o.reason = QStringLiteral("a real pressure step: the mooring was hit");
    return o;
}

// Reads a JSON array as ints. An element that is not a number becomes 0, which is not one of the
// flag values.
QList<int> ints(const QJsonValue& v)
{
    QList<int> out;
    for (const QJsonValue x : v.toArray()) out.append(x.toInt());
    return out;
}
// Widens the flag bytes to int, so both sides of a comparison are QList<int>.
QList<int> ints(const std::vector<quint8>& v) { return {v.begin(), v.end()}; }

class QcExport : public KvrExport {
protected:
    // The thresholds file is written before loadThresholds reads it. The data file is written
    // before it is read, so the order of these steps matters.
    void SetUp() override
    {
        KvrExport::SetUp();
        writeFile(qc::thresholdsFile(), qcIni);
        file = writeRows(home() + QStringLiteral("/0_KVR_0473_000000.000"), 0, Rows);
        DataReadReport report;
        data = readDeployment(file, report);
        // All twenty rows must survive reading, including the "--" gap row, or every row index
        // below would be off.
        ASSERT_EQ(data.rowCount(), Rows);
        // Limits come back in caption order, so limits[c] belongs to data.captions[c].
        limits = qc::loadThresholds(data.captions);
    }
    // The flags of the whole file as kvr qc gives them, with the overrides kept beside it.
    std::vector<qc::ChannelFlags> expected() const
    {
        // The overrides file is read at each call, so a test must write its overrides before
        // calling this. Otherwise the expected aggregate would lack them.
        return qc::flagDeployment(data, limits, qc::readOverrides(file).overrides);
    }
    ProcessRun exportTo(const QString& out, const QStringList& more, const QStringList& files)
    {
        // Builds export --qc -o out, then the extra options, then the input files last.
        return kvr(QStringList{QStringLiteral("export"), QStringLiteral("--qc"), QStringLiteral("-o"), out} + more +
                   files);
    }

    QString file;
    DeploymentData data;
    std::vector<qc::ChannelThresholds> limits;
};

// The three tables run in test order with the aggregate last. The loops read index 0 through
// TestCount, so each table needs TestCount + 1 entries.
const char* const suffixes[] = {"_qc_gross_range", "_qc_spike", "_qc_rate_of_change", "_qc_flat_line", "_qc_agg"};
const char* const standardNames[] = {"gross_range_test_quality_flag", "spike_test_quality_flag",
                                     "rate_of_change_test_quality_flag", "flat_line_test_quality_flag",
                                     "aggregate_quality_flag"};
const char* const longNames[] = {"gross range test quality flag", "spike test quality flag",
                                 "rate of change test quality flag", "flat line test quality flag",
                                 "aggregate quality flag"};
}  // namespace

TEST_F(QcExport, NetCdfHoldsEachTestsFlagsAndTheAggregateWithTheOverride)
{
    // Written before the export, so the export finds the override beside the data file.
    qc::writeOverrides(file, {goodSpike()});
    const QString nc = out_ + QStringLiteral("/flags.nc");
    const ProcessRun r = exportTo(nc, {}, {file});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject d = readNetCdf(nc);
    const QJsonObject vars = d[QLatin1String("variables")].toObject();
    const std::vector<qc::ChannelFlags> flags = expected();

    // The file's own facts of the fixture, stated by hand: the spike fails the gross range and
    // the spike test, the override makes it pass in the aggregate; the gap is missing in all.
    const auto value = [&](const char* var, int row) {
        // Looks up a variable's values and takes one row. A missing variable or row yields 0,
        // which no flag equals, so the check fails rather than passing silently.
        return vars[QLatin1String(var)][QLatin1String("values")].toArray()[row].toInt();
    };
    // 60 is above the suspect maximum of 50 but below the fail maximum of 100.
    EXPECT_EQ(value("pressure_qc_gross_range", 4), qc::Suspect);
    // 200 is above the fail maximum of 100.
    EXPECT_EQ(value("pressure_qc_gross_range", 7), qc::Fail);
    // 200 sits between two rows of 11, far beyond spike_fail of 20.
    EXPECT_EQ(value("pressure_qc_spike", 7), qc::Fail);
    // The step from 11 to 200 is beyond the rate-of-change threshold of 30, which only ever gives
    // suspect.
    EXPECT_EQ(value("pressure_qc_rate_of_change", 7), qc::Suspect);
    // PRESSURE has no flat-line limits, so that test is not evaluated on any row.
    EXPECT_EQ(value("pressure_qc_flat_line", 7), qc::NotEvaluated);
    // The aggregate of row 7 is Pass although three tests flag it: the override wins.
    EXPECT_EQ(value("pressure_qc_agg", 7), qc::Pass);
    EXPECT_EQ(value("pressure_qc_spike", 4), qc::Fail);  // 49 off its neighbours
    // Row 4 has no override, so its spike fail carries into the aggregate.
    EXPECT_EQ(value("pressure_qc_agg", 4), qc::Fail);
    EXPECT_EQ(value("pressure_qc_spike", 8), qc::NotEvaluated);  // beside the gap
    // Row 9 is "--" in both channels, so every flag there, aggregate included, is missing.
    for (const char* var : {"pressure_qc_gross_range", "pressure_qc_spike", "pressure_qc_agg",
                            "temperature_qc_flat_line", "temperature_qc_agg"})
        EXPECT_EQ(value(var, 9), qc::Missing) << var;
    EXPECT_EQ(value("temperature_qc_flat_line", 2), qc::Pass);
    EXPECT_EQ(value("temperature_qc_flat_line", 3), qc::Suspect);
    EXPECT_EQ(value("temperature_qc_flat_line", 5), qc::Fail);
    EXPECT_EQ(value("temperature_qc_agg", 5), qc::Fail);

    // The two channels with limits. Each should get four test variables and one aggregate.
    for (const QString& caption : {QStringLiteral("PRESSURE"), QStringLiteral("TEMPERATURE")}) {
        SCOPED_TRACE(caption.toStdString());
        // c indexes flags, which follow the caption order.
        const int c = int(data.captions.indexOf(caption));
        // Flag variables are named after the lowercased caption plus a suffix.
        const QString var = caption.toLower();
        const QJsonObject attributes = vars[var][QLatin1String("attributes")].toObject();
        QStringList names;
        // k runs up to and including TestCount, so the last pass checks the aggregate.
        for (int k = 0; k <= qc::TestCount; ++k) {
            const QString name = var + QLatin1String(suffixes[k]);
            names.append(name);
            const QJsonObject v = vars[name].toObject();
            ASSERT_FALSE(v.isEmpty()) << name.toStdString();
            // The first TestCount indices compare against the test vectors and the last against
            // the aggregate.
            const std::vector<quint8>& want =
                k < qc::TestCount ? flags[size_t(c)].tests[size_t(k)] : flags[size_t(c)].aggregate;
            EXPECT_EQ(ints(v[QLatin1String("values")]), ints(want)) << name.toStdString();
            EXPECT_EQ(v[QLatin1String("dtype")].toString(), QStringLiteral("int8"));
            EXPECT_EQ(v[QLatin1String("dimensions")].toArray(), QJsonArray({QStringLiteral("time")}));
            const QJsonObject a = v[QLatin1String("attributes")].toObject();
            EXPECT_EQ(a[QLatin1String("standard_name")].toString(), QLatin1String(standardNames[k]));
            // The flag's long name is the channel's long name, a space, then the test's phrase.
            EXPECT_EQ(a[QLatin1String("long_name")].toString(), attributes[QLatin1String("long_name")].toString() +
                                                                    QLatin1Char(' ') + QLatin1String(longNames[k]));
            // The values and meanings pair in order: 1 is pass, 2 not_evaluated, 3 suspect, 4 fail
            // and 9 missing.
            EXPECT_EQ(ints(a[QLatin1String("flag_values")]), QList<int>({1, 2, 3, 4, 9}));
            EXPECT_EQ(a[QLatin1String("flag_meanings")].toString(),
                      QStringLiteral("pass not_evaluated suspect fail missing"));
            EXPECT_EQ(a[QLatin1String("references")].toString(),
                      QStringLiteral("https://ioos.noaa.gov/project/qartod/"));
            EXPECT_EQ(a[QLatin1String("coordinates")], attributes[QLatin1String("coordinates")]);
            // Flag variables carry neither a fill value nor units.
            EXPECT_FALSE(a.contains(QLatin1String("_FillValue")));
            EXPECT_FALSE(a.contains(QLatin1String("units")));
        }
        // The data variable lists its five flag variables, space-separated, in suffix order.
        EXPECT_EQ(attributes[QLatin1String("ancillary_variables")].toString(), names.join(QLatin1Char(' ')));
        // Only the aggregate of PRESSURE, the channel the override names, has a comment mentioning
        // the operator.
        EXPECT_EQ(vars[var + QStringLiteral("_qc_agg")][QLatin1String("attributes")][QLatin1String("comment")]
                      .toString()
                      .contains(QLatin1String("operator")),
                  caption == QLatin1String("PRESSURE"));
    }
    // No limits, no flags.
    for (const QString& key : vars.keys())
        EXPECT_FALSE(key.startsWith(QLatin1String("speed_qc")) || key.startsWith(QLatin1String("direction_qc")))
            << key.toStdString();
    // SPEED's section sets only a commented-out key, so it has no limits and links to no flag
    // variables.
    EXPECT_FALSE(vars[QLatin1String("speed")][QLatin1String("attributes")].toObject().contains(
        QLatin1String("ancillary_variables")));

    // The override is in the history, before the export's own line.
    const QStringList history =
        d[QLatin1String("globals")][QLatin1String("history")].toString().split(QLatin1Char('\n'));
    // Two lines exactly: the override's line first, then the export's own.
    ASSERT_EQ(history.size(), 2);
    // The line equals what overridesHistory gives for the same override.
    EXPECT_EQ(history[0], qc::overridesHistory({goodSpike()}).first());
    EXPECT_TRUE(history[0].contains(QLatin1String("a real pressure step"))) << history[0].toStdString();
    EXPECT_TRUE(history[1].contains(QLatin1String("kvr export --qc"))) << history[1].toStdString();
}

// The files of a numbered set are one series: the flags across their seam are the single
// file's, and the overrides beside the first file count.
TEST_F(QcExport, ANumberedSetIsFlaggedAsOneSeries)
{
    const QString set = home() + QStringLiteral("/set");
    QDir().mkpath(set);
    // The first file holds rows 0 to 7 and the second rows 8 to 19. The spike of row 7 then sits
    // at the seam, and its test needs row 8 from the next file.
    const QString first = writeRows(set + QStringLiteral("/0_KVR_0473_000000.000"), 0, 8);
    const QString second = writeRows(set + QStringLiteral("/0_KVR_0473_000000.001"), 8, Rows);
    qc::writeOverrides(first, {goodSpike()});
    // The same override sits beside the single file, so both exports apply it.
    qc::writeOverrides(file, {goodSpike()});
    const QString whole = out_ + QStringLiteral("/whole.nc"), joined = out_ + QStringLiteral("/joined.nc");
    ProcessRun r = exportTo(whole, {}, {file});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = exportTo(joined, {}, {first, second});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject a = readNetCdf(whole)[QLatin1String("variables")].toObject();
    const QJsonObject b = readNetCdf(joined)[QLatin1String("variables")].toObject();
    int flagVariables = 0;
    // Every flag variable of the single-file export must equal the joined one.
    for (const QString& key : a.keys()) {
        if (!key.contains(QLatin1String("_qc_"))) continue;
        ++flagVariables;
        EXPECT_EQ(a[key][QLatin1String("values")], b[key][QLatin1String("values")]) << key.toStdString();
    }
    // Five per flagged channel. This also guards against the loop comparing nothing.
    EXPECT_EQ(flagVariables, 10);
    // The override beside the first file reaches the joined export.
    EXPECT_EQ(ints(b[QLatin1String("pressure_qc_agg")][QLatin1String("values")])[7], qc::Pass);
}

// CSV and ODV: the aggregate in a column after each flagged channel's.
// SeaDataNet's number for a QARTOD flag, as a data centre's table gives it.
static QByteArray seaDataNet(quint8 qartod)
{
    // Flags 1, 3, 4 and 9 keep their numbers and not-evaluated (2) becomes 0. Any other value
    // gives "?", which matches no field.
    switch (qartod) {
        case 1: return "1";  // good value
        case 2: return "0";  // no quality control
        case 3: return "3";  // probably bad value
        case 4: return "4";  // bad value
        case 9: return "9";  // missing value
    }
    return "?";
}

TEST_F(QcExport, CsvAndOdvHaveTheAggregateAfterEachFlaggedChannel)
{
    qc::writeOverrides(file, {goodSpike()});
    const std::vector<qc::ChannelFlags> flags = expected();
    const int pressure = int(data.captions.indexOf(QStringLiteral("PRESSURE")));
    const int temperature = int(data.captions.indexOf(QStringLiteral("TEMPERATURE")));

    const QString csv = out_ + QStringLiteral("/flags.csv");
    ProcessRun r = exportTo(csv, {QStringLiteral("--format"), QStringLiteral("csv")}, {file});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QList<QByteArray> lines = readFile(csv).split('\n');
    // One heading, twenty rows, and an empty string after the final newline.
    ASSERT_EQ(lines.size(), Rows + 2);
    EXPECT_EQ(lines[0],
              "time (UTC),SPEED (M/SEC),DIRECTION (DEG),PRESSURE (DBAR),PRESSURE QARTOD flag,TEMPERATURE (C),"
              "TEMPERATURE QARTOD flag");
    // Row 7: pressure 200 with aggregate 1 from the override, and temperature 12.5 with 4, seven
    // seconds into its flat run. 90.0 is written as 90.
    EXPECT_EQ(lines[1 + 7], "2023-02-01T00:00:07Z,0.5,90,200,1,12.5,4");
    // The gap row has empty values and a missing flag 9 in both flag columns.
    EXPECT_EQ(lines[1 + 9], "2023-02-01T00:00:09Z,0.5,90,,9,,9");
    for (int i = 0; i < Rows; ++i) {
        const QList<QByteArray> fields = lines[i + 1].split(',');
        // Time, four channels and two flag columns. Unflagged SPEED and DIRECTION get no flag
        // column.
        ASSERT_EQ(fields.size(), 7);
        EXPECT_EQ(fields[4].toInt(), flags[size_t(pressure)].aggregate[size_t(i)]) << i;
        EXPECT_EQ(fields[6].toInt(), flags[size_t(temperature)].aggregate[size_t(i)]) << i;
    }

    const QString odv = out_ + QStringLiteral("/flags.txt");
    r = exportTo(odv, {QStringLiteral("--format"), QStringLiteral("odv")}, {file});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    lines = readFile(odv).split('\n');
    qsizetype heading = 0;
    while (heading < lines.size() && !lines[heading].startsWith("Cruise")) ++heading;
    // The heading must be followed by at least Rows lines.
    ASSERT_LT(heading + Rows, lines.size());
    EXPECT_TRUE(lines[heading].endsWith(
        "\tSPEED [M/SEC]\tDIRECTION [DEG]\tPRESSURE [DBAR]\tQV:SEADATANET\tTEMPERATURE [C]\tQV:SEADATANET"))
        << lines[heading].constData();
    const QList<QByteArray> columns = lines[heading].split('\t');
    // Each flag column sits right after its channel's column.
    const qsizetype pressureFlag = columns.indexOf("PRESSURE [DBAR]") + 1;
    const qsizetype temperatureFlag = columns.indexOf("TEMPERATURE [C]") + 1;
    for (int i = 0; i < Rows; ++i) {
        const QList<QByteArray> fields = lines[heading + 1 + i].split('\t');
        ASSERT_EQ(fields.size(), columns.size());
        EXPECT_EQ(fields[pressureFlag], seaDataNet(flags[size_t(pressure)].aggregate[size_t(i)])) << i;
        EXPECT_EQ(fields[temperatureFlag], seaDataNet(flags[size_t(temperature)].aggregate[size_t(i)])) << i;
    }
    // The fixture's spike fails and its gap is missing, on SeaDataNet's scale too.
    EXPECT_TRUE(lines[heading + 1 + 9].endsWith("\t\t9\t\t9")) << lines[heading + 1 + 9].constData();
}

// Without --qc nothing changes: no flag variables, no flag columns.
TEST_F(QcExport, WithoutTheOptionThereAreNoFlags)
{
    // The override is written, but without --qc none of it may appear.
    qc::writeOverrides(file, {goodSpike()});
    const QString nc = out_ + QStringLiteral("/plain.nc"), csv = out_ + QStringLiteral("/plain.csv");
    ProcessRun r = kvr({QStringLiteral("export"), QStringLiteral("-o"), nc, file});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject d = readNetCdf(nc);
    for (const QString& key : d[QLatin1String("variables")].toObject().keys())
        EXPECT_FALSE(key.contains(QLatin1String("_qc_"))) << key.toStdString();
    // The override's author must not reach the history.
    EXPECT_FALSE(d[QLatin1String("globals")][QLatin1String("history")].toString().contains(QLatin1String("ann")));
    r = kvr(
        {QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("csv"), QStringLiteral("-o"), csv, file});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(readFile(csv).contains("QARTOD"));
}

// The windows' choice, kept for the next export in its own file.
TEST_F(QcExport, TheWindowsChoiceIsKept)
{
    // Nothing has been written yet in this test, so the choice reads as off.
    EXPECT_FALSE(readQualityFlagsChoice());
    writeQualityFlagsChoice(true);
    EXPECT_TRUE(readQualityFlagsChoice());
    // Kept as an INI section with CRLF line endings and the value 1 for on.
    EXPECT_EQ(readFile(exportChoicesFile()), "[Export]\r\nQuality Flags=1\r\n");
    // Writing false turns it back off.
    writeQualityFlagsChoice(false);
    EXPECT_FALSE(readQualityFlagsChoice());
}

// A campaign for ERDDAP with flags: the fragment names the flag variables as bytes with their
// flag values, in ERDDAP's "Quality" category.
TEST_F(QcExport, TheErddapFragmentNamesTheFlagVariables)
{
    const QString dir = out_ + QStringLiteral("/campaign");
    // A --dataset export writes a campaign directory holding datasets.xml.
    const ProcessRun r =
        kvr({QStringLiteral("export"), QStringLiteral("--qc"), QStringLiteral("--dataset"), dir, file});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject xml = readDataset(dir + QStringLiteral("/datasets.xml"));
    QStringList flagged;
    for (const QJsonValue v : xml[QLatin1String("variables")].toArray()) {
        const QString name = v[QLatin1String("destinationName")].toString();
        if (!name.contains(QLatin1String("_qc_"))) continue;
        flagged.append(name);
        EXPECT_EQ(v[QLatin1String("dataType")].toString(), QStringLiteral("byte")) << name.toStdString();
        const QJsonObject a = v[QLatin1String("attributes")].toObject();
        EXPECT_EQ(a[QLatin1String("ioos_category")][QLatin1String("value")].toString(), QStringLiteral("Quality"));
        EXPECT_EQ(a[QLatin1String("flag_values")][QLatin1String("type")].toString(), QStringLiteral("byteList"));
        EXPECT_EQ(a[QLatin1String("flag_values")][QLatin1String("value")].toString(), QStringLiteral("1 2 3 4 9"));
    }
    // Five flag variables for each of the two channels with limits.
    EXPECT_EQ(flagged.size(), 10) << flagged.join(' ').toStdString();
}

// A damaged line of the overrides file is named and left out; the others still count.
TEST_F(QcExport, ADamagedOverrideLineIsNamedAndTheOthersCount)
{
    qc::writeOverrides(file, {goodSpike()});
    const QString flagsFile = qc::overridesFile(file);
    // A tab-separated line whose time field is not a time is appended after the good override
    // line.
    writeFile(flagsFile, readFile(flagsFile) + "ann\tyesterday\tnot a time\n");
    const QString csv = out_ + QStringLiteral("/damaged.csv");
    const ProcessRun r = exportTo(csv, {QStringLiteral("--format"), QStringLiteral("csv")}, {file});
    // The damaged line is reported but does not fail the export.
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The message begins with the overrides file's path.
    EXPECT_TRUE(r.err.startsWith(flagsFile.toLocal8Bit() + ": ")) << r.err.constData();
    EXPECT_TRUE(r.err.contains("; the line is left out\n")) << r.err.constData();
    // Pressure's flag at row 7 is still 1, so the good line before the damaged one still counts.
    EXPECT_EQ(readFile(csv).split('\n')[1 + 7], "2023-02-01T00:00:07Z,0.5,90,200,1,12.5,4");
}

// A file held whole goes through the same flags as one read block by block.
TEST_F(QcExport, AFileHeldWholeIsFlaggedAsAStreamedOne)
{
    qc::writeOverrides(file, {goodSpike()});
    ExportOptions options;
    options.format = ExportFormat::Csv;
    options.qualityFlags = true;
    const QString held = out_ + QStringLiteral("/held.csv"), streamed = out_ + QStringLiteral("/streamed.csv");
    // The same options go through an in-memory deployment and a file read block by block. The two
    // CSV files must match byte for byte.
    exportDeployment(data, held, options);
    DataReadReport report;
    exportFile(file, streamed, options, report);
    EXPECT_EQ(readFile(held), readFile(streamed));
    // Guards that the flag columns really are present, not just equally absent.
    EXPECT_TRUE(readFile(held).contains("TEMPERATURE QARTOD flag"));
}
