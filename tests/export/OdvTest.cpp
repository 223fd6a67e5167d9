#include <gtest/gtest.h>

#include "ExportFixture.h"
#include "datafiles/DeploymentData.h"
#include "export/DeploymentExport.h"

using namespace kvr;
using namespace kvr::test;

namespace {
class Odv : public KvrExport {};
}  // namespace

// A captured file with a text that is no number, an empty value and a rejected line; position,
// depth and clock offset from the plain options, which are the record's keys.
TEST_F(Odv, EveryLineOfASmallFile)
{
    const QString source = fixture(QStringLiteral("export/data/KVR_0936_values.TXT"));
    const QString odv = out_ + QStringLiteral("/v.txt");
    const ProcessRun r = kvr({"export", "--format", "odv", "--lat", "55.5", "--lon", "-5.25", "--depth", "20",
                              "--utc-offset", "2", "-o", odv, source});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(source.toLocal8Bit() + ":4: Invalid Data Format\n")) << r.err.toStdString();
    const QByteArray row = "KVR_0936_values.TXT\t0936 KVR_0936_values\t*\t";
    const QList<QByteArray> expected = {
        "//<DataField>Ocean</DataField>",
        "//<DataType>TimeSeries</DataType>",
        "//latitude: 55.5",
        "//longitude: -5.25",
        "//depth: 20",
        "//utc_offset_hours: 2",
        "Cruise\tStation\tType\tyyyy-mm-ddThh:mm:ss.sss\tLongitude [degrees_east]\tLatitude [degrees_north]\t"
        "Bot. Depth [m]\tDepth [m]\tSPEED [M/SEC]",
        // 12:00 on a clock two hours ahead of UTC; the bottom's depth is not known.
        row + "2023-02-01T10:00:00.000\t-5.25\t55.5\t\t20\t12.47",
        row + "2023-02-01T10:00:01.000\t-5.25\t55.5\t\t20\t",  // "abc": a gap
        row + "2023-02-01T10:00:02.000\t-5.25\t55.5\t\t20\t",  // empty
        row + "2023-02-01T10:00:04.000\t-5.25\t55.5\t\t20\t0.1",
        row + "2023-02-01T10:00:05.000\t-5.25\t55.5\t\t20\t-1000",
        "",
    };
    const QList<QByteArray> lines = readFile(odv).split('\n');
    ASSERT_EQ(lines.size(), expected.size()) << readFile(odv).constData();
    for (qsizetype i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
}

// The record names the cruise and the station; every key it gives is a comment line, a tab or
// line end in a value breaking no column. Milliseconds of a fast free-running file are kept.
TEST_F(Odv, TheRecordNamesCruiseAndStation)
{
    const QString source = fixture(QStringLiteral("datafiles/data/0_KVR_PLXII_FREE8.TXT"));
    const QString odv = out_ + QStringLiteral("/f.txt");
    ExportOptions options;
    options.format = ExportFormat::Odv;
    options.record.set(RecordKey::Title, QStringLiteral("Sound\tspeed\nat the sill"));
    options.record.set(RecordKey::PlatformName, QStringLiteral("Sill mooring"));
    options.record.set(RecordKey::Project, QStringLiteral("North Sea 2023"));
    options.record.set(RecordKey::CreatorEmail, QStringLiteral("ops@example.org"));
    options.record.set(RecordKey::UtcOffsetHours, QStringLiteral("-1"));
    DataReadReport report;
    exportFile(source, odv, options, report);
    DataReadReport whole;
    const DeploymentData data = readDeployment(source, whole);

    const QList<QByteArray> lines = readFile(odv).split('\n');
    ASSERT_EQ(lines.size(), 2 + 5 + 1 + data.rowCount() + 1);
    EXPECT_EQ(lines.mid(2, 5), QList<QByteArray>({"//title: Sound speed at the sill", "//platform_name: Sill mooring",
                                                  "//project: North Sea 2023", "//creator_email: ops@example.org",
                                                  "//utc_offset_hours: -1"}));
    EXPECT_EQ(lines[7],
              "Cruise\tStation\tType\tyyyy-mm-ddThh:mm:ss.sss\tLongitude [degrees_east]\tLatitude [degrees_north]\t"
              "Bot. Depth [m]\tSPEED OF SOUND [M/SEC]\tAVERAGE SOS [M/SEC]\tPRESSURE [DBAR]");
    for (qsizetype i = 0; i < data.rowCount(); ++i) {
        const QList<QByteArray> fields = lines[8 + i].split('\t');
        ASSERT_EQ(fields.size(), 10) << i;
        EXPECT_EQ(fields.mid(0, 3), QList<QByteArray>({"North Sea 2023", "Sill mooring", "*"}));
        // UTC is the clock plus one hour; no position without the record's.
        QByteArray time = isoUtcText(data.times[size_t(i)] + 3600).toLatin1();
        time.chop(1);  // "Z"
        if (!time.contains('.')) time += ".000";
        EXPECT_EQ(fields[3], time) << i;
        EXPECT_EQ(fields.mid(4, 3), QList<QByteArray>({"", "", ""}));
    }
    EXPECT_TRUE(lines[9].contains("\t2023-02-01T13:00:00.125\t")) << lines[9].constData();
}
