/*
 * Tests the data-file reader in two ways: through the frame's open handler FileOpen1Accept, and
 * directly through ReadDataFile and its report. Inputs are fixture files or files written into the
 * per-test home directory. ReaderHost adds to the recording host a log of every frame call the
 * reader makes: enabling and disabling file open, opening a window by name and closing display
 * windows. Tests can therefore check the order of those calls. bufferRows flattens the shared
 * sample buffer into tab-joined text, so a whole read compares as one list. State and host persist
 * between reads, so looping tests call resetState and replace the host before each case.
 */
#include <gtest/gtest.h>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>

#include "core/AppState.h"
#include "core/DateTimeFormat.h"
#include "core/Error.h"
#include "core/Families.h"
#include "core/ParameterSets.h"
#include "core/Paths.h"
#include "datafiles/DataReader.h"
#include "support/TestSupport.h"

using namespace kvr;
using namespace kvr::test;

namespace {
// Also records what the reader asks of the frame, in order.
class ReaderHost : public RecordingHost {
public:
    // Each override only appends a short event string; the tests compare whole sequences such as
    // close, disable, close, enable.
    void setFileOpenEnabled(bool enabled) override { events.append(enabled ? "enable" : "disable"); }
    void openWindowByName(const QString& name) override { events.append("open " + name); }
    void closeDisplayWindows() override { events.append("close"); }
    QStringList events;
};

// Builds one string per stored row: date and time as text, then one field for each entry of
// ChannelNames. Buffer slots beyond the channel count are left out, so the row width follows the
// captions and not the buffer width.
QStringList bufferRows()
{
    const auto& s = state();
    const auto& b = s.Samples;
    QStringList out;
    for (int r = 0; r < b.SampleCount; ++r) {
        QStringList fields{dateText(b.date(r)), timeText(b.time(r))};
        for (int k = 0; k < s.ChannelNames.size(); ++k) fields.append(b.value(k, r));
        out.append(fields.join(u'\t'));
    }
    return out;
}

// The status panel and the error texts carry the absolute path with native separators, so expected
// paths are built the same way rather than from the relative fixture path.
QString fullName(const QString& path) { return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()); }

// Counts the entries under /proc/self/fd, the Linux list of this process's open descriptors. Equal
// counts before and after a failed read show that the reader closed its file.
int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

// Each test gets a fresh home from HomeTest and host_ as the frame. Only
// UserDisplayRestoredAfterTheRows installs another host, and it puts host_ back before it ends.
class DataReader : public HomeTest {
protected:
    void SetUp() override
    {
        HomeTest::SetUp();
        // host_ is a member, so the later assignments host_ = ReaderHost() clear its logs in place
        // and the registered pointer stays valid.
        setHost(&host_);
    }
    // A user display of one scroll window, restored after every read.
    void writeUserDisplay()
    {
        // One display holding a single form styled MDIScroll. After a read the reader reopens it
        // by name, which shows as "open MDIScroll" in the events; tests that skip this see no open
        // event.
        writeFile(paths::settingsFile(), "[Display 1]\r\nForm Screens=1\r\nForm Style 1=MDIScroll\r\n");
    }
    // Counts how often the invalid-format text appears in the log kept for status panel 0; in
    // these tests that equals the number of rejected lines.
    int invalidLines() const { return int(host_.statusLog[0].count(QStringLiteral("Invalid Data Format"))); }
    ReaderHost host_;
};
}  // namespace

TEST_F(DataReader, EveryFamilyLayout)
{
    struct Case {
        const char* file;
        QStringList captions;
        int parameterSet;  // -1: not touched
        int invalid;
        QStringList rows;
    };
    const QStringList f7{"SPEED", "DIRECTION", "PRESSURE", "TEMPERATURE", "CONDUCTIVITY", "SALINITY", "DENSITY", "SOS"};
    // The family tag in each file name picks the layout. A line that ends early leaves its last
    // field empty, as in the second 0471 row. The bom_lf file has a byte-order mark and bare LF
    // endings, and its non-ASCII text is kept. The untagged plain_capture file yields no captions
    // and no rows.
    const Case cases[] = {
        {"KVR_0347K_120000.TXT",
         {"IMPELLER SPEED", "VELOCITY", "PULSES", "TIME"},
         -1,
         3,
         {"01/02/2023\t12:00:00\t1.23\t0.45\t123\t10.5\tK", "01/02/2023\t12:00:02\t1.25\t0.46\t124\t10.6"}},
        {"0_KVR_0471_120000.000",
         {"SPEED", "DIRECTION"},
         27,
         0,
         {"01/02/2023\t12:00:00\t0.512\t123.4", "01/02/2023\t12:00:01\t0.600\t"}},
        {"0_KVR_0473_120000.000",
         f7,
         4,
         0,
         {"01/02/2023\t12:00:00\t1.234\t123.4\t10.12\t15.234\t42.123\t35.123\t25.123\t1500.12",
          "01/02/2023\t12:00:01\t1.235\t124.4\t10.13\t15.235\t42.124\t35.124\t25.124\t1500.13"}},
        {"KVR_0915_120000.TXT",
         {"CONDUCTIVITY", "TEMPERATURE", "PRESSURE", "SALINITY", "DENSITY", "SOS"},
         -1,
         1,
         {"01/02/2023\t12:00:00\t42.123\t15.234\t10.12\t35.1\t1025.3\t1500.12",
          "01/02/2023\t12:00:01\t42.124\t15.235\t10.13\t35.2\t1025.4\t"}},
        {"KVR_0936_120000.TXT", {"SPEED"}, -1, 1, {"01/02/2023\t12:00:00\t0.512", "01/02/2023\t12:00:02\t0.514"}},
        {"KVR_0936_bom_lf.TXT",
         {"SPEED"},
         -1,
         0,
         {QString::fromUtf8("01/02/2023\t12:00:00\t0.5\u00b0"), QString::fromUtf8("01/02/2023\t12:00:01\t\u20ac1")}},
        {"KVR_0938_120000.TXT",
         {"SPEED X", "SPEED Y"},
         -1,
         1,
         {"12/03/2023\t12:00:00\t0.10\t-0.20", "12/03/2023\t12:00:01\t0.11\t-0.21"}},
        {"KVR_0529_120000.TXT",
         {"FLUOROMETER", "GAIN"},
         -1,
         0,
         {"01/02/2023\t12:00:00\t1.234\t10", "01/02/2023\t12:00:01\t1.235\t30", "01/02/2023\t12:00:02\t1.236\t100"}},
        {"0_KVR_PLXII_TRIP.TXT",
         {"SPEED OF SOUND", "AVERAGE SOS", "PRESSURE"},
         -1,
         1,
         {"01/02/2023\t12:00:00\t1500.12\t1500.10\t10.5", "02/02/2023\t13:30:00\t1500.14\t1500.12\t10.7\t1"}},
        {"plain_capture.TXT", {}, -1, 0, {}},
        {"KVR_0347K_empty.TXT", {"IMPELLER SPEED", "VELOCITY", "PULSES", "TIME"}, -1, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // State, parameter set and host logs are reset so that one case's rows, captions or events
        // cannot leak into the next. The -1 shows which layouts leave the parameter set alone.
        resetState();
        state().ParameterSet = -1;
        host_ = ReaderHost();
        const QString path = fixture(QStringLiteral("datafiles/data/") + QLatin1String(c.file));
        FileOpen1Accept(path);
        EXPECT_EQ(state().ChannelNames, c.captions);
        EXPECT_EQ(state().ParameterSet, c.parameterSet);
        EXPECT_EQ(invalidLines(), c.invalid);
        EXPECT_EQ(bufferRows(), c.rows);
        EXPECT_EQ(host_.status(1), fullName(path));
        // After every read the action flags are back to a single 0, and the reset and user-display
        // request flags are clear.
        EXPECT_EQ(state().ActionFlags, QVector<qint32>{0});
        EXPECT_EQ(state().ResetOnRead, 0);
        EXPECT_EQ(state().UserDisplayRequest, 0);
        // No user display is written here, so the frame sees close, disable, close, enable and no
        // window is opened by name.
        EXPECT_EQ(host_.events, (QStringList{"close", "disable", "close", "enable"}));
        // The stored family is loaded again at the end.
        EXPECT_EQ(state().InstrumentFamily, 1);
    }
}

TEST_F(DataReader, SlotsBeyondTheChannelsKeepTheirReset)
{
    FileOpen1Accept(fixture(QStringLiteral("datafiles/data/0_KVR_0471_120000.000")));
    ASSERT_EQ(state().Samples.SampleCount, 2);
    // Family 2 gives two channels. Slot 1 of row 1 is empty because that line ends early. Slot 2
    // lies outside the channels and keeps the reset text 0.000 in both rows.
    EXPECT_EQ(state().Samples.value(1, 1), QString());
    EXPECT_EQ(state().Samples.value(2, 0), QStringLiteral("0.000"));
    EXPECT_EQ(state().Samples.value(2, 1), QStringLiteral("0.000"));
}

TEST_F(DataReader, FreeRunningTimeStamps)
{
    struct Case {
        const char* file;
        QList<qint64> offsets;  // ms after the start stamp
        int invalid;
    };
    // Offsets advance in whole milliseconds: steps of 125, or steps of 333, so the fourth row
    // lands at 999 and not 1000. The FREE0 and FREEX files leave every row on the start stamp and
    // count all four lines invalid.
    const Case cases[] = {
        {"0_KVR_PLXII_FREE8.TXT", {0, 125, 250, 375}, 0},
        {"0_KVR_PLXII_FREE3.TXT", {0, 333, 666, 999}, 0},
        {"0_KVR_PLXII_FREE0.TXT", {0, 0, 0, 0}, 4},
        {"0_KVR_PLXII_FREEX.TXT", {0, 0, 0, 0}, 4},
    };
    // The start stamp in milliseconds, parsed with the same date-time format the rows use;
    // subtracting it turns each row into an offset.
    const qint64 start = toMilliseconds(*parseDateTime(u"01/02/2023 12:00:00"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        resetState();
        host_ = ReaderHost();
        FileOpen1Accept(fixture(QStringLiteral("datafiles/data/") + QLatin1String(c.file)));
        const auto& b = state().Samples;
        ASSERT_EQ(b.SampleCount, 4);
        QList<qint64> offsets;
        // Date and time are stored apart as a day number and a fraction of a day; their sum is the
        // full stamp.
        for (int r = 0; r < b.SampleCount; ++r) offsets.append(toMilliseconds(b.date(r) + b.time(r)) - start);
        EXPECT_EQ(offsets, c.offsets);
        // Even after three steps, row 3's date is still a whole day number, so the offset went
        // into the time part.
        EXPECT_EQ(b.date(3), std::trunc(b.date(3)));
        EXPECT_EQ(invalidLines(), c.invalid);
        EXPECT_EQ(state().ChannelNames.size(), 3);
        QStringList values;
        for (int r = 0; r < b.SampleCount; ++r)
            values.append(QStringList{b.value(0, r), b.value(1, r), b.value(2, r)}.join(u'|'));
        // The third value keeps its trailing tab and "extra" text. The fourth row has only slot 2
        // filled, with slots 0 and 1 empty.
        EXPECT_EQ(values, (QStringList{"1500.12|1500.10|10.5", "1500.13|1500.11|10.6", "1500.14|1500.12|10.7\textra",
                                       "||1500.15"}));
    }
}

TEST_F(DataReader, FreeRunningBadStartEndsTheRead)
{
    writeUserDisplay();
    const QString path = fixture(QStringLiteral("datafiles/data/0_KVR_PLXII_BADSTART.TXT"));
    // Descriptor count taken before the read, compared after the exception to show the file was
    // closed.
    const int fds = openDescriptors();
    try {
        FileOpen1Accept(path);
        FAIL() << "no error";
    } catch (const Error& e) {
        // The error names both the bad start stamp and the full path.
        EXPECT_TRUE(e.text().contains(QStringLiteral("41/02/2023 12:00:00"))) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(fullName(path))) << e.text().toStdString();
    }
    EXPECT_EQ(openDescriptors(), fds);
    EXPECT_EQ(state().Samples.SampleCount, 0);
    // The read fails before any row is stored: the display is not closed a second time and
    // MDIScroll is not reopened, though a user display exists. File open is enabled again all the
    // same.
    EXPECT_EQ(host_.events, (QStringList{"close", "disable", "enable"}));
}

TEST_F(DataReader, MissingFile)
{
    writeUserDisplay();
    const QString path = home() + QStringLiteral("/Data/KVR_0347K_nothere.TXT");
    try {
        FileOpen1Accept(path);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.text().contains(fullName(path))) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QStringLiteral("No such file"))) << e.text().toStdString();
    }
    EXPECT_EQ(state().Samples.SampleCount, 0);
    EXPECT_EQ(state().ResetOnRead, 0);
    // The failed open leaves status panel 1 without a path.
    EXPECT_EQ(host_.status(1), QString());
    EXPECT_EQ(host_.events, (QStringList{"close", "disable", "enable"}));
}

TEST_F(DataReader, UserDisplayRestoredAfterTheRows)
{
    writeUserDisplay();
    // Records the row count at the moment the display window is opened, which proves the display
    // comes back only after the rows are stored.
    struct Host : ReaderHost {
        void openWindowByName(const QString& name) override
        {
            ReaderHost::openWindowByName(name);
            rowsSeen = state().Samples.SampleCount;
        }
        int rowsSeen = -1;
    } host;
    setHost(&host);
    FileOpen1Accept(fixture(QStringLiteral("datafiles/data/KVR_0529_120000.TXT")));
    EXPECT_EQ(host.events, (QStringList{"close", "disable", "close", "open MDIScroll", "enable"}));
    EXPECT_EQ(host.rowsSeen, 3);

    // A name without a tag: the windows come back over the cleared buffer.
    host.events.clear();
    FileOpen1Accept(fixture(QStringLiteral("datafiles/data/plain_capture.TXT")));
    EXPECT_EQ(host.events, (QStringList{"close", "disable", "close", "open MDIScroll", "enable"}));
    EXPECT_EQ(host.rowsSeen, 0);
    // The untagged read leaves two action flags, not the single 0 seen after tagged reads.
    EXPECT_EQ(state().ActionFlags.size(), 2);
    // The local host is destroyed when this test ends, so host_ is registered again to leave no
    // pointer to it behind.
    setHost(&host_);
}

TEST_F(DataReader, NoRowOfAPreviousReadSurvives)
{
    FileOpen1Accept(fixture(QStringLiteral("datafiles/data/0_KVR_0473_120000.000")));
    ASSERT_EQ(state().Samples.SampleCount, 2);
    FileOpen1Accept(fixture(QStringLiteral("datafiles/data/KVR_0936_120000.TXT")));
    EXPECT_EQ(state().Samples.SampleCount, 2);
    EXPECT_EQ(state().Samples.value(0, 0), QStringLiteral("0.512"));
    // Slot 1 holds the reset 0.000 and not the family 7 file's second value, so the earlier
    // eight-channel rows were cleared.
    EXPECT_EQ(state().Samples.value(1, 0), QStringLiteral("0.000"));
    EXPECT_EQ(state().ChannelNames, QStringList{"SPEED"});
}

TEST_F(DataReader, BufferKeepsTheNewest1439Rows)
{
    for (const int lines : {1439, 1440, 3000}) {
        SCOPED_TRACE(lines);
        resetState();
        host_ = ReaderHost();
        QByteArray text;
        int banners = 0;
        for (int i = 0; i < lines; ++i) {
            // Banners fall at i = 250, 750, 1250, …, giving three banners for 1439 or 1440 lines
            // and six for 3000. Each one must count as exactly one invalid line.
            if (i % 500 == 250) {
                text += "#BANNER\r\n";
                ++banners;
            }
            // The time is i seconds as a fraction of a day, so every row has a distinct stamp to
            // check.
            const QString time = timeText(double(i) / 86400.0);
            // Fields from 0: the date is in field 5, the time in 6 and the value in 8, the layout
            // of the 0936 family.
            text += "#\ta\tb\tc\td\t01/02/2023\t" + time.toLatin1() + "\te\tv" + QByteArray::number(i) + "\t\r\n";
        }
        // The KVR_0936 tag in the file name selects that family's layout.
        const QString path = home() + QStringLiteral("/KVR_0936_long.TXT");
        writeFile(path, text);
        FileOpen1Accept(path);
        const auto& b = state().Samples;
        // For 3000 lines, 1439 rows are kept: file rows 1561 to 2999.
        const int kept = std::min(lines, 1439);
        ASSERT_EQ(b.SampleCount, kept);
        EXPECT_EQ(invalidLines(), banners);
        for (int r = 0; r < kept; ++r) {
            // Buffer row r holds file row lines − kept + r, so the oldest rows are dropped from
            // the front and the order is kept.
            const int i = lines - kept + r;
            ASSERT_EQ(b.value(0, r), QStringLiteral("v%1").arg(i)) << r;
            ASSERT_EQ(timeText(b.time(r)), timeText(double(i) / 86400.0)) << r;
        }
    }
}

// The reader tells what it read without telling the operator anything itself: lines read,
// rows stored and each rejected line's number and reason, the first twenty in full.
TEST_F(DataReader, ReportNumbersEveryRejectedLineWithItsReason)
{
    const QByteArray row = "#\ta\tb\tc\td\t01/02/2023\t12:00:00\te\t1\t\r\n";
    const struct {
        const char* name;
        QByteArray text;
        qint64 lines;
        qint64 rows;
        QList<QPair<qint64, LineFault>> rejects;
    } cases[] = {
        {"KVR_0936_x.TXT",
         row + "#\ta\tb\tc\td\t31/02/2023\t12:00:00\r\n" + row + "#\ta\tb\tc\td\t01/02/2023\t25:00:00\r\n" +
             "#\ta\tb\tc\td\t01/02/2023\t12:00:00\t" + QByteArray(40000, 'x') + "\r\n\r\n",
         6,
         2,
         {{2, LineFault::Date}, {4, LineFault::Time}, {5, LineFault::TooLong}, {6, LineFault::Date}}},
        {"0_KVR_0471_x.000",
         "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\nnot a date\t1\t\r\n",
         8,
         0,
         {{8, LineFault::DateTime}}},
        {"0_KVR_PLXII_x.TXT",
         readFile(fixture(QStringLiteral("datafiles/data/0_KVR_PLXII_FREE0.TXT"))),
         8,
         4,
         {{5, LineFault::Rate}, {6, LineFault::Rate}, {7, LineFault::Rate}, {8, LineFault::Rate}}},
        {"no_tag.TXT", row, 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetState();
        QByteArray text = c.text;
        // Reads from memory through ReadDataFile itself, with no frame handler and no file on
        // disk.
        QBuffer file(&text);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const DataReadReport r = ReadDataFile(file, QString::fromLatin1(c.name));
        EXPECT_EQ(r.linesRead, c.lines);
        EXPECT_EQ(r.rowsStored, c.rows);
        EXPECT_EQ(r.rejectCount, c.rejects.size());
        QList<QPair<qint64, LineFault>> seen;
        for (const RejectedLine& l : r.rejects) seen.append({l.line, l.reason});
        EXPECT_EQ(seen, c.rejects);
        // ReadDataFile reports only through its return value; it posts nothing to the status
        // panel.
        EXPECT_TRUE(host_.statusLog[0].isEmpty());
    }

    // However many lines fail, twenty are kept and the rest counted.
    QByteArray blank(100000, '\n');
    QBuffer file(&blank);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const DataReadReport r = ReadDataFile(file, QStringLiteral("KVR_0936_blank.TXT"));
    EXPECT_EQ(r.rejectCount, 100000);
    ASSERT_EQ(r.rejects.size(), DataReadReport::KeptRejects);
    // Line numbers start at 1 and every blank line fails, so the last kept reject is line
    // KeptRejects.
    EXPECT_EQ(r.rejects.last().line, DataReadReport::KeptRejects);
}

TEST_F(DataReader, OverlongLineIsRejected)
{
    const QByteArray row = "#\ta\tb\tc\td\t01/02/2023\t12:00:00\te\t";
    const QString path = home() + QStringLiteral("/KVR_0936_overlong.TXT");
    // The middle line carries about 100000 digits in its value field; it is rejected whole, and
    // the lines on both sides still read.
    writeFile(path, row + "1\t\r\n" + row + QByteArray(100000, '9') + "\t\r\n" + row + "3\t\r\n");
    FileOpen1Accept(path);
    EXPECT_EQ(bufferRows(), (QStringList{"01/02/2023\t12:00:00\t1", "01/02/2023\t12:00:00\t3"}));
    EXPECT_EQ(invalidLines(), 1);
}

TEST_F(DataReader, EveryTagFoundRunsItsLayout)
{
    // Family 1 reads every line; family 5 then finds the file at its end.
    const QString path = home() + QStringLiteral("/KVR_0347K_0936_x.TXT");
    // The name carries both the 0347K and the 0936 tags; the content is the 0347K fixture.
    writeFile(path, readFile(fixture(QStringLiteral("datafiles/data/KVR_0347K_120000.TXT"))));
    FileOpen1Accept(path);
    EXPECT_EQ(state().Samples.SampleCount, 2);
    EXPECT_EQ(state().Samples.value(0, 1), QStringLiteral("1.25"));
    // The rows and invalid count match the 0347K fixture read on its own in EveryFamilyLayout.
    EXPECT_EQ(invalidLines(), 3);
}

TEST_F(DataReader, TranslatedHeaders)
{
    struct Case {
        const char* name;
        const char* file;
        QByteArray text;
        int parameterSetBefore;
        int parameterSet;
        int rows;
    };
    // Four header lines come before the "Parameters installed" line that the reader translates
    // into a set.
    const QByteArray head = "h1\r\nh2\r\nh3\r\nh4\r\n";
    const QByteArray tail = "Calibrated ascii data\r\nDate Time\t\r\n01/02/2023 12:00:00\t1\t2\t\r\n";
    // Direction text gives 27 under family 2 and 2 under family 7. Unmatched text keeps the set
    // already there. A header cut short changes nothing and stores no rows. A header with no data
    // still sets 11.
    const Case cases[] = {
        {"family 2, direction", "0_KVR_0471_1.000", head + "Parameters installed : Speed And Direction\r\n" + tail, 0,
         27, 1},
        {"family 7, direction", "0_KVR_0473_1.000", head + "Parameters installed : Speed And Direction\r\n" + tail, 0,
         2, 1},
        {"family 7, no text matches", "0_KVR_0473_1.000",
         head + "Parameters installed : Pressure, Temperature And Conductivity\r\n" + tail, 9, 9, 1},
        {"header cut short", "0_KVR_0471_1.000", "h1\r\nh2\r\n", 12, 12, 0},
        {"no data lines", "0_KVR_0471_1.000", head + "Parameters installed : Speed Only\r\nCalibrated ascii data\r\n",
         0, 11, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetState();
        state().ParameterSet = c.parameterSetBefore;
        const QString path = home() + QLatin1Char('/') + QLatin1String(c.file);
        writeFile(path, c.text);
        FileOpen1Accept(path);
        EXPECT_EQ(state().ParameterSet, c.parameterSet);
        EXPECT_EQ(state().Samples.SampleCount, c.rows);
        // Captions are filled even when no rows are stored.
        EXPECT_FALSE(state().ChannelNames.isEmpty());
    }
}

// What the translation writes, the reader reads back: for every parameter set a family lists,
// the translated file names that set and gives one channel, captioned, per value column.
TEST_F(DataReader, TranslatedFilesOfEveryParameterSetReadBackWithTheirChannels)
{
    for (const ParameterSetInfo& set : parameterSets()) {
        // Family 0 sets have no translated logs and are skipped.
        if (set.family == 0) continue;
        SCOPED_TRACE(testing::Message() << "family " << set.family << ", parameter set " << set.code);
        const auto logFixture = [&](int code) {
            return fixture(QStringLiteral("seawater/data/family%1_set%2.000").arg(set.family).arg(code));
        };
        QString source = logFixture(set.code);
        // Family 2's sets with direction are translated from logs that carry family 7's codes.
        for (const ParameterSetInfo& other : parameterSets())
            if (!QFile::exists(source) && other.family != set.family && QByteArrayView(other.text) == set.text)
                source = logFixture(other.code);
        ASSERT_TRUE(QFile::exists(source)) << source.toStdString();
        const QString tag = QString::fromLatin1(familyInfo(set.family).tag);
        // The copy is named with the family tag so that FileOpen1Accept reads it with that
        // family's layout.
        const QString copy = home() + QStringLiteral("/0") + tag + QStringLiteral("120000.000");
        // QFile::copy does not overwrite an existing file, so any copy left by the previous set is
        // removed first.
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(source, copy));
        // Cleared so that a matching code can only come from the file just read.
        state().ParameterSet = 0;
        FileOpen1Accept(copy);
        EXPECT_EQ(state().ParameterSet, set.code);
        // Sets with derived values add three channels after the listed fields.
        const qsizetype channels = set.fields.size() + (set.derived() ? 3 : 0);
        ASSERT_EQ(state().ChannelNames.size(), channels);
        ASSERT_GT(state().Samples.SampleCount, 0);
        // Only the first row is checked: two stamp fields plus one non-empty field per channel.
        const QStringList row = bufferRows().first().split(u'\t');
        EXPECT_EQ(row.size(), 2 + channels);
        for (qsizetype k = 0; k < channels; ++k) EXPECT_FALSE(row[2 + k].isEmpty()) << k;
        EXPECT_EQ(state().ChannelNames[0], "SPEED");
    }
}

TEST(ReadSummary, WhatWasReadShownAndRejected)
{
    DataReadReport r;
    r.linesRead = 3003;
    r.rowsStored = 3000;
    // The same two rejects apply to every summary case below.
    r.reject(4, LineFault::Date);
    r.reject(9, LineFault::TooLong);
    const struct {
        qint64 linesRead, rowsStored, rowsShown;
        const char* text;
    } cases[] = {
        {3003, 3000, 1439, "3003 lines read, newest 1439 of 3000 rows shown, 2 lines rejected"},
        {12, 10, 10, "12 lines read, 10 rows shown, 2 lines rejected"},
        {1, 1, 1, "1 line read, 1 row shown, 2 lines rejected"},
        {0, 0, 0, "0 lines read, 0 rows shown, 2 lines rejected"},
    };
    for (const auto& c : cases) {
        r.linesRead = c.linesRead;
        r.rowsStored = c.rowsStored;
        // The newest N of M wording appears only when fewer rows are shown than stored, and a
        // count of 1 takes the singular.
        EXPECT_EQ(readSummaryText(r, c.rowsShown), c.text);
    }
    EXPECT_EQ(rejectListLines(r), QStringList({"Line 4: date", "Line 9: line too long"}));

    // Only the first rejects are kept; the rest are counted and said to be missing.
    DataReadReport many;
    for (int i = 1; i <= DataReadReport::KeptRejects + 5; ++i) many.reject(i, LineFault::Time);
    const QStringList lines = rejectListLines(many);
    // KeptRejects listed lines plus one note for the five left out.
    ASSERT_EQ(lines.size(), DataReadReport::KeptRejects + 1);
    EXPECT_EQ(lines.first(), "Line 1: time");
    EXPECT_EQ(lines.last(), "... and 5 more, not listed");
    // The summary counts all 25 rejects, not only the ones listed.
    EXPECT_TRUE(readSummaryText(many, 0).endsWith("25 lines rejected"));
}
