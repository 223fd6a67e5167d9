// A capture read line by line as it is stored must leave the buffer and the whole-capture series
// exactly as reading the finished file does.
#include <gtest/gtest.h>
#include <QFile>
#include <cmath>

#include "core/AppState.h"
#include "core/DateTimeFormat.h"
#include "datafiles/DataReader.h"
#include "datafiles/DeploymentData.h"
#include "datafiles/LiveCapture.h"
#include "support/TestSupport.h"

using namespace kvr;
using namespace kvr::test;

namespace {
QStringList bufferRows()
{
    const auto& s = state();
    const auto& b = s.Samples;
    QStringList out;
    for (int r = 0; r < b.SampleCount; ++r) {
        QStringList fields{dateText(b.date(r)), timeText(b.time(r))};
        for (int k = 0; k < ChannelSlots; ++k) fields.append(b.value(k, r));
        out.append(fields.join(u'\t'));
    }
    return out;
}

// The lines of a file as the capture hands them on: without their line ends.
QList<QByteArray> linesOf(const QByteArray& bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    for (QByteArray& l : lines)
        if (l.endsWith('\r')) l.chop(1);
    return lines;
}

void expectSameSeries(const DeploymentData& live, const DeploymentData& read)
{
    EXPECT_EQ(live.captions, read.captions);
    EXPECT_EQ(live.units, read.units);
    ASSERT_EQ(live.times, read.times);
    ASSERT_EQ(live.values.size(), read.values.size());
    for (size_t c = 0; c < live.values.size(); ++c) {
        ASSERT_EQ(live.values[c].size(), read.values[c].size());
        for (size_t i = 0; i < live.values[c].size(); ++i) {
            const double a = live.values[c][i], b = read.values[c][i];
            EXPECT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << "channel " << c << " row " << i;
        }
    }
}

struct LiveCase {
    int family;
    const char* fixture;
};
void PrintTo(const LiveCase& c, std::ostream* os) { *os << c.fixture; }

class LiveCaptureTable : public HomeTest, public ::testing::WithParamInterface<LiveCase> {};
}  // namespace

// Every captured family's fixture, rejects and all: the buffer, its channels, the counts and the
// series are those of a read of the file.
TEST_P(LiveCaptureTable, ReadsEachLineAsTheFileReadDoes)
{
    const LiveCase c = GetParam();
    const QString path = fixture(QString::fromLatin1(c.fixture));
    const QByteArray bytes = readFile(path);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    state().Samples.forgetRows();
    ResetApplicationData();
    const DataReadReport read = ReadDataFile(file, path);
    const QStringList expectedRows = bufferRows();
    const QStringList expectedNames = state().ChannelNames;
    const QStringList expectedUnits = state().ChannelUnits.mid(0, expectedNames.size());
    DataReadReport deploymentReport;
    const DeploymentData whole = readDeployment(path, deploymentReport);

    // Another file's rows and channels are in the buffer when the capture starts.
    state().Samples.append(45000.5,
                           {QStringLiteral("9"), QStringLiteral("9"), QStringLiteral("9"), QStringLiteral("9"),
                            QStringLiteral("9"), QStringLiteral("9")},
                           6);
    LiveCapture live;
    live.start(c.family, path);
    for (const QByteArray& line : linesOf(bytes)) live.take(line);

    EXPECT_EQ(bufferRows(), expectedRows);
    EXPECT_EQ(state().ChannelNames, expectedNames);
    EXPECT_EQ(state().ChannelUnits.mid(0, expectedNames.size()), expectedUnits);
    EXPECT_EQ(live.report().rowsStored, read.rowsStored);
    EXPECT_EQ(live.report().rejectCount, read.rejectCount);
    ASSERT_EQ(live.report().rejects.size(), read.rejects.size());
    for (int i = 0; i < read.rejects.size(); ++i) {
        EXPECT_EQ(live.report().rejects[i].line, read.rejects[i].line);
        EXPECT_EQ(live.report().rejects[i].reason, read.rejects[i].reason);
    }
    expectSameSeries(*live.series(), whole);
    EXPECT_TRUE(live.problem().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Families, LiveCaptureTable,
                         ::testing::Values(LiveCase{1, "datafiles/data/KVR_0347K_120000.TXT"},
                                           LiveCase{3, "datafiles/data/KVR_0915_120000.TXT"},
                                           LiveCase{4, "datafiles/data/0_KVR_PLXII_FREE3.TXT"},
                                           LiveCase{4, "datafiles/data/0_KVR_PLXII_FREE0.TXT"},
                                           LiveCase{4, "datafiles/data/0_KVR_PLXII_TRIP.TXT"},
                                           LiveCase{5, "datafiles/data/KVR_0936_120000.TXT"},
                                           LiveCase{6, "datafiles/data/KVR_0938_120000.TXT"},
                                           LiveCase{8, "datafiles/data/KVR_0529_120000.TXT"}));

// A long capture rolls through the buffer as a read does: the newest rows, in order.
TEST_F(HomeTest, ALiveCaptureLongerThanTheBufferKeepsItsNewestRows)
{
    QByteArray bytes;
    for (int i = 0; i < 3000; ++i)
        bytes += QStringLiteral("#%1\tA\tB\tC\tD\t01/02/2023\t%2:%3:%4\tE\t%5\t\r\n")
                     .arg(i)
                     .arg(12 + i / 3600)
                     .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                     .arg(i % 60, 2, 10, QLatin1Char('0'))
                     .arg(i)
                     .toLatin1();
    const QString path = home() + QStringLiteral("/KVR_0936_long.TXT");
    writeFile(path, bytes);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ReadDataFile(file, path);
    const QStringList expected = bufferRows();
    ASSERT_EQ(expected.size(), state().Samples.lines() - 1);

    LiveCapture live;
    live.start(5, path);
    for (const QByteArray& line : linesOf(bytes)) live.take(line);
    EXPECT_EQ(bufferRows(), expected);
    EXPECT_EQ(live.series()->rowCount(), 3000);
}

// Family 4 makes a file per sampling block: each starts its layout again, the buffer keeps the
// new file's rows only (as opening it would), and a start that does not convert is said, not read.
TEST_F(HomeTest, EachSamplingBlockIsReadAsAFileOfItsOwn)
{
    const QByteArray first = readFile(fixture(QStringLiteral("datafiles/data/0_KVR_PLXII_FREE3.TXT")));
    const QByteArray second = readFile(fixture(QStringLiteral("datafiles/data/0_KVR_PLXII_TRIP.TXT")));
    const QString secondPath = home() + QStringLiteral("/1_KVR_PLXII_second.TXT");
    writeFile(secondPath, second);
    QFile file(secondPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ReadDataFile(file, secondPath);
    const QStringList expected = bufferRows();
    ASSERT_FALSE(expected.isEmpty());

    LiveCapture live;
    live.start(4, QStringLiteral("/data/0_KVR_PLXII_1.TXT"));
    for (const QByteArray& line : linesOf(first)) live.take(line);
    const auto firstSeries = live.series();
    const qint64 firstRows = firstSeries->rowCount();
    ASSERT_GT(firstRows, 0);
    live.newFile(QStringLiteral("/data/1_KVR_PLXII_1.TXT"));
    for (const QByteArray& line : linesOf(second)) live.take(line);
    EXPECT_EQ(bufferRows(), expected);
    EXPECT_EQ(live.fileName(), QStringLiteral("/data/1_KVR_PLXII_1.TXT"));
    EXPECT_EQ(firstSeries->rowCount(), firstRows) << "the first block's series stays as it was";

    live.newFile(QStringLiteral("/data/2_KVR_PLXII_1.TXT"));
    for (const QByteArray& line : linesOf(readFile(fixture(QStringLiteral("datafiles/data/0_KVR_PLXII_BADSTART.TXT")))))
        live.take(line);
    EXPECT_EQ(state().Samples.SampleCount, 0);
    EXPECT_TRUE(live.problem().contains(QStringLiteral("41/02/2023"))) << live.problem().toStdString();
}

// A line longer than the reader takes is rejected as too long under its own number, as the
// read of the finished file rejects it, and the lines around it are read.
TEST_F(HomeTest, ALiveLineTooLongIsRejectedAsTheFileReadRejectsIt)
{
    const QByteArray good = "#1\tA\tB\tC\tD\t01/02/2023\t12:00:01\tE\t0.5\t";
    const QByteArray longLine = "#2\tA\tB\tC\tD\t01/02/2023\t12:00:02\tE\t" + QByteArray(40 * 1024, '7') + '\t';
    const QByteArray bytes = good + "\r\n" + longLine + "\r\n" + good + "\r\n";
    const QString path = home() + QStringLiteral("/KVR_0936_long_line.TXT");
    writeFile(path, bytes);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const DataReadReport read = ReadDataFile(file, path);
    ASSERT_EQ(read.rejects.size(), 1);

    LiveCapture live;
    live.start(5, path);
    for (const QByteArray& line : linesOf(bytes)) live.take(line);
    ASSERT_EQ(live.report().rejects.size(), 1);
    EXPECT_EQ(live.report().rejects[0].line, read.rejects[0].line);
    EXPECT_EQ(live.report().rejects[0].reason, LineFault::TooLong);
    EXPECT_EQ(read.rejects[0].reason, LineFault::TooLong);
    EXPECT_EQ(live.report().rowsStored, read.rowsStored);
}

// Rows whose clock went back stay in the buffer but not in the series, which a chart needs in
// time order; a stopped capture reads nothing more.
TEST_F(HomeTest, ALiveSeriesStaysInTimeOrder)
{
    LiveCapture live;
    live.start(5, QStringLiteral("/data/KVR_0936_x.TXT"));
    for (const char* line :
         {"#1\tA\tB\tC\tD\t01/02/2023\t12:00:02\tE\t1\t", "#2\tA\tB\tC\tD\t01/02/2023\t12:00:01\tE\t2\t",
          "#3\tA\tB\tC\tD\t01/02/2023\t12:00:03\tE\t3\t"})
        live.take(QByteArrayView(line));
    EXPECT_EQ(state().Samples.SampleCount, 3);
    EXPECT_EQ(live.series()->rowCount(), 2);
    EXPECT_EQ(live.rowsOutOfOrder(), 1);
    live.stop();
    live.take(QByteArrayView("#4\tA\tB\tC\tD\t01/02/2023\t12:00:04\tE\t4\t"));
    EXPECT_EQ(state().Samples.SampleCount, 3);
}
