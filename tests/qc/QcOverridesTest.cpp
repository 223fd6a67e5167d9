// An operator's flags kept beside the data file and put over the automatic ones.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <cmath>
#include <limits>

#include "core/Error.h"
#include "datafiles/DeploymentData.h"
#include "qc/QcOverrides.h"

using namespace kvr::qc;

namespace {
// A missing sample; the automatic checks flag such a row 9, and the aggregate test below shows
// that no override changes that 9.
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Fixes the author and the time of entry so that each test varies only the range, the channels,
// the flag and the reason.
Override make(double from, double to, QStringList channels, quint8 flag, QString reason)
{
    Override o;
    o.who = QStringLiteral("jsmith");
    // Given in UTC, so the written "when (UTC)" field ends in Z, as the first test expects.
    o.when = QDateTime(QDate(2026, 12, 13), QTime(22, 40, 5), QTimeZone::utc());
    o.from = from;
    o.to = to;
    o.channels = std::move(channels);
    o.flag = flag;
    o.reason = std::move(reason);
    return o;
}

// Copies the flags into ints so that the expected lists can be plain integer literals.
std::vector<int> asInts(std::span<const quint8> f) { return {f.begin(), f.end()}; }

// A file that cannot be opened yields a marker text rather than an empty array, so a failed read
// can never match real content.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}
}  // namespace

TEST(QcOverrides, TheFileKeepsEveryFieldAndReadsBackWhatWasKept)
{
    // 12:00:00.250 on 1 May 2026 of the instrument's clock.
    const double t0 = 1777636800.25;
    // The first entry spans 1800 s over two channels, and its reason holds a tab and a newline.
    // The second is a zero-length range, with from equal to to, holding non-ASCII text.
    std::vector<Override> kept{
        make(t0, t0 + 1800, {QStringLiteral("TEMPERATURE"), QStringLiteral("SALINITY")}, Fail,
             QStringLiteral("weed on the cell\tseen at recovery\nphoto 12")),
        make(t0 + 60, t0 + 60, {QStringLiteral("SPEED")}, Pass, QStringLiteral("Größe checked against the ADCP"))};
    // A non-ASCII author checks that the text encoding survives the round trip.
    kept[1].who = QStringLiteral("Åsa");
    // The header line names only the data file's name, with no directory.
    const QByteArray text = overridesText(QStringLiteral("/data/0_KVR_0473_130000.001"), kept);
    // Row 0 is the comment, row 1 the column header and row 2 the first override.
    const QList<QByteArray> lines = text.split('\n');
    EXPECT_TRUE(lines[0].startsWith("# Quality flags set by hand for 0_KVR_0473_130000.001"));
    EXPECT_EQ(lines[1], "who\twhen (UTC)\tfrom\tto\tchannels\tflag\treason");
    // The tab and the newline in the reason become spaces, so each override stays one line of
    // seven tab-separated fields. Fail is written as "bad", and the .25 s fraction appears as .250
    // on both ends of the range.
    EXPECT_EQ(lines[2],
              "jsmith\t2026-12-13T22:40:05Z\t2026-05-01 12:00:00.250\t2026-05-01 12:30:00.250\t"
              "TEMPERATURE,SALINITY\tbad\tweed on the cell seen at recovery photo 12");

    const OverridesRead read = parseOverrides(text);
    EXPECT_TRUE(read.problems.isEmpty()) << read.problems.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(read.overrides.size(), 2u);
    // Only the reason changed on writing, so the expected value is brought to what the file holds
    // before the whole override is compared.
    kept[0].reason = QStringLiteral("weed on the cell seen at recovery photo 12");
    EXPECT_EQ(read.overrides[0], kept[0]);
    EXPECT_EQ(read.overrides[1], kept[1]);

    // Edited by hand with blanks between the commas: the captions it names, the same after a
    // write (a blank one once came back as an empty caption, and was gone after the write).
    const QByteArray edited =
        "x\t2026-12-13T22:40:05Z\t2026-05-01 12:00:00.000\t2026-05-01 12:30:00.000\t"
        " TEMPERATURE , ,,SALINITY,\tbad\tby hand\n";
    // The hand-written text has neither a comment nor a header line, and the line is still read.
    const OverridesRead hand = parseOverrides(edited);
    ASSERT_EQ(hand.overrides.size(), 1u);
    // Blanks around each caption are trimmed and empty items are dropped, keeping the order.
    EXPECT_EQ(hand.overrides[0].channels, (QStringList{"TEMPERATURE", "SALINITY"}));
    // Writing the cleaned list and reading it again gives the same override.
    const OverridesRead again = parseOverrides(overridesText(QStringLiteral("data"), hand.overrides));
    ASSERT_EQ(again.overrides.size(), 1u);
    EXPECT_EQ(again.overrides[0], hand.overrides[0]);
}

TEST(QcOverrides, ADamagedLineIsNamedAndLosesNoOther)
{
    const QByteArray text =
        "# comment\n"
        "who\twhen (UTC)\tfrom\tto\tchannels\tflag\treason\n"
        "a\t2026-12-13T22:40:05Z\t2026-05-01 12:00:00.000\t2026-05-01 12:30:00.000\tSPEED\tbad\tok one\n"
        "b\t2026-12-13T22:40:05Z\t2026-05-01 12:00:00.000\tSPEED\tbad\tfield missing\n"
        "c\t2026-12-13T22:40:05Z\tyesterday\t2026-05-01 12:30:00.000\tSPEED\tbad\tbad time\n"
        "d\t2026-12-13T22:40:05Z\t2026-05-01 12:30:00.000\t2026-05-01 12:00:00.000\tSPEED\tbad\tback\n"
        "e\t2026-12-13T22:40:05Z\t2026-05-01 12:00:00.000\t2026-05-01 12:30:00.000\tSPEED\tugly\tword\n"
        "f\t2026-12-13T22:40:05Z\t2026-05-01 12:00:00.000\t2026-05-01 12:30:00.000\t\tbad\tno channel\n"
        "g\t2026-12-13T22:40:05Z\t2026-05-01 12:00:00.000\t2026-05-01 12:30:00.000\tSPEED\tbad\t \n"
        "\r\n"
        "h\t2026-12-13T22:40:05Z\t2026-05-01 12:00:00\t2026-05-01 12:30:00\tSPEED\tSuspect\tlast one\r\n";
    const OverridesRead read = parseOverrides(text);
    // Only "a" and "h" survive; each damaged line is dropped alone.
    ASSERT_EQ(read.overrides.size(), 2u);
    EXPECT_EQ(read.overrides[0].who, QStringLiteral("a"));
    EXPECT_EQ(read.overrides[1].who, QStringLiteral("h"));
    EXPECT_EQ(read.overrides[1].flag, Suspect);
    const QStringList expected{
        QStringLiteral("line 4: 6 fields where 7 belong"),
        QStringLiteral("line 5: the range \"yesterday\" to \"2026-05-01 12:30:00.000\" is no time"),
        QStringLiteral("line 6: The range ends before it starts."),
        QStringLiteral("line 7: The flag must be good, suspect or bad."),
        QStringLiteral("line 8: Choose at least one channel."),
        QStringLiteral("line 9: Give the reason, so that others can follow the judgement.")};
    // One problem per damaged line, in file order; the blank line gives none.
    EXPECT_EQ(read.problems, expected);

    // Written again, the damaged lines stay in the file as comments for the operator to mend,
    // and come back as such.
    ASSERT_EQ(read.unread.size(), 6);
    EXPECT_TRUE(read.unread[0].startsWith("b\t"));
    // The third argument writes the raw text of the unread lines back as comment lines with their
    // tabs kept.
    const QByteArray rewritten = overridesText(QStringLiteral("x"), read.overrides, read.unread);
    EXPECT_TRUE(rewritten.contains("\n# not read: c\t2026-12-13T22:40:05Z\tyesterday\t"));
    // Those comment lines are recognised on reading and land in unread again, not in problems.
    const OverridesRead again = parseOverrides(rewritten);
    EXPECT_EQ(again.overrides, read.overrides);
    EXPECT_EQ(again.unread, read.unread);
    EXPECT_TRUE(again.problems.isEmpty());
}

TEST(QcOverrides, TheOperatorWinsInTheAggregateButAMissingValueStaysMissing)
{
    kvr::DeploymentData data;
    data.captions = {QStringLiteral("TEMPERATURE"), QStringLiteral("PRESSURE")};
    data.times = {0, 10, 20, 30, 40, 50, 60, 70};
    //                        a spike at 30, a gap at 40
    data.values = {{10, 10.1, 10.2, 25, NaN, 10.3, 10.4, 10.5}, {5, 5, 5, 5, 5, 5, 5, 5}};
    ChannelThresholds limits;
    // Only the spike test is set: suspect at 3, fail at 6.
    limits.limits.spike = {3, 6};
    // A lowercase caption still reaches TEMPERATURE, and the SPEED entry touches nothing, because
    // that channel is absent. With samples 10 s apart, the ranges 20–40, 35–60 and 0–10 cover rows
    // 2–4, 4–6 and 0–1.
    const std::vector<Override> overrides{
        make(20, 40, {QStringLiteral("temperature")}, Pass, QStringLiteral("a real front")),
        make(35, 60, {QStringLiteral("TEMPERATURE"), QStringLiteral("SPEED")}, Fail, QStringLiteral("fouled")),
        make(0, 10, {QStringLiteral("PRESSURE")}, Suspect, QStringLiteral("on deck"))};

    const std::vector<ChannelFlags> automatic = checkDeployment(data, {limits, limits});
    // Row 2 (10.2) lies 7.4 from the mean of its neighbours 10.1 and 25, which is past the fail
    // limit of 6. Rows 3 and 5 border the gap and stay unevaluated (2), as do the ends. The
    // missing row is 9.
    EXPECT_EQ(asInts(automatic[0].aggregate), (std::vector<int>{2, 1, 4, 2, 9, 2, 1, 2}));

    const std::vector<ChannelFlags> flags = flagDeployment(data, {limits, limits}, overrides);
    // Later overrides over earlier ones; the tests themselves keep what they found.
    EXPECT_EQ(asInts(flags[0].aggregate), (std::vector<int>{2, 1, 1, 1, 9, 4, 4, 2}));
    EXPECT_EQ(flags[0].tests, automatic[0].tests);
    // Constant pressure passes the spike test in the middle, and the Suspect override replaces
    // even the unevaluated 2 at row 0.
    EXPECT_EQ(asInts(flags[1].aggregate), (std::vector<int>{3, 3, 1, 1, 1, 1, 1, 2}));

    std::vector<quint8> aggregate = automatic[0].aggregate;
    // Works on the aggregate in place. It returns, for each row, the index of the override that
    // set its flag, or -1 where none did. Row 4 lies in two ranges but stays -1 because its value
    // is missing.
    const std::vector<int> by =
        applyOverrides(data.times, data.values[0], QStringLiteral("TEMPERATURE"), overrides, aggregate);
    EXPECT_EQ(aggregate, flags[0].aggregate);
    EXPECT_EQ(by, (std::vector<int>{-1, -1, 0, 0, -1, 1, 1, -1}));
}

TEST(QcOverrides, KeptBesideTheDataFileThroughTheSafeWriter)
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("0_KVR_0473_130000.001"));
    // The overrides file is the data path with ".flags.txt" appended.
    const QString kept = overridesFile(data);
    EXPECT_EQ(kept, data + QStringLiteral(".flags.txt"));
    // A file that does not exist reads as an empty list, not as an error.
    EXPECT_TRUE(readOverrides(data).overrides.empty());

    const std::vector<Override> overrides{make(0, 10, {QStringLiteral("SPEED")}, Fail, QStringLiteral("snagged"))};
    writeOverrides(data, overrides);
    EXPECT_EQ(readOverrides(data).overrides, overrides);

    // Nothing left to keep: the file goes.
    writeOverrides(data, {});
    EXPECT_FALSE(QFile::exists(kept));

    // A link in its place is not written through; a FIFO is refused at once, not waited on.
    const QString other = dir.filePath(QStringLiteral("other.txt"));
    {
        QFile f(other);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    // A symbolic link at the overrides path points at another file.
    ASSERT_TRUE(QFile::link(other, kept));
    EXPECT_THROW(writeOverrides(data, overrides), kvr::Error);
    // The refused write left the link's target untouched.
    EXPECT_EQ(readAll(other), QByteArray("keep me"));
    ASSERT_TRUE(QFile::remove(kept));
    // POSIX named pipe at the same path; opening one for reading could otherwise block.
    ASSERT_EQ(::mkfifo(QFile::encodeName(kept).constData(), 0600), 0);
    EXPECT_THROW(readOverrides(data), kvr::Error);
}
