/*
 * Tests the reading and export of a numbered file set as one time series. `numberedSet` picks a
 * file's siblings, and `readDeploymentSet` joins their rows and keeps a reject report for each
 * file. The `kvr export` child is then checked to print each reject under its own file and to
 * write the joined rows as CSV or NetCDF. Each test compares against `concatenated`, which reads
 * every file on its own through `readDeployment` and appends the results. Sets whose files overlap
 * in time, repeat, or come from another instrument are refused before any output exists.
 */
#include <gtest/gtest.h>
#include <QJsonArray>
#include <cmath>

#include "ExportFixture.h"
#include "core/Error.h"
#include "datafiles/DeploymentData.h"
#include "export/DeploymentExport.h"

using namespace kvr;
using namespace kvr::test;

namespace {
class Series : public KvrExport {};

// The whole reads of files, one after another.
DeploymentData concatenated(const QStringList& files)
{
    // Starts empty, so the channel count is taken from the files themselves.
    DeploymentData all;
    for (const QString& file : files) {
        DataReadReport report;
        // The per-file report is discarded, because reject lines are checked separately through
        // the reports of `readDeploymentSet`.
        const DeploymentData part = readDeployment(file, report);
        // Each file's channel count decides the width of `all`, so channel c of every part lands
        // in the same column.
        all.values.resize(part.values.size());
        all.times.insert(all.times.end(), part.times.begin(), part.times.end());
        for (size_t c = 0; c < part.values.size(); ++c)
            all.values[c].insert(all.values[c].end(), part.values[c].begin(), part.values[c].end());
    }
    return all;
}

// Gives the line numbers of a report's rejects, in the order the report lists them.
QList<qint64> rejectLines(const DataReadReport& report)
{
    QList<qint64> out;
    for (const RejectedLine& r : report.rejects) out.append(r.line);
    return out;
}
}  // namespace

TEST_F(Series, NumberedSetIsTheExistingNumberedFilesInNumberOrder)
{
    const QString d = home() + QStringLiteral("/log/");
    // Only names of the form stem plus three-digit extension make up a set. The four-digit,
    // one-digit, `.TXT` and `.nc` names, and the stems ending `_2` and `_10`, must all stay
    // outside the `_1` set.
    for (const char* name : {"0_KVR_0473_1.010", "0_KVR_0473_1.000", "0_KVR_0473_1.002", "0_KVR_0473_1.001",
                             "0_KVR_0473_1.0001", "0_KVR_0473_1.1", "0_KVR_0473_1.TXT", "0_KVR_0473_1.000.nc",
                             "0_KVR_0473_10.000", "0_KVR_0473_2.000", "Header.Txt"})
        writeTranslated(d + QLatin1String(name), 0, 1);
    // Ordered by number, not by creation order, with the gap from 003 to 009 simply skipped.
    const QStringList one = {d + "0_KVR_0473_1.000", d + "0_KVR_0473_1.001", d + "0_KVR_0473_1.002",
                             d + "0_KVR_0473_1.010"};
    const struct {
        QString file;
        QStringList set;
    } cases[] = {
        {d + "0_KVR_0473_1.000", one},
        {d + "0_KVR_0473_1.010", one},  // any member gives the whole set
        {d + "0_KVR_0473_2.000", {d + "0_KVR_0473_2.000"}},
        {d + "0_KVR_0473_10.000", {d + "0_KVR_0473_10.000"}},
        {d + "0_KVR_0473_1.TXT", {d + "0_KVR_0473_1.TXT"}},
        {d + "0_KVR_0473_1.0001", {d + "0_KVR_0473_1.0001"}},  // no extension the translation gives
        {d + "0_KVR_0473_1.005", {d + "0_KVR_0473_1.005"}},    // no such file
        {d + "Header.Txt", {d + "Header.Txt"}},
    };
    // Each case is traced, so a failure names the file that was asked about.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        EXPECT_EQ(numberedSet(c.file), c.set);
    }
}

// Three numbered files, rejects in the first and the last: one series in file order, each
// reject under its own file's name and line number, for the graph and for every export.
TEST_F(Series, ThreeFilesAreOneSeriesWithEachFilesRejects)
{
    const QString d = home() + QStringLiteral("/log/");
    // 100 + 100 + 50 rows less 1 + 0 + 2 rejects gives the 247 rows asserted below.
    const QString a = writeTranslated(d + "0_KVR_0473_1.000", 0, 100, {10});
    const QString b = writeTranslated(d + "0_KVR_0473_1.001", 100, 100);
    const QString c = writeTranslated(d + "0_KVR_0473_1.002", 200, 50, {5, 20});
    // Asking from the middle file must still give the whole set, first to last.
    const QStringList files = numberedSet(b);
    ASSERT_EQ(files, QStringList({a, b, c}));
    const DeploymentData expected = concatenated(files);
    ASSERT_EQ(expected.rowCount(), 247);

    QList<std::pair<QString, DataReadReport>> reports;
    const DeploymentData set = readDeploymentSet(files, reports);
    EXPECT_EQ(set.times, expected.times);
    ASSERT_EQ(set.values.size(), expected.values.size());
    for (size_t ch = 0; ch < set.values.size(); ++ch) EXPECT_EQ(set.values[ch], expected.values[ch]) << ch;
    EXPECT_EQ(set.serialNumber, QStringLiteral("77"));
    ASSERT_EQ(reports.size(), 3);
    // The reject line numbers are 8 past the reject indices handed to `writeTranslated`: 10
    // becomes 18, 5 becomes 13, 20 becomes 28.
    const QList<QList<qint64>> lines = {{18}, {}, {13, 28}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(reports[i].first, files[i]);
        EXPECT_EQ(rejectLines(reports[i].second), lines[i]) << i;
    }

    const QString csv = out_ + QStringLiteral("/set.csv");
    // Standard output carries only the written path. Standard error carries one `path:line:`
    // message per reject.
    ProcessRun r = kvr({"export", "--format", "csv", "-o", csv, a, b, c});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, csv.toLocal8Bit() + '\n');
    for (const QByteArray& line :
         {a.toLocal8Bit() + ":18: Invalid Data Format\n", c.toLocal8Bit() + ":13: Invalid Data Format\n",
          c.toLocal8Bit() + ":28: Invalid Data Format\n"})
        EXPECT_TRUE(r.err.contains(line)) << line.constData() << r.err.constData();
    // The middle file has no rejects, so its path followed by a colon must not appear at all.
    EXPECT_FALSE(r.err.contains(b.toLocal8Bit() + ':')) << r.err.constData();
    const QList<QByteArray> rows = readFile(csv).split('\n');
    // 247 rows plus the heading plus the empty piece after the final line feed give 249.
    ASSERT_EQ(rows.size(), expected.rowCount() + 2);  // heading, rows, empty after the last LF
    for (qsizetype i = 0; i < expected.rowCount(); ++i) {
        const double t = expected.times[size_t(i)];
        // The fourth column is the row's offset in seconds from `TranslatedStart`, so it also
        // confirms that the rows follow one another across the file seams.
        ASSERT_EQ(rows[i + 1],
                  isoUtcText(t).toLatin1() + ",0.5,90," + QByteArray::number(qint64(t - TranslatedStart)) + ",12.5")
            << i;
    }

    const QString nc = out_ + QStringLiteral("/set.nc");
    r = kvr({"export", "-o", nc, a, b, c});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject vars = readNetCdf(nc)["variables"].toObject();
    QJsonArray times;
    for (const double t : expected.times) times.append(t);
    // NetCDF times must equal the per-file reads joined in order, with the rejected rows absent.
    EXPECT_EQ(vars["time"]["values"].toArray(), times);
}

// Files given out of time order, twice, or of another instrument are refused with both files
// named, before anything is written under the output name, in every format and for the graph.
TEST_F(Series, FilesThatDoNotFollowOneAnotherAreRefusedNamingBoth)
{
    const QString d = home() + QStringLiteral("/log/");
    const QString a = writeTranslated(d + "0_KVR_0473_1.000", 0, 100);
    // `a` covers seconds 0 to 99 and `b` covers 50 to 149, so `b` starts inside `a`. The expected
    // text gives `a`'s end as 00:01:39, its last row.
    const QString b = writeTranslated(d + "0_KVR_0473_1.001", 50, 100);
    const QString other = fixture(QStringLiteral("datafiles/data/KVR_0936_120000.TXT"));
    const struct {
        const char* name;
        QStringList files;
        QString text;
    } cases[] = {
        {"overlap",
         {a, b},
         "\"" + b + "\" starts at 01/02/2023 00:00:50, before \"" + a + "\" ends (01/02/2023 00:01:39)"},
        {"backward",
         {b, a},
         "\"" + a + "\" starts at 01/02/2023 00:00:00, before \"" + b + "\" ends (01/02/2023 00:02:29)"},
        {"twice", {a, a}, "\"" + a + "\" starts at 01/02/2023 00:00:00, before \"" + a + "\" ends"},
        {"other instrument", {a, other}, "\"" + other + "\" holds other channels than \"" + a + "\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QList<std::pair<QString, DataReadReport>> reports;
        try {
            readDeploymentSet(c.files, reports);
            // Reached only if the read does not throw, which would make the refusal missing.
            ADD_FAILURE() << "read";
        } catch (const Error& e) {
            EXPECT_TRUE(e.text().contains(c.text)) << e.text().toStdString();
        }
        for (const char* format : {"netcdf", "csv", "odv"}) {
            SCOPED_TRACE(format);
            const QString target = out_ + QStringLiteral("/refused");
            const ProcessRun r = kvr(QStringList{"export", "--format", format, "-o", target} + c.files);
            // Each format must fail with the same wording the library throws.
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_TRUE(r.err.contains(c.text.toLocal8Bit())) << r.err.constData();
            // The output folder must stay empty, so no part-written file is left behind under the
            // output name.
            EXPECT_EQ(entries(out_), QStringList()) << "nothing written";
        }
    }

    // A file that starts in the second the one before ends follows it, as rows of one time do.
    const QString touching = writeTranslated(d + "0_KVR_0473_2.000", 99, 10);
    QList<std::pair<QString, DataReadReport>> reports;
    // `touching` starts at second 99, the second of `a`'s last row, and is accepted: 100 + 10
    // rows.
    EXPECT_EQ(readDeploymentSet({a, touching}, reports).rowCount(), 110);
}

// The rows of a series go to the writer in blocks of the export's length whatever the files'
// lengths: a short first file does not make every NetCDF chunk short.
TEST_F(Series, AShortFirstFileLeavesTheBlocksWhole)
{
    const QString d = home() + QStringLiteral("/log/");
    // Five rows more than one block, so the second file alone spans a block seam.
    const int rows = int(ExportBlockRows) + 5;
    const QString a = writeTranslated(d + "0_KVR_0473_1.000", 0, 10);
    const QString b = writeTranslated(d + "0_KVR_0473_1.001", 10, rows);
    const QString nc = out_ + QStringLiteral("/long.nc");
    const ProcessRun r = kvr({"export", "-o", nc, a, b});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject vars = readNetCdf(nc)["variables"].toObject();
    // The chunk length follows `ExportBlockRows`, not the 10 rows of the first file.
    EXPECT_EQ(vars["time"]["chunking"].toArray(), QJsonArray({double(ExportBlockRows)}));
    const QJsonArray times = vars["time"]["values"].toArray();
    const QJsonArray pressure = vars["pressure"]["values"].toArray();
    ASSERT_EQ(times.size(), rows + 10);
    ASSERT_EQ(pressure.size(), rows + 10);
    for (qsizetype i = 0; i < times.size(); ++i) {
        // Times step by one second from `TranslatedStart` and pressure equals the index, so no row
        // is lost or repeated at the file seam (row 10) or at the block seam.
        ASSERT_EQ(times[i].toDouble(), TranslatedStart + double(i)) << i;
        ASSERT_EQ(pressure[i].toDouble(), double(i)) << i;
    }
}
