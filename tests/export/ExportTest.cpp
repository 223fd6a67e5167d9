/*
 * Runs the built kvr program's export command on sample and generated data files and checks the
 * results. Each output is read back through the Python reader scripts as JSON, and the times and
 * values are compared with what the in-process reader gives for the same file. readerRows fills
 * the application's shared state through ReadDataFile and copies out times and numbers;
 * expectReaderRows and expectSameRows then compare them value by value, with NaN standing for a
 * gap. The dataCentreRules table is checked against three variants of one export by
 * expectDataCentreRules, which uses ruleFinds and ruleText to turn each rule's address into texts.
 * Other tests cover reading in blocks, repeated or backward times, chunk sizes, refused input,
 * failed writes that leave no file, and the save dialog's choice of format.
 */
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <cmath>

#include "ExportFixture.h"
#include "core/AppState.h"
#include "core/Families.h"
#include "core/NumberText.h"
#include "core/ParameterSets.h"
#include "datafiles/DataReader.h"
#include "datafiles/DeploymentData.h"
#include "export/CfChannels.h"
#include "export/DeploymentExport.h"
#include "export/DeploymentRecord.h"
#include "export/ExportText.h"
#include "support/TestSupport.h"

using namespace kvr;
using namespace kvr::test;

namespace {
// The rows the reader gives for a file, as the buffer holds them: times and value texts.
struct ReaderRows {
    // Channel names in the reader's order; caption index c is the index of its column in values,
    // which expectReaderRows relies on to find a variable's column.
    QStringList captions;
    // Seconds from deploymentTime on the instrument's own clock, with no UTC offset applied;
    // callers convert them with utcSeconds and the export's offset before comparing.
    std::vector<double> times;
    std::vector<std::vector<double>> values;  // per channel; NaN where the text is no number
};

// Reads through the shared application state, so the result is copied out before any later read
// can overwrite that state.
ReaderRows readerRows(const QString& path)
{
    // Clears the shared state so this read does not start from what an earlier read left behind.
    resetState();
    QFile file(path);
    // EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
    // void; a failed open is recorded and the read goes on.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    ReadDataFile(file, path);
    const auto& s = state();
    ReaderRows rows;
    rows.captions = s.ChannelNames;
    // One column per caption is made before the row loop, so values[c] can be pushed to for every
    // row.
    rows.values.resize(size_t(rows.captions.size()));
    for (int r = 0; r < s.Samples.SampleCount; ++r) {
        rows.times.push_back(deploymentTime(s.Samples.date(r), s.Samples.time(r)));
        // A value text that numberFromText rejects becomes NaN, so a text in the data file
        // compares equal to a gap in the export through same().
        for (int c = 0; c < rows.captions.size(); ++c)
            rows.values[size_t(c)].push_back(numberFromText(s.Samples.value(c, r).toLatin1()).value_or(std::nan("")));
    }
    return rows;
}

// The reader scripts give a gap as JSON null; turning it into NaN lets same() match it with the
// reader's NaN. For example null against NaN passes, while 0 against NaN fails.
double jsonNumber(const QJsonValue& v) { return v.isNull() ? std::nan("") : v.toDouble(); }

// Equal, or both gaps.
bool same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

using Export = KvrExport;

// Every time and value of got is expected's, gaps included.
void expectSameRows(const DeploymentData& got, const DeploymentData& expected)
{
    // Times must match exactly, count and values, before any column is looked at.
    ASSERT_EQ(got.times, expected.times);
    ASSERT_EQ(got.values.size(), expected.values.size());
    for (size_t c = 0; c < got.values.size(); ++c) {
        // The sizes are checked first so the row loop below never indexes past either column.
        ASSERT_EQ(got.values[c].size(), expected.values[c].size()) << "channel " << c;
        // FAIL() returns from the function, so a shifted column reports one failure rather than
        // one per row.
        for (size_t r = 0; r < got.values[c].size(); ++r)
            if (!same(got.values[c][r], expected.values[c][r])) FAIL() << "channel " << c << " row " << r;
    }
}

// One sample file per name, each exported with default options and compared with the reader's rows
// in NetCdfHoldsEveryTimeAndValueTheReaderParses.
const char* const familyFiles[] = {
    "0_KVR_0471_120000.000", "0_KVR_0473_120000.000", "KVR_0347K_120000.TXT",
    "KVR_0529_120000.TXT",   "KVR_0915_120000.TXT",   "KVR_0936_120000.TXT",
    "KVR_0938_120000.TXT",   "0_KVR_PLXII_TRIP.TXT",  "0_KVR_PLXII_FREE8.TXT",
};
}  // namespace

namespace {
// Every time and value of the reader in the file, as netCDF4 and as xarray read it: times in
// UTC to the millisecond, values equal (the density anomaly as the in-situ density).
void expectReaderRows(const QJsonObject& d, const ReaderRows& expected, double utcOffsetHours)
{
    const QJsonObject vars = d[QLatin1String("variables")].toObject();
    const QJsonArray times = vars[QLatin1String("time")][QLatin1String("values")].toArray();
    // xarray's decoded times as whole milliseconds; a row 0.125 s past a second must round to that
    // same millisecond count.
    const QJsonArray xtimes = d[QLatin1String("xarray")][QLatin1String("time_ms")].toArray();
    ASSERT_EQ(size_t(times.size()), expected.times.size());
    ASSERT_EQ(size_t(xtimes.size()), expected.times.size());
    // An empty export against an empty read would otherwise pass the loops without checking
    // anything.
    ASSERT_GT(times.size(), 0);
    for (qsizetype i = 0; i < times.size(); ++i) {
        // Exact equality: the export must apply the same utcSeconds conversion to the clock time
        // as the test does.
        const double utc = utcSeconds(expected.times[size_t(i)], utcOffsetHours);
        EXPECT_EQ(times[i].toDouble(), utc) << "row " << i;
        EXPECT_EQ(qint64(xtimes[i].toDouble()), std::llround(utc * 1000)) << "row " << i;
    }

    // Each channel variable names its caption; the variables follow the coordinates in channel
    // order.
    int c = 0;
    const QJsonObject xvars = d[QLatin1String("xarray")][QLatin1String("variables")].toObject();
    // Walks every variable; those without an instrument_caption attribute are skipped, and only
    // captioned ones are counted in c.
    for (const QString& key : vars.keys()) {
        const QJsonObject v = vars[key].toObject();
        const QString caption = v[QLatin1String("attributes")][QLatin1String("instrument_caption")].toString();
        if (caption.isEmpty()) continue;
        // Matches the variable to a reader column by caption, not by position, so the variable
        // names can differ from the captions.
        const int channel = int(expected.captions.indexOf(caption));
        ASSERT_GE(channel, 0) << caption.toStdString();
        // The reader gives DENSITY as an anomaly, the file as in-situ density; a reader value of
        // 25.3 is expected as 1025.3.
        const double offset = caption == QLatin1String("DENSITY") ? 1000 : 0;
        const QJsonArray values = v[QLatin1String("values")].toArray();
        const QJsonArray xvalues = xvars[key][QLatin1String("values")].toArray();
        // Both readers must give a value for every time, gaps included as null.
        ASSERT_EQ(size_t(values.size()), expected.times.size()) << caption.toStdString();
        ASSERT_EQ(size_t(xvalues.size()), expected.times.size()) << caption.toStdString();
        for (qsizetype i = 0; i < values.size(); ++i) {
            const double want = expected.values[size_t(channel)][size_t(i)] + offset;
            EXPECT_TRUE(same(jsonNumber(values[i]), want)) << caption.toStdString() << " row " << i;
            EXPECT_TRUE(same(jsonNumber(xvalues[i]), want)) << "xarray: " << caption.toStdString() << " row " << i;
        }
        ++c;
    }
    // The captioned variables must number as many as the reader's captions.
    EXPECT_EQ(c, expected.captions.size());
}
}  // namespace

// Every sample family file goes through the command line with no options, so no UTC offset applies
// and offset 0 is passed below.
TEST_F(Export, NetCdfHoldsEveryTimeAndValueTheReaderParses)
{
    for (const char* name : familyFiles) {
        SCOPED_TRACE(name);
        const QString source = fixture(QStringLiteral("datafiles/data/") + QLatin1String(name));
        // Each output is named after its source plus ".nc", so the files of one run do not
        // overwrite each other.
        const QString nc = out_ + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".nc");
        const ProcessRun r = kvr({QStringLiteral("export"), QStringLiteral("-o"), nc, source});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

        const QJsonObject d = readNetCdf(nc);
        // The reader script reports the file's data model; the export is expected to write the
        // classic model inside a NetCDF-4 file.
        EXPECT_EQ(d[QLatin1String("data_model")].toString(), QStringLiteral("NETCDF4_CLASSIC"));
        expectReaderRows(d, readerRows(source), 0);
    }
}

namespace {
// What a data centre (the IOOS metadata profile 1.2, ERDDAP's TimeSeries datasets) takes from a
// file as it is: one row per rule, checked in every file the exports below make.
enum Made { Full = 1, Bare = 2, Plain = 4, Every = Full | Bare | Plain };
// A rule is checked only in the exports whose Made bit is in its made field; a Full | Plain rule
// is skipped for the Bare export.
struct Rule {
    const char* what;
    // "NAME": a global attribute; "VAR:NAME": a variable's attribute, VAR "*" every data
    // variable; "VAR=": a variable's value; "xarray *:coordinates": each data variable's
    // coordinates as xarray gives them, sorted.
    const char* where;
    // The text expected, "{key}" replaced by the export's value of key; "~PATTERN" a regular
    // expression the text matches; "absent": not there at all.
    const char* expected;
    int made;  // the exports the rule holds for
};

// A "{key}" placeholder is filled from the map each export passes in; an "absent" rule checks that
// nothing is invented when no record or option gives the value.
const Rule dataCentreRules[] = {
    {"the conventions it follows", "Conventions", "CF-1.8, ACDD-1.3, IOOS-1.2", Every},
    {"the table its standard names are from", "standard_name_vocabulary", "CF Standard Name Table v77", Every},
    {"a CF single time series", "featureType", "timeSeries", Every},
    {"an ERDDAP TimeSeries", "cdm_data_type", "TimeSeries", Every},
    {"ERDDAP's variables of the station", "cdm_timeseries_variables", "station,latitude,longitude,depth", Full | Plain},
    {"ERDDAP's variables of the station, no position", "cdm_timeseries_variables", "station", Bare},
    {"the platform's type", "platform", "mooring", Every},
    {"the vocabulary of the platform's type", "platform_vocabulary", "https://mmisw.org/ont/ioos/platform", Every},
    {"the platform's name", "platform_name", "{platform_name}", Full},
    {"the record's title", "title", "{title}", Full},
    {"the record's summary", "summary", "{summary}", Full},
    {"a title without a record", "title", "~^Model 473 .* time series from 0_KVR_0473_120000\\.000$", Bare | Plain},
    {"a summary without a record", "summary", "~^Every sample of the Model 473 ", Bare | Plain},
    {"institution", "institution", "{institution}", Full},
    {"project", "project", "{project}", Full},
    {"creator's name", "creator_name", "{creator_name}", Full},
    {"creator's e-mail", "creator_email", "{creator_email}", Full},
    {"creator's web page", "creator_url", "{creator_url}", Full},
    {"creator's institution", "creator_institution", "{creator_institution}", Full},
    {"creator's country", "creator_country", "{creator_country}", Full},
    {"creator's sector", "creator_sector", "{creator_sector}", Full},
    {"publisher's name", "publisher_name", "{publisher_name}", Full},
    {"publisher's e-mail", "publisher_email", "{publisher_email}", Full},
    {"publisher's web page", "publisher_url", "{publisher_url}", Full},
    {"publisher's institution", "publisher_institution", "{publisher_institution}", Full},
    {"publisher's country", "publisher_country", "{publisher_country}", Full},
    {"naming authority", "naming_authority", "{naming_authority}", Full},
    {"dataset id", "id", "{id}", Full},
    {"licence", "license", "{license}", Full},
    {"information page", "infoUrl", "{infoUrl}", Full},
    {"nothing made up without a record: id", "id", "absent", Bare | Plain},
    {"nothing made up without a record: creator", "creator_email", "absent", Bare | Plain},
    {"nothing made up without a record: licence", "license", "absent", Bare | Plain},
    {"times are UTC seconds", "time:units", "seconds since 1970-01-01 00:00:00 UTC", Every},
    {"time is the time axis", "time:standard_name", "time", Every},
    {"time is the T axis", "time:axis", "T", Every},
    {"the coverage starts at the first UTC time", "time_coverage_start", "{start}", Every},
    {"the coverage ends at the last UTC time", "time_coverage_end", "{end}", Every},
    {"the clock's offset as applied", "instrument_clock_utc_offset_hours", "{utc_offset_hours}", Every},
    {"history keeps the command", "history", "~ kvr export .*0_KVR_0473_120000\\.000$", Every},
    {"latitude", "latitude=", "{latitude}", Full | Plain},
    {"latitude is latitude", "latitude:standard_name", "latitude", Full | Plain},
    {"latitude in degrees north", "latitude:units", "degrees_north", Full | Plain},
    {"longitude", "longitude=", "{longitude}", Full | Plain},
    {"longitude is longitude", "longitude:standard_name", "longitude", Full | Plain},
    {"longitude in degrees east", "longitude:units", "degrees_east", Full | Plain},
    {"depth", "depth=", "{depth}", Full | Plain},
    {"depth is depth", "depth:standard_name", "depth", Full | Plain},
    {"depth in metres", "depth:units", "m", Full | Plain},
    {"depth positive down", "depth:positive", "down", Full | Plain},
    {"no position, no position variables", "latitude=", "absent", Bare},
    {"bounds from the position: latitude", "geospatial_lat_min", "{latitude}", Full | Plain},
    {"bounds from the position: latitude", "geospatial_lat_max", "{latitude}", Full | Plain},
    {"bounds from the position: longitude", "geospatial_lon_min", "{longitude}", Full | Plain},
    {"bounds from the position: longitude", "geospatial_lon_max", "{longitude}", Full | Plain},
    {"bounds from the position: depth", "geospatial_vertical_min", "{depth}", Full | Plain},
    {"bounds from the position: depth", "geospatial_vertical_max", "{depth}", Full | Plain},
    {"bounds from the position: depth down", "geospatial_vertical_positive", "down", Full | Plain},
    {"the station's id variable", "station:cf_role", "timeseries_id", Every},
    {"the station's id", "station=", "{station}", Every},
    {"the platform's IOOS code", "station:ioos_code", "urn:ioos:station:{naming_authority}:{station}", Full},
    {"no IOOS code without a naming authority", "station:ioos_code", "absent", Bare | Plain},
    {"the instrument's make", "instrument:make_model", "Model 473 / 673 / 352T / 354 KVR", Every},
    {"the instrument's serial number", "instrument:serial_number", "4321", Every},
    {"every data variable's coordinates", "*:coordinates", "time latitude longitude depth station", Full | Plain},
    {"every data variable's coordinates, no position", "*:coordinates", "time station", Bare},
    {"every data variable names the platform variable", "*:platform", "station", Every},
    {"every data variable names the instrument variable", "*:instrument", "instrument", Every},
    {"every data variable has a standard name", "*:standard_name", "~^[a-z_]+$", Every},
    {"every data variable has units", "*:units", "~.", Every},
    {"every data variable's gaps are NaN", "*:_FillValue", "NaN", Every},
    {"the density is the in-situ density", "density:standard_name", "sea_water_density", Every},
    {"the density says how it was derived", "density:comment", "~anomaly .* plus 1000 kg m-3$", Every},
    {"xarray takes position and station as coordinates", "xarray *:coordinates",
     "depth latitude longitude station time", Full | Plain},
    {"xarray takes the station as a coordinate", "xarray *:coordinates", "station time", Bare},
};

// A JSON value as the rules compare it: numbers in their shortest text, NaN as "NaN".
QString ruleText(const QJsonValue& v)
{
    // The reader scripts write NaN as null, since JSON has no NaN, so the rule "*:_FillValue" =
    // "NaN" compares against this text.
    if (v.isNull()) return QStringLiteral("NaN");
    // Numbers are turned to text by shortestNumberText so that they can be compared with the texts
    // typed into the record, such as "56.25".
    if (v.isDouble()) return QString::fromLatin1(shortestNumberText(v.toDouble()));
    // Arrays are joined with spaces, so a coordinate list of "station" and "time" reads as
    // "station time".
    if (v.isArray()) {
        QStringList parts;
        for (const QJsonValue x : v.toArray()) parts.append(ruleText(x));
        return parts.join(QLatin1Char(' '));
    }
    // Any other non-string value gives an empty text, because QJsonValue::toString returns an
    // empty string for it.
    return v.toString();
}

// The texts a rule's "where" finds in a file: one, or one per data variable; nullopt where
// it is absent.
std::vector<std::pair<QString, std::optional<QString>>> ruleFinds(const QJsonObject& d, const QString& where)
{
    const QJsonObject vars = d[QLatin1String("variables")].toObject();
    std::vector<std::pair<QString, std::optional<QString>>> found;
    // Tells a key that is absent (nullopt) apart from one that is present with an empty text,
    // which "absent" rules depend on.
    auto lookUp = [&](const QJsonObject& in, const QString& key) -> std::optional<QString> {
        if (!in.contains(key)) return std::nullopt;
        return ruleText(in[key]);
    };
    // This prefix is tested before the colon branch, since "xarray *:coordinates" also contains a
    // colon; mid(9) drops the nine characters of "xarray *:", leaving "coordinates".
    if (where.startsWith(QLatin1String("xarray *:"))) {
        const QJsonObject x = d[QLatin1String("xarray")][QLatin1String("variables")].toObject();
        // Every entry under xarray's variables is looked up, so each one xarray lists must carry
        // the attribute.
        for (const QString& name : x.keys()) found.emplace_back(name, lookUp(x[name].toObject(), where.mid(9)));
    } else if (where.startsWith(QLatin1String("*:"))) {
        for (const QString& name : vars.keys()) {
            const QJsonObject a = vars[name][QLatin1String("attributes")].toObject();
            // Only variables with an instrument_caption count as data variables; coordinates,
            // station and instrument are passed over.
            if (a.contains(QLatin1String("instrument_caption"))) found.emplace_back(name, lookUp(a, where.mid(2)));
        }
    } else if (where.endsWith(QLatin1Char('='))) {
        // "latitude=" gives the variable latitude; its values, whether one number or an array,
        // become one text.
        const QString var = where.chopped(1);
        found.emplace_back(
            var, vars.contains(var) ? std::optional(ruleText(vars[var][QLatin1String("values")])) : std::nullopt);
    } else if (where.contains(QLatin1Char(':'))) {
        // section(':', 0, 0) is the variable and section(':', 1) the rest: "station:ioos_code"
        // gives station and ioos_code.
        const QString var = where.section(QLatin1Char(':'), 0, 0);
        // An absent variable gives an empty object, so its attribute reads as absent rather than
        // failing the lookup.
        found.emplace_back(
            var, lookUp(vars[var][QLatin1String("attributes")].toObject(), where.section(QLatin1Char(':'), 1)));
    } else {
        // A where with neither a colon nor "=" names a global attribute, reported under the name
        // "global".
        found.emplace_back(QStringLiteral("global"), lookUp(d[QLatin1String("globals")].toObject(), where));
    }
    return found;
}

// Every rule of the table that holds for `made` holds in the file d; values are the export's
// texts that "{key}" stands for.
void expectDataCentreRules(const QJsonObject& d, Made made, const QMap<QString, QString>& values)
{
    for (const Rule& rule : dataCentreRules) {
        // Rules whose made bits do not include this export are skipped.
        if (!(rule.made & made)) continue;
        SCOPED_TRACE(std::string(rule.what) + " (" + rule.where + ")");
        QString expected = QLatin1String(rule.expected);
        // Every key is substituted wherever it appears:
        // "urn:ioos:station:{naming_authority}:{station}" becomes
        // "urn:ioos:station:uk.ac.example:firth-of-lorn-mooring-2" for the Full export.
        for (auto it = values.begin(); it != values.end(); ++it)
            expected.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value());
        // A brace left over means the map lacks a key the rule needs; this also means a "~"
        // pattern in the table cannot use brace quantifiers.
        ASSERT_FALSE(expected.contains(QLatin1Char('{'))) << expected.toStdString();
        const auto found = ruleFinds(d, QLatin1String(rule.where));
        // A where that finds nothing, such as "*:" with no data variables, would otherwise let the
        // rule pass without being checked.
        ASSERT_FALSE(found.empty());
        for (const auto& [where, got] : found) {
            if (expected == QLatin1String("absent")) {
                // An "absent" rule fails for every place where the text exists, and prints that
                // text.
                EXPECT_FALSE(got.has_value()) << where.toStdString() << ": " << got.value_or(QString()).toStdString();
            } else if (!got) {
                ADD_FAILURE() << where.toStdString() << ": absent";
            } else if (expected.startsWith(QLatin1Char('~'))) {
                // match finds the pattern anywhere unless it is anchored, so "~." only needs a
                // text that is not empty.
                EXPECT_TRUE(QRegularExpression(expected.mid(1)).match(*got).hasMatch())
                    << where.toStdString() << ": " << got->toStdString();
            } else {
                EXPECT_EQ(*got, expected) << where.toStdString();
            }
        }
    }
}

// A record with every key, values as an operator types them.
DeploymentRecord completeRecord()
{
    DeploymentRecord r;
    // Values are given as the texts an operator types, so the export's number texts must come out
    // the same for the rules to match.
    const std::pair<RecordKey, const char*> values[] = {
        {RecordKey::Title, "Firth of Lorn currents, spring 2023"},
        {RecordKey::Summary, "Currents, temperature and conductivity at 20 m on the Firth of Lorn mooring."},
        {RecordKey::PlatformName, "Firth of Lorn - Mooring 2"},
        {RecordKey::Latitude, "56.25"},
        {RecordKey::Longitude, "-5.625"},
        {RecordKey::Depth, "30"},
        {RecordKey::InstrumentSerialNumber, "9999"},
        {RecordKey::Institution, "Example Marine Institute"},
        {RecordKey::Project, "Lorn Currents"},
        {RecordKey::CreatorName, "Ann Operator"},
        {RecordKey::CreatorEmail, "ann@example.ac.uk"},
        {RecordKey::CreatorUrl, "https://example.ac.uk"},
        {RecordKey::CreatorInstitution, "Example Marine Institute"},
        {RecordKey::CreatorCountry, "United Kingdom"},
        {RecordKey::CreatorSector, "academic"},
        {RecordKey::PublisherName, "Example Data Centre"},
        {RecordKey::PublisherEmail, "data@example.org"},
        {RecordKey::PublisherUrl, "https://data.example.org"},
        {RecordKey::PublisherInstitution, "Example Data Centre"},
        {RecordKey::PublisherCountry, "United Kingdom"},
        {RecordKey::NamingAuthority, "uk.ac.example"},
        {RecordKey::Id, "lorn-mooring-2-2023-currents"},
        {RecordKey::License, "CC-BY-4.0"},
        {RecordKey::InfoUrl, "https://example.ac.uk/lorn"},
        {RecordKey::UtcOffsetHours, "2"},
    };
    // The record is built from UTF-8, so a key taken from the record's text is compared as the
    // same text after the export writes and reads it back.
    for (const auto& [key, value] : values) r.set(key, QString::fromUtf8(value));
    return r;
}
}  // namespace

// The same data file exported three ways: with a complete deployment record (its depth
// overridden by --depth), with no record, and with the plain position and clock options only.
// Each file keeps every rule of the table that holds for it and every time and value.
TEST_F(Export, NetCdfKeepsEveryRuleOfADataCentre)
{
    const QString source = fixture(QStringLiteral("datafiles/data/0_KVR_0473_120000.000"));
    const QString recordFile = home() + QStringLiteral("/Deployment.ini");
    const DeploymentRecord record = completeRecord();
    // Written and read back before the export uses it, so a failure to round-trip is reported here
    // and not as a rule mismatch.
    record.write(recordFile);
    ASSERT_EQ(DeploymentRecord::read(recordFile), record);
    // An empty missing() means every key has a value, so every "{key}" in the Full rules has a
    // record value to fill it.
    ASSERT_TRUE(record.missing().isEmpty()) << record.missing().join(',').toStdString();
    const ReaderRows rows = readerRows(source);

    QMap<QString, QString> full;
    // Each key's name maps to its record value, so "{title}" stands for the record's title text.
    for (const RecordKeyInfo& k : recordKeys()) full[QLatin1String(k.name)] = record.value(k.key);
    // The record's depth is 30, but --depth 20 is also given, and the option's value is what the
    // file must hold.
    full[QStringLiteral("depth")] = QStringLiteral("20");
    // The station text expected for the record's platform name "Firth of Lorn - Mooring 2".
    full[QStringLiteral("station")] = QStringLiteral("firth-of-lorn-mooring-2");
    QMap<QString, QString> plain = {{"latitude", "55.5"},
                                    {"longitude", "-5.25"},
                                    {"depth", "20"},
                                    {"utc_offset_hours", "2"},
                                    {"station", "0473 SN 4321"}};
    // No options: offset 0 and no position, so only the Bare rules, which need no latitude,
    // longitude or depth, apply.
    QMap<QString, QString> bare = {{"utc_offset_hours", "0"}, {"station", "0473 SN 4321"}};
    const struct {
        Made made;
        QStringList options;
        // A reference, so the start and end texts written at each pass land in full, plain and
        // bare themselves; the check on full after the loop reads them there.
        QMap<QString, QString>& values;
    } exports[] = {
        {Full, {"--deployment", recordFile, "--depth", "20"}, full},
        {Bare, {}, bare},
        {Plain, {"--lat", "55.5", "--lon", "-5.25", "--depth", "20", "--utc-offset", "2"}, plain},
    };
    for (const auto& e : exports) {
        SCOPED_TRACE(e.options.join(' ').toStdString());
        // Named by the Made bit: made1.nc, made2.nc and made4.nc.
        const QString nc = out_ + QStringLiteral("/made%1.nc").arg(int(e.made));
        const ProcessRun r = kvr(QStringList{"export"} + e.options + QStringList{"-o", nc, source});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        // The offset text of each map: "2" for Full and Plain, "0" for Bare.
        const double offset = e.values[QStringLiteral("utc_offset_hours")].toDouble();
        // Coverage is expected from the reader's first and last rows after the offset is removed;
        // this sample's times increase, so the first row is the earliest.
        e.values[QStringLiteral("start")] = isoUtcText(utcSeconds(rows.times.front(), offset));
        e.values[QStringLiteral("end")] = isoUtcText(utcSeconds(rows.times.back(), offset));
        const QJsonObject d = readNetCdf(nc);
        expectDataCentreRules(d, e.made, e.values);
        // The same offset is used for the row check, so each variant must shift every time by it.
        expectReaderRows(d, rows, offset);
    }
    // 12:00 on the instrument's clock, two hours ahead of UTC.
    EXPECT_EQ(full[QStringLiteral("start")], QStringLiteral("2023-02-01T10:00:00Z"));
}

// A data variable for each channel caption of every family, with the right CF words; density
// is written as the in-situ density.
TEST_F(Export, ChannelsGetTheirStandardNamesAndUnits)
{
    const QString source = fixture(QStringLiteral("datafiles/data/0_KVR_0473_120000.000"));
    const QString nc = out_ + QStringLiteral("/m.nc");
    const ProcessRun r = kvr({QStringLiteral("export"), QStringLiteral("-o"), nc, source});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject vars = readNetCdf(nc)[QLatin1String("variables")].toObject();
    // An absent variable or attribute reads as an undefined value whose text is empty, so it fails
    // the checks below instead of stopping the test.
    auto attr = [&](const char* var, const char* name) {
        return vars[QLatin1String(var)][QLatin1String("attributes")][QLatin1String(name)];
    };
    struct Expected {
        const char* var;
        const char* units;
        const char* standardName;
    };
    const Expected channels[] = {
        {"speed", "m s-1", "sea_water_speed"},
        {"direction", "degree", "sea_water_velocity_to_direction"},
        {"pressure", "dbar", "sea_water_pressure_due_to_sea_water"},
        {"temperature", "degree_Celsius", "sea_water_temperature"},
        {"conductivity", "mS cm-1", "sea_water_electrical_conductivity"},
        {"salinity", "1", "sea_water_practical_salinity"},
        {"density", "kg m-3", "sea_water_density"},
        {"sos", "m s-1", "speed_of_sound_in_sea_water"},
    };
    for (const Expected& e : channels) {
        SCOPED_TRACE(e.var);
        EXPECT_EQ(attr(e.var, "units").toString(), QLatin1String(e.units));
        EXPECT_EQ(attr(e.var, "standard_name").toString(), QLatin1String(e.standardName));
        EXPECT_FALSE(attr(e.var, "long_name").toString().isEmpty());
    }
    // The anomaly the reader gives, plus 1000.
    const ReaderRows rows = readerRows(source);
    // Finds the reader's DENSITY column so that the first exported density can be compared with
    // the first anomaly.
    const int density = int(rows.captions.indexOf(QStringLiteral("DENSITY")));
    ASSERT_GE(density, 0);
    // Exact equality: the export adds exactly 1000 to the anomaly, with no other change.
    EXPECT_EQ(vars[QLatin1String("density")][QLatin1String("values")][0].toDouble(),
              rows.values[size_t(density)][0] + 1000);
    // Shows that the stored number is the in-situ density and not the anomaly on its own.
    EXPECT_GT(vars[QLatin1String("density")][QLatin1String("values")][0].toDouble(), 1000);
}

// No channel of any family goes without its CF words: a quantity has a standard name from the
// table; an instrument's count that CF has no name for qualifies the quantity it stands behind.
TEST(CfChannels, EveryCaptionOfEveryFamilyIsDescribed)
{
    // Families 2 and 7 are walked by each of their parameter sets; every other family uses set 0
    // only.
    std::vector<std::pair<int, int>> sets;  // family, parameter set
    for (int family = 1; family <= FamilyCount; ++family)
        if (family != 2 && family != 7) sets.emplace_back(family, 0);
    for (const ParameterSetInfo& set : parameterSets())
        if (set.family == 2 || set.family == 7) sets.emplace_back(set.family, set.code);
    int described = 0;
    for (const auto& [family, set] : sets) {
        // All captions of the set are gathered first, so a channel can be checked against the
        // other captions of its own set.
        QStringList captions;
        for (const ChannelLabel& label : channelLabels(family, set))
            captions.append(QString::fromLatin1(label.caption));
        for (const ChannelLabel& label : channelLabels(family, set)) {
            SCOPED_TRACE(std::to_string(family) + " " + std::to_string(set) + " " + label.caption);
            // Described from the caption and unit alone, as the export does for each channel
            // label.
            const CfChannel cf = cfChannel(QString::fromLatin1(label.caption), QString::fromLatin1(label.unit));
            EXPECT_FALSE(cf.longName.isEmpty());
            EXPECT_FALSE(cf.units.isEmpty());
            // A channel with no standard name must qualify a caption of the same set and say so in
            // a comment.
            if (cf.standardName.isEmpty()) {
                EXPECT_TRUE(captions.contains(cf.qualifies)) << "qualifies " << cf.qualifies.toStdString();
                EXPECT_FALSE(cf.comment.isEmpty());
            }
            ++described;
        }
    }
    // The walk must reach more than 40 channels, so an empty family or parameter table cannot pass
    // the test.
    EXPECT_GT(described, 40);
}

// The instrument's own counts are ancillary to the quantity they give: an impeller's rate,
// pulses and counting time to the speed, a fluorometer's gain to its reading.
TEST_F(Export, InstrumentCountsAreAncillaryToTheirQuantity)
{
    const struct {
        const char* file;
        const char* var;
        const char* ancillary;
    } cases[] = {
        {"KVR_0347K_120000.TXT", "velocity", "impeller_speed impeller_pulses counting_time"},
        {"KVR_0529_120000.TXT", "fluorometer", "fluorometer_gain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString nc = out_ + QLatin1Char('/') + QLatin1String(c.file) + QStringLiteral(".nc");
        const ProcessRun r =
            kvr({"export", "-o", nc, fixture(QStringLiteral("datafiles/data/") + QLatin1String(c.file))});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QJsonObject vars = readNetCdf(nc)[QLatin1String("variables")].toObject();
        const QJsonObject quantity = vars[QLatin1String(c.var)][QLatin1String("attributes")].toObject();
        // The exact space-separated list, in this order.
        EXPECT_EQ(quantity[QLatin1String("ancillary_variables")].toString(), QLatin1String(c.ancillary));
        EXPECT_FALSE(quantity[QLatin1String("standard_name")].toString().isEmpty());
        // Each name in the list must also be a variable in the file.
        for (const QString& name : QString::fromLatin1(c.ancillary).split(' '))
            EXPECT_TRUE(vars.contains(name)) << name.toStdString();
    }
}

// Without a complete record the export works and says, in one line on standard error, which
// attributes a data centre will miss; the plain options give some of them.
TEST_F(Export, AnExportWithoutACompleteRecordSaysWhatADataCentreWillMiss)
{
    const QString source = fixture(QStringLiteral("datafiles/data/KVR_0936_120000.TXT"));
    const QString recordFile = home() + QStringLiteral("/Deployment.ini");
    completeRecord().write(recordFile);
    // Every attribute a data centre takes from a record, in the order the message gives them.
    const QString all =
        "title, summary, platform_name, latitude, longitude, depth, institution, creator_name, creator_email, "
        "creator_url, creator_institution, creator_country, creator_sector, publisher_name, publisher_email, "
        "publisher_url, publisher_institution, publisher_country, naming_authority, id, license, infoUrl";
    // The same list without latitude, longitude and depth, which --lat, --lon and --depth supply.
    const QString positionGiven =
        "title, summary, platform_name, institution, creator_name, creator_email, creator_url, "
        "creator_institution, creator_country, creator_sector, publisher_name, publisher_email, publisher_url, "
        "publisher_institution, publisher_country, naming_authority, id, license, infoUrl";
    // A record, with or without further options, leaves nothing to say; a CSV export says nothing
    // even without a record.
    const struct {
        QStringList options;
        QString missing;  // empty: nothing said
    } cases[] = {
        {{}, all},
        {{"--lat", "55.5", "--lon", "-5.25", "--depth", "20"}, positionGiven},
        {{"--deployment", recordFile}, {}},
        {{"--deployment", recordFile, "--lat", "10"}, {}},
        {{"--format", "csv"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        const QString out = out_ + QStringLiteral("/said.out");
        // The same output path is used by every case, so --overwrite lets each one replace the
        // last.
        const ProcessRun r = kvr(QStringList{"export", "--overwrite"} + c.options + QStringList{"-o", out, source});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        // Standard output holds only the written path and a newline.
        EXPECT_EQ(r.out, out.toLocal8Bit() + '\n');
        // The file's rejected lines come first; the one line after them.
        QList<QByteArray> said;
        // Only lines starting "A data centre" are kept, since standard error may also list the
        // file's rejected lines.
        for (const QByteArray& line : r.err.split('\n'))
            if (line.startsWith("A data centre")) said.append(line);
        const QList<QByteArray> expected = {
            ("A data centre will miss: " + c.missing + " (give them with --deployment FILE).").toUtf8()};
        // Exactly one such line when something is missing, and none otherwise.
        EXPECT_EQ(said, c.missing.isEmpty() ? QList<QByteArray>() : expected);
        // The line must be the last thing on standard error; with no line, endsWith an empty array
        // always holds.
        EXPECT_TRUE(r.err.endsWith(said.isEmpty() ? QByteArray() : said.last() + '\n')) << r.err.toStdString();
    }
    // The text itself, for the windows: none for a complete record, no brackets without a remedy.
    DeploymentRecord r = completeRecord();
    EXPECT_EQ(missingAttributesText(r), QString());
    // A key set to an empty text counts as missing.
    r.set(RecordKey::License, QString());
    r.set(RecordKey::Title, QString());
    // Missing keys are listed in key-table order, title before license, whatever order they were
    // cleared in.
    EXPECT_EQ(missingAttributesText(r), QStringLiteral("A data centre will miss: title, license."));
}

// A record named on the command line must be there and usable; the export is refused with the
// reason before anything is written.
TEST_F(Export, ABadDeploymentRecordIsRefused)
{
    const QString source = fixture(QStringLiteral("datafiles/data/KVR_0936_120000.TXT"));
    const QString bad = home() + QStringLiteral("/Bad.ini");
    // Two bad values in one file; the two cases below expect both reasons to appear in one run's
    // standard error.
    writeFile(bad, "[Deployment]\nlatitude=95\ncreator_email=nobody\n");
    const struct {
        QString record;
        QByteArray said;
    } cases[] = {
        {home() + "/Missing.ini", "is not a file"},
        {bad, "latitude: A latitude lies between -90 and 90 degrees."},
        {bad, "creator_email: An e-mail address reads name@domain."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said.toStdString());
        const QString out = out_ + QStringLiteral("/refused.nc");
        const ProcessRun r = kvr({"export", "--deployment", c.record, "-o", out, source});
        // The refusal gives exit code 1 for a record that is missing and for one with bad values
        // alike.
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(c.said)) << r.err.toStdString();
        // The refusal comes before the output is created.
        EXPECT_FALSE(QFileInfo::exists(out));
    }
}

TEST_F(Export, ValuesAreWrittenAsTheFileHoldsThemAndTextsAreGaps)
{
    // The csv check below lists times :00, :01, :02, :04 and :05, so the row at :03 is the
    // rejected line.
    const QString source = fixture(QStringLiteral("export/data/KVR_0936_values.TXT"));
    const QString nc = out_ + QStringLiteral("/v.nc");
    const QString csv = out_ + QStringLiteral("/v.csv");
    ProcessRun r = kvr({QStringLiteral("export"), QStringLiteral("-o"), nc, source});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The rejected line is reported with its number and the export goes on.
    EXPECT_TRUE(r.err.contains(source.toLocal8Bit() + ":4: Invalid Data Format\n")) << r.err.toStdString();

    const QJsonArray speed =
        readNetCdf(nc)[QLatin1String("variables")][QLatin1String("speed")][QLatin1String("values")].toArray();
    // Five rows: the rejected line adds no row, and a text in a value cell gives a gap rather than
    // dropping the row.
    ASSERT_EQ(speed.size(), 5);
    EXPECT_EQ(speed[0].toDouble(), 12.47);
    EXPECT_TRUE(speed[1].isNull());
    EXPECT_TRUE(speed[2].isNull());
    EXPECT_EQ(speed[3].toDouble(), 0.1);
    // -1000 is written as it stands and is not turned into a gap.
    EXPECT_EQ(speed[4].toDouble(), -1000.0);

    r = kvr({QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("csv"), QStringLiteral("-o"), csv,
             source});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Gaps are empty fields, and numbers are written in their shortest form: -1000, not -1000.0.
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
    // An offset of -1 means the clock is one hour behind UTC, so each UTC time is the clock time
    // plus 3600 s: a clock time of 12:00:00.125 is written as 13:00:00.125Z.
    const ProcessRun r = kvr({QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("csv"),
                              QStringLiteral("--utc-offset"), QStringLiteral("-1"), QStringLiteral("-o"), csv, source});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const ReaderRows expected = readerRows(source);
    const QList<QByteArray> lines = readFile(csv).split('\n');
    EXPECT_EQ(lines.first(), "time (UTC),SPEED OF SOUND (M/SEC),AVERAGE SOS (M/SEC),PRESSURE (DBAR)");
    // One heading line, one line per reader row, and the empty piece split off after the final
    // newline.
    ASSERT_EQ(size_t(lines.size()), expected.times.size() + 2);  // heading, rows, empty after the last LF
    for (size_t i = 0; i < expected.times.size(); ++i) {
        const QList<QByteArray> fields = lines[qsizetype(i) + 1].split(',');
        ASSERT_EQ(fields.size(), 4);
        // Parsed with milliseconds, so the 125 ms steps of a free-running file are compared
        // exactly.
        const QDateTime t = QDateTime::fromString(QString::fromLatin1(fields[0]), Qt::ISODateWithMs);
        EXPECT_EQ(double(t.toMSecsSinceEpoch()) / 1000.0, expected.times[i] + 3600.0) << fields[0].constData();
        // Three value columns after the time, in the order of the reader's captions.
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
    // A date of 31 February cannot be converted, so that one line is rejected and 199 of the 200
    // rows remain.
    bytes.replace("01/02/2023 00:01:40", "31/02/2023 00:01:40");
    writeFile(file, bytes);
    DataReadReport whole;
    const DeploymentData all = readDeployment(file, whole);
    ASSERT_EQ(all.rowCount(), 199);
    ASSERT_EQ(whole.rejectCount, 1);

    // Block sizes of one row, of a size that does not divide 199, of one short of the whole,
    // exactly the whole, and larger than the whole.
    for (const qsizetype blockRows : {1, 7, 198, 199, 200, 1000}) {
        SCOPED_TRACE(blockRows);
        DataReadReport report;
        DeploymentData joined;
        // Columns are made up front so that the callback can append to each of them.
        joined.values.resize(all.values.size());
        const DeploymentData facts = readDeploymentBlocks(file, report, blockRows, [&](DeploymentData& block) {
            EXPECT_GT(block.rowCount(), 0);
            // No block is empty or longer than asked for; the last block holds whatever is left
            // over.
            EXPECT_LE(block.rowCount(), blockRows);
            EXPECT_EQ(block.captions, all.captions);
            EXPECT_EQ(block.serialNumber, QStringLiteral("77"));
            // Taken as the export takes them: the reader goes on with the facts.
            const DeploymentData rows = block.takeRows();
            joined.times.insert(joined.times.end(), rows.times.begin(), rows.times.end());
            // Bounded by both sizes, so a block with more columns than the whole read cannot index
            // past joined.
            for (size_t c = 0; c < rows.values.size() && c < joined.values.size(); ++c)
                joined.values[c].insert(joined.values[c].end(), rows.values[c].begin(), rows.values[c].end());
        });
        expectSameRows(joined, all);
        EXPECT_EQ(facts.rowCount(), 0);
        EXPECT_EQ(facts.fileName, all.fileName);
        EXPECT_EQ(facts.captions, all.captions);
        EXPECT_EQ(report.rejectCount, 1);
        ASSERT_EQ(report.rejects.size(), 1);
        // The rejected line's number is the same whatever the block size, so block edges do not
        // shift line counting.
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
    // Rebuilt from the file into the reader's own shape, so expectSameRows can compare every row.
    DeploymentData got;
    for (const QJsonValue t : vars[QLatin1String("time")][QLatin1String("values")].toArray())
        got.times.push_back(t.toDouble());
    // Columns are taken in the reader's caption order by matching instrument_caption, whatever
    // order the variable names sort in.
    for (const QString& caption : expected.captions) {
        std::vector<double>& column = got.values.emplace_back();
        for (const QString& key : vars.keys()) {
            const QJsonObject v = vars[key].toObject();
            if (v[QLatin1String("attributes")][QLatin1String("instrument_caption")].toString() != caption) continue;
            for (const QJsonValue x : v[QLatin1String("values")].toArray()) column.push_back(jsonNumber(x));
        }
    }
    expectSameRows(got, expected);
    // A long file is chunked along time in blocks of exactly ExportBlockRows rows.
    EXPECT_EQ(vars[QLatin1String("time")][QLatin1String("chunking")].toArray(), QJsonArray({double(ExportBlockRows)}));
    const QJsonObject globals = d[QLatin1String("globals")].toObject();
    EXPECT_EQ(globals[QLatin1String("time_coverage_start")].toString(), QStringLiteral("2023-02-01T00:00:00Z"));
    EXPECT_EQ(globals[QLatin1String("time_coverage_end")].toString(), isoUtcText(expected.times.back()));
    // The serial number from the file's header, kept as text.
    EXPECT_EQ(globals[QLatin1String("instrument_serial_number")].toString(), QStringLiteral("77"));

    const QString csv = out_ + QStringLiteral("/long.csv");
    r = kvr(
        {QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("csv"), QStringLiteral("-o"), csv, file});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QList<QByteArray> lines = readFile(csv).split('\n');
    // One heading line, one line per row, and the empty piece after the final newline.
    ASSERT_EQ(lines.size(), rows + 2);  // heading, rows, empty after the last LF
    // Line k holds row k - 1, so this is the last row of the first block; the next line is the
    // first row of the second block, whose pressure is 99.
    EXPECT_EQ(lines[int(ExportBlockRows)], "2023-02-01T18:12:15Z,0.5,90,10,12.5");
    EXPECT_EQ(lines[int(ExportBlockRows) + 1], "2023-02-01T18:12:16Z,0.5,90,99,12.5");
    // lines[rows] is the last row, written after the third block ends.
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

// Builds a JSON array of doubles to compare with the arrays the reader scripts give.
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
    // coordinate is true only for the strictly increasing case; the coverage start and end are the
    // earliest and latest times, not the first and last rows.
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
        // The name carries a family tag the export accepts; BadInputIsRefusedAndLeavesNoFile shows
        // that a file name without one is refused.
        const QString source = writeTimes(home() + "/KVR_0936_" + c.name + ".TXT", c.times);
        const QString nc = out_ + "/" + c.name + ".nc";
        const ProcessRun r = kvr({"export", "-o", nc, source});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QJsonObject d = readNetCdf(nc);
        const QJsonObject vars = d["variables"].toObject();
        const QJsonObject time = vars["time"].toObject();
        // Times stay in file order, repeats and backward steps included.
        EXPECT_EQ(time["values"].toArray(), c.seconds);
        EXPECT_EQ(time["attributes"]["calendar"].toString(), "proleptic_gregorian");
        QJsonArray speeds;
        for (qsizetype i = 0; i < c.seconds.size(); ++i) speeds.append(double(i + 1));
        // Speeds 1, 2, 3, ... show that the values kept the file's order along with the times.
        EXPECT_EQ(vars["speed"]["values"].toArray(), speeds);
        // Data and time share their one dimension, so each value stays paired with its time.
        EXPECT_EQ(vars["speed"]["dimensions"].toArray(), time["dimensions"].toArray());
        ASSERT_EQ(time["dimensions"].toArray().size(), 1);
        // Only a strictly increasing series takes "time" as its dimension; the others use a
        // separate sample dimension.
        EXPECT_EQ(time["dimensions"][0].toString() == "time", c.coordinate);
        // Whatever the layout: every coordinate variable strictly increases.
        for (const QString& name : vars.keys()) {
            // A coordinate variable is one whose only dimension bears its own name; all others are
            // skipped.
            if (vars[name]["dimensions"].toArray() != QJsonArray({name})) continue;
            const QJsonArray v = vars[name]["values"].toArray();
            for (qsizetype i = 1; i < v.size(); ++i)
                EXPECT_LT(v[i - 1].toDouble(), v[i].toDouble()) << name.toStdString() << " at " << i;
        }
        const QJsonObject g = d["globals"].toObject();
        // In the set-back case the earliest time is the third row, 11:59:00, not the first.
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
    // The chunk size is the file's 35 rows, not the block length.
    EXPECT_EQ(vars["time"]["chunking"].toArray(), QJsonArray({35}));
    EXPECT_EQ(vars["pressure"]["chunking"].toArray(), QJsonArray({35}));
    // With 3 as writeDeployment's second argument, row 3 holds pressure 99, the same value the
    // long file's row at ExportBlockRows holds.
    EXPECT_EQ(vars["pressure"]["values"][3].toDouble(), 99.0);
    // A few rows must give a file under 64 KiB.
    EXPECT_LT(QFileInfo(nc).size(), 64 * 1024);
}

// Without a set of sensors the program knows, a translated file's columns have no names: the
// export says so and writes nothing, rather than the times alone.
TEST_F(Export, ATranslatedFileOfAnUnknownSetIsRefusedWithTheReason)
{
    QByteArray text = readFile(fixture(QStringLiteral("datafiles/data/0_KVR_0473_120000.000")));
    // The replacement parameters line names no set the program knows, so the columns get no names.
    text.replace("Parameters installed : Speed, Direction, Pressure, Temperature And Conductivity",
                 "Parameters installed : Pressure, Temperature And Conductivity");
    const QString source = home() + QStringLiteral("/0_KVR_0473_unknown.000");
    writeFile(source, text);
    // Both formats refuse the file, each with the same reason.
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
    // The folder holds no files at all, so no temporary file is left behind either.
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
    // With --overwrite the existing file is replaced.
    r = kvr({QStringLiteral("export"), QStringLiteral("--overwrite"), QStringLiteral("-o"), out, good});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // A NetCDF-4 file is an HDF5 file, which starts with the bytes "\x89HDF".
    EXPECT_TRUE(readFile(out).startsWith("\x89HDF"));

    // An output that cannot be written: a clear message, and nothing in the folder.
    const QString locked = out_ + QStringLiteral("/locked");
    QDir().mkpath(locked);
    // Read and search permission only, so no file can be created inside.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // If the folder is still writable the process has root rights, and the locked case cannot be
    // tested.
    const bool root = QFileInfo(locked).isWritable();
    // One target whose folder does not exist, and one in the folder that cannot be written.
    for (const QString& target : {out_ + QStringLiteral("/missing/y.nc"), locked + QStringLiteral("/y.csv")}) {
        if (root && target.startsWith(locked)) continue;  // root writes anywhere
        r = kvr({QStringLiteral("export"), QStringLiteral("-o"), target, good});
        EXPECT_EQ(r.exitCode, 1) << target.toStdString();
        // Refused before the file is read: the message is a line of its own, and the first.
        EXPECT_TRUE(r.err.startsWith("kvr: Cannot create a file beside")) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(target));
    }
    // The locked folder stays empty, so no temporary file was made there either.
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
    // trap '' XFSZ ignores the size-limit signal, so a write past the limit fails with "File too
    // large" instead of killing the process; exec keeps kvr's exit code, with $0, $1 and $2 bound
    // to the program, the target and the data file.
    const ProcessRun r =
        runProgram(QStringLiteral("/bin/sh"),
                   {QStringLiteral("-c"),
                    QStringLiteral("trap '' XFSZ; ulimit -f 400; exec \"$0\" export --format csv -o \"$1\" \"$2\""),
                    kvr_, target, file});
    // A failed write is reported with exit code 1.
    EXPECT_EQ(r.exitCode, 1);
    // The operator's name for the file and the system's reason, not a temporary name.
    EXPECT_TRUE(r.err.endsWith("kvr: Cannot write \"" + target.toLocal8Bit() + "\": File too large.\n"))
        << r.err.constData();
    // Neither the target nor any temporary file remains after the failure.
    EXPECT_TRUE(QDir(out_).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(Export, AFailedNetCdfWriteLeavesNoFileBehind)
{
    // A folder where the output should go: refused before anything is written.
    const QString target = out_ + QStringLiteral("/dir.nc");
    // A folder stands at the output path; even with --overwrite it must be left as it is.
    QDir().mkpath(target);
    const ProcessRun r = kvr({QStringLiteral("export"), QStringLiteral("--overwrite"), QStringLiteral("-o"), target,
                              fixture(QStringLiteral("datafiles/data/KVR_0936_120000.TXT"))});
    EXPECT_EQ(r.exitCode, 1);
    // Only the folder remains, with no partial or temporary file beside it.
    EXPECT_EQ(QDir(out_).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("dir.nc")});
}

// The windows' save dialog offers every format and takes the one its answer asks for: by the
// name's extension, whatever the filter, or by the filter chosen; NetCDF otherwise.
TEST(ExportSaveDialog, FiltersAndTheFormatAnAnswerAsksFor)
{
    // Three filters, joined by ";;" as Qt's file dialogs expect.
    EXPECT_EQ(exportSaveFilters(), "NetCDF (*.nc);;CSV (*.csv);;ODV spreadsheet (*.txt)");
    struct Case {
        const char* path;
        const char* filter;
        ExportFormat format;
    };
    // The extension wins over the filter (".csv" under the NetCDF filter gives CSV) and is read in
    // any case (".CSV"); a name without a known extension takes the filter; with neither, NetCDF;
    // "/d/csv" has no extension at all, and ".dat" under the NetCDF filter gives NetCDF.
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
