/*
 * Tests the export command's dataset mode, which writes one NetCDF file per deployment and an
 * ERDDAP datasets.xml fragment into a campaign directory. The first test runs the command-line
 * tool and checks each NetCDF file, read back as JSON, against the fragment's variable list and
 * globals. The second checks that an existing fragment stops the export unless --overwrite is
 * given. The third calls exportDataset directly with record metadata and checks the fragment's ID
 * and texts. The KvrExport fixture supplies the helpers that write translated logs, run the tool
 * and read the outputs back.
 */
#include <gtest/gtest.h>
#include <QJsonArray>

#include "ExportFixture.h"
#include "datafiles/DeploymentData.h"
#include "export/DeploymentExport.h"
#include "export/ErddapDataset.h"

using namespace kvr;
using namespace kvr::test;

namespace {
// Empty subclass, so these tests form their own gtest suite named Dataset while reusing the
// KvrExport fixture.
class Dataset : public KvrExport {};

// ERDDAP's data type of a variable as netCDF4 reads it.
QString erddapType(const QString& dtype)
{
    // Maps the dtype text read for a NetCDF variable to the type name the fragment must give, e.g.
    // float64 becomes double; '|S' byte strings and Python str both become String, and any
    // unlisted dtype is compared unchanged.
    if (dtype == QLatin1String("float64")) return QStringLiteral("double");
    if (dtype == QLatin1String("float32")) return QStringLiteral("float");
    if (dtype == QLatin1String("int32")) return QStringLiteral("int");
    if (dtype == QLatin1String("int16")) return QStringLiteral("short");
    if (dtype == QLatin1String("int8")) return QStringLiteral("byte");
    if (dtype.startsWith(QLatin1String("|S")) || dtype == QLatin1String("<class 'str'>"))
        return QStringLiteral("String");
    return dtype;
}

// The value of a variable's or the dataset's attribute in the fragment.
QString fragmentAttribute(const QJsonObject& attributes, const char* name)
{
    // A missing attribute falls through the defaulted lookups to an empty string, so callers can
    // test isEmpty instead of presence.
    return attributes[QLatin1String(name)].toObject()[QLatin1String("value")].toString();
}
}  // namespace

// Two deployments, one of them a numbered set given by its second file: one NetCDF file each,
// holding every row, and a fragment that an XML parser reads, naming every variable of every
// file once with its type and ERDDAP's names and the station variable first in the subset.
TEST_F(Dataset, TwoDeploymentsAndTheirErddapFragment)
{
    const QString log = home() + QStringLiteral("/log/");
    const QString a0 = writeTranslated(log + "0_KVR_0473_1.000", 0, 100);
    const QString a1 = writeTranslated(log + "0_KVR_0473_1.001", 100, 50, {3});
    const QString other = fixture(QStringLiteral("datafiles/data/KVR_0936_120000.TXT"));
    const QString dir = home() + QStringLiteral("/campaign");  // made by the export
    const ProcessRun r =
        kvr({"export", "--dataset", dir, "--lat", "55.5", "--lon", "-5.25", "--depth", "20", a1, other, a0});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString first = dir + "/0_KVR_0473_1.000.nc", second = dir + "/KVR_0936_120000.TXT.nc",
                  fragment = dir + "/datasets.xml";
    EXPECT_EQ(r.out, (first + '\n' + second + '\n' + fragment + '\n').toLocal8Bit());
    // The bad row is only a warning; the exit code stays 0.
    EXPECT_TRUE(r.err.contains(a1.toLocal8Bit() + ":11: Invalid Data Format\n")) << r.err.constData();
    // Printed because no record metadata was given; the last test shows the note absent once a
    // record is set.
    EXPECT_TRUE(r.err.contains("ERDDAP also needs")) << r.err.constData();
    EXPECT_EQ(entries(dir), QStringList({"0_KVR_0473_1.000.nc", "KVR_0936_120000.TXT.nc", "datasets.xml"}));

    // Every row of each deployment.
    const QJsonObject nc1 = readNetCdf(first), nc2 = readNetCdf(second);
    QJsonArray times;
    // The set's 100 + 50 rows merge into one time variable of 149 values, offsets 0 to 149 from
    // TranslatedStart minus the dropped 103.
    for (int t = 0; t < 150; ++t)
        if (t != 103) times.append(TranslatedStart + t);
    EXPECT_EQ(nc1["variables"]["time"]["values"].toArray(), times);
    DataReadReport report;
    const DeploymentData otherRows = readDeployment(other, report);
    // The other deployment has real timestamps, so only its row count is compared with what the
    // deployment reader finds.
    EXPECT_EQ(nc2["variables"]["time"]["values"].toArray().size(), otherRows.rowCount());

    const QJsonObject xml = readDataset(fragment);
    EXPECT_EQ(xml["tag"].toString(), "dataset");
    EXPECT_EQ(xml["attributes"]["type"].toString(), "EDDTableFromNcCFFiles");
    EXPECT_EQ(xml["attributes"]["datasetID"].toString(), "campaign");
    EXPECT_EQ(xml["settings"]["fileDir"].toString(), QDir(dir).absolutePath() + '/');
    EXPECT_EQ(xml["settings"]["fileNameRegex"].toString(), ".*\\.nc");
    const QJsonObject globals = xml["globals"].toObject();
    EXPECT_EQ(globals["cdm_data_type"]["value"].toString(), "TimeSeries");
    const QJsonArray variables = xml["variables"].toArray();

    // Each file's variables, by what netCDF4 reads.
    QStringList stationDestinations;
    for (const QJsonObject& nc : {nc1, nc2}) {
        const QJsonObject vars = nc["variables"].toObject();
        for (const QString& name : vars.keys()) {
            SCOPED_TRACE(name.toStdString());
            QJsonObject found;
            int count = 0;
            // Both files' variables are searched in the one fragment list, so a name present in
            // both files must still map to exactly one entry.
            for (const QJsonValue v : variables)
                if (v["sourceName"].toString() == name) {
                    found = v.toObject();
                    ++count;
                }
            ASSERT_EQ(count, 1);
            const QJsonObject attributes = vars[name]["attributes"].toObject();
            EXPECT_EQ(found["dataType"].toString(), erddapType(vars[name]["dtype"].toString()));
            const QString standardName = attributes["standard_name"].toString();
            // Variables whose CF standard name is time, latitude, longitude or depth take that
            // fixed name as destination; all others keep their source name.
            const bool special = QStringList{"time", "latitude", "longitude", "depth"}.contains(standardName);
            EXPECT_EQ(found["destinationName"].toString(), special ? standardName : name);
            const QJsonObject added = found["attributes"].toObject();
            EXPECT_FALSE(fragmentAttribute(added, "ioos_category").isEmpty());
            if (attributes.contains("units")) {
                EXPECT_EQ(fragmentAttribute(added, "units"), attributes["units"].toString());
            }
            // A cf_role of timeseries_id marks the station variable; it is gathered from both
            // files.
            if (attributes["cf_role"].toString() == "timeseries_id")
                stationDestinations.append(found["destinationName"].toString());
        }
    }
    ASSERT_FALSE(stationDestinations.isEmpty());
    // Both files may carry the same station variable, so duplicates are dropped before comparing.
    stationDestinations.removeDuplicates();
    // subsetVariables is a comma-and-space list whose first entry must be the station variable.
    const QStringList subset = globals["subsetVariables"]["value"].toString().split(", ");
    EXPECT_EQ(subset.first(), stationDestinations.first());
    EXPECT_TRUE(subset.contains("latitude") && subset.contains("longitude")) << subset.join(' ').toStdString();
    // cdm_timeseries_variables must repeat the subset in the same order.
    EXPECT_EQ(globals["cdm_timeseries_variables"]["value"].toString(), subset.join(", "));
}

// A campaign's names are all checked before anything is written: an existing fragment stops
// the export without --overwrite, and no deployment is written then.
TEST_F(Dataset, AnExistingFragmentIsKeptWithoutOverwrite)
{
    const QString a = writeTranslated(home() + "/log/0_KVR_0473_1.000", 0, 10);
    const QString dir = out_ + QStringLiteral("/campaign");
    QDir().mkpath(dir);
    // Placeholder content, checked below to prove the fragment was left untouched.
    writeFile(dir + "/datasets.xml", "keep");
    ProcessRun r = kvr({"export", "--dataset", dir, a});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("--overwrite")) << r.err.constData();
    // No NetCDF file appears, since the name clash is found before any deployment is written.
    EXPECT_EQ(entries(dir), QStringList({"datasets.xml"}));
    EXPECT_EQ(readFile(dir + "/datasets.xml"), "keep");
    // With --overwrite the same run succeeds and replaces the placeholder with a real fragment.
    r = kvr({"export", "--overwrite", "--dataset", dir, a});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(readFile(dir + "/datasets.xml").contains("EDDTableFromNcCFFiles"));
}

// The record names the dataset and gives what ERDDAP needs; its texts, whatever characters they
// hold, reach the server as written.
TEST_F(Dataset, TheRecordNamesTheDatasetAndItsTextsStayIntact)
{
    const QString a = writeTranslated(home() + "/log/0_KVR_0473_1.000", 0, 10);
    const QString dir = out_ + QStringLiteral("/campaign");
    ExportOptions options;
    // The dots and hyphens here are expected to become underscores in datasetID.
    options.record.set(RecordKey::Id, QStringLiteral("edu.example.sill-2023"));
    // Holds XML special characters and a double hyphen, which must survive escaping and come back
    // unchanged.
    options.record.set(RecordKey::Title, QStringLiteral("Sill <north> & \"south\" -- 2023"));
    options.record.set(RecordKey::Institution, QStringLiteral("Example Institute"));
    options.record.set(RecordKey::InfoUrl, QStringLiteral("https://example.org/sill"));
    QList<std::pair<QString, DataReadReport>> reports;
    const DatasetExport result = exportDataset({a}, dir, options, reports);
    EXPECT_EQ(result.missing, QStringList());
    EXPECT_EQ(result.netCdfFiles, QStringList({dir + "/0_KVR_0473_1.000.nc"}));
    ASSERT_EQ(reports.size(), 1);

    const QJsonObject xml = readDataset(result.fragment);
    EXPECT_EQ(xml["attributes"]["datasetID"].toString(), "edu_example_sill_2023");
    const QJsonObject globals = xml["globals"].toObject();
    EXPECT_EQ(fragmentAttribute(globals, "title"), "Sill <north> & \"south\" -- 2023");
    EXPECT_EQ(fragmentAttribute(globals, "institution"), "Example Institute");
    EXPECT_EQ(fragmentAttribute(globals, "infoUrl"), "https://example.org/sill");
    // With the record filled in, the fragment holds no note about missing metadata, matching the
    // empty result.missing above.
    EXPECT_FALSE(readFile(result.fragment).contains("ERDDAP also needs"));
}
