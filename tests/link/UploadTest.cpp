// Uploads end to end: the engine's Uploader on one side of a real pseudo-terminal, the
// simulated unit on the other, files in a fresh program root.
#include <gtest/gtest.h>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QRegularExpression>

#include "LinkTestSupport.h"
#include "core/AppState.h"
#include "core/Error.h"
#include "core/Paths.h"
#include "link/UploadRules.h"
#include "link/Uploader.h"
#include "sim/Simulator.h"
#include "support/TestSupport.h"

using namespace kvr;
using kvr::test::runUntil;

namespace {
// Wire bytes, restated.
constexpr char ACK = 0x06, NAK = 0x15;

// Gathers the byte of every reply the simulator recorded, in order, so a test can compare the
// whole exchange with one expected QByteArray; the gaps between replies are checked on their own.
QByteArray repliesOf(const Simulator& sim)
{
    QByteArray out;
    for (const auto& r : sim.replies()) out.append(r.byte);
    return out;
}
}  // namespace

// Each test owns a RecordingHost and an Uploader; a Simulator exists only after start(), and the
// tests that never call it leave sim empty.
class UploadTest : public kvr::test::HomeTest {
protected:
    void SetUp() override
    {
        HomeTest::SetUp();
        // The host is set before any upload starts, so every status line lands in host.statusLog,
        // which panel0() reads.
        setHost(&host);
    }
    void TearDown() override
    {
        // The port is released even when a test stops half way through an upload, so the next test
        // can open the same pty device.
        uploader.DonePort();
        HomeTest::TearDown();
    }

    // The unit on a pty reached through COM7 of the port map; the upload started on it.
    void start(int family, SimulatorConfig config)
    {
        config.family = family;
        config.baud = 0;  // no pacing: the replies' pauses are what takes the time
        config.startDelayMs = 0;
        sim = std::make_unique<Simulator>(config);
        // open() gives the pty device of the simulated unit; the port map written next ties COM7
        // to it, which is why configurePort(7, ...) below reaches the simulator.
        const QString device = sim->open();
        test::writeFile(paths::comPortsFile(), "[Ports]\r\nCOM7=" + device.toLocal8Bit() + "\r\n");
        // Reset before connecting, so a test that waits on simDone sees only this simulator's end.
        simDone = false;
        QObject::connect(sim.get(), &Simulator::finished, [this](bool ok, const QString& summary) {
            simDone = true;
            simOk = ok;
            simSummary = summary;
        });
        sim->start();
        // The family is set before startUpload(); folder() and the expected file names in each
        // test read the same state().
        state().InstrumentFamily = family;
        uploader.configurePort(7, 19200);
        uploader.startUpload();
    }
    QString folder() const
    {
        // The family's data folder with today's date as ddMMyyyy beneath it, e.g. 15 October 2015
        // gives "15102015".
        return QDir(paths::familyDataDir(state().InstrumentFamily)).filePath(QDate::currentDate().toString("ddMMyyyy"));
    }
    QString file(const QString& name) const { return QDir(folder()).filePath(name); }
    QStringList files() const { return QDir(folder()).entryList(QDir::Files, QDir::Name); }
    QStringList panel0() const { return host.statusLog[0]; }
    // The time stamp part of the upload's names.
    QString stamp() const { return state().CurrentFileName.section('_', -1).section('.', 0, 0); }

    test::RecordingHost host;
    Uploader uploader;
    std::unique_ptr<Simulator> sim;
    bool simDone = false;
    bool simOk = false;
    QString simSummary;
};

TEST_F(UploadTest, BlockUploadOfTwoFilesStoresTranslatesAndPacesReplies)
{
    SimulatorConfig c;
    // Two logs, numbered 0 and 1, of two blocks each; the next test shows a log of n blocks being
    // n × 128 bytes.
    c.logs = {{0, Simulator::syntheticLog(2, 0, 2)}, {1, Simulator::syntheticLog(2, 1, 2)}};
    QList<bool> ended;
    QObject::connect(&uploader, &Uploader::transferEnded, [&](bool complete) { ended.append(complete); });
    start(2, c);
    // Checked straight after start, before the event loop has run, so no byte from the unit has
    // been dealt with yet.
    EXPECT_TRUE(files().isEmpty()) << "no file before the unit announces one";
    ASSERT_TRUE(runUntil([&] { return ended.size() == 1; }, 15000)) << panel0().join('\n').toStdString();
    EXPECT_TRUE(ended[0]);

    const QString t = stamp();
    // The stamp must be six digits, the HHmmss of the start.
    ASSERT_TRUE(QRegularExpression("^\\d{6}$").match(t).hasMatch()) << t.toStdString();
    EXPECT_EQ(test::readFile(file("0_KVR_0471_" + t + ".BIN")), c.logs[0].bytes);
    EXPECT_EQ(test::readFile(file("1_KVR_0471_" + t + ".BIN")), c.logs[1].bytes);

    QStringList expected;
    // Panel 0's protocol lines for one file; the mid() below compares only these leading lines,
    // because the translation messages follow them.
    for (int n : {0, 1})
        expected << "Transferring Files From Instrument" << QString("Transferring File Number %1").arg(n) << "SOH"
                 << "Block 1 Received Packet No. 1"
                 << "SOH"
                 << "Block 2 Received Packet No. 2"
                 << "EOT"
                 << "Total Blocks Sent : 2";
    const QStringList protocol = panel0().mid(0, expected.size());
    EXPECT_EQ(protocol, expected);
    EXPECT_FALSE(panel0().contains("BAD DATA"));
    // Both logs are whole logs of parameter set 27 in an empty folder: both are translated.
    EXPECT_TRUE(panel0().filter("was not translated").isEmpty()) << panel0().join('\n').toStdString();
    // The translated outputs share the log's name with the extension .000.
    for (int i : {0, 1}) {
        const QByteArray output = test::readFile(file(QString("%1_KVR_0471_%2.000").arg(i).arg(t)));
        EXPECT_TRUE(output.startsWith("DOS file : ")) << i;
        EXPECT_TRUE(output.contains("\r\nParameters installed : Speed And Direction\r\n")) << i;
    }

    // ENQ ACK, number ACK, NAK, two block ACKs, EOT ACK; for both files.
    const QByteArray perFile = QByteArray() + ACK + ACK + NAK + ACK + ACK + ACK;
    // Every reply byte, in order: six per file, twelve in all, with no extra byte between the two
    // files.
    EXPECT_EQ(repliesOf(*sim), perFile + perFile);
    // Each reply comes at least 165 ms after the one before it, even though the simulator itself
    // is not paced (baud 0).
    for (const auto& r : sim->replies()) EXPECT_GE(r.gapMs, 165) << "reply " << int(r.byte);
}

TEST(UploadProgress, TextForTheOperator)
{
    UploadProgress block;
    block.waitedMs = 72500;
    // 72500 ms is shown as 1:12; the leftover 500 ms is dropped.
    EXPECT_EQ(progressText(block), "waiting for the unit's first file, 1:12");
    block.fileNumber = 3;
    block.blocksReceived = 120;
    block.blocksRejected = 2;
    block.bytesStored = 15360;
    block.elapsedMs = 190500;
    // 15360 bytes over 190.5 s is 80.6 B/s, shown as 80; 190500 ms is 3:10.
    EXPECT_EQ(progressText(block), "file 3: 120 blocks (2 rejected), 15360 bytes, 80 B/s, 3:10");
    UploadProgress text;
    text.block = false;
    // block = false switches to the wording of a line capture; no time has passed yet, so it shows
    // 0:00.
    EXPECT_EQ(progressText(text), "waiting for the unit's first line, 0:00");
    text.linesStored = 42;
    text.bytesStored = 2210;
    text.sinceLastMs = 3400;
    // 3400 ms since the last line is shown as 3 s.
    EXPECT_EQ(progressText(text), "42 lines, 2210 bytes, last line 3 s ago");
}

TEST_F(UploadTest, ProgressAndSummaryOfABlockUpload)
{
    SimulatorConfig c;
    c.logs = {{0, Simulator::syntheticLog(3, 0, 2)}};
    // One block of file 0 arrives with a bad checksum; it is counted as rejected, and received
    // still reaches 3.
    c.badChecksum = {{0, 1}};
    QList<bool> ended;
    QObject::connect(&uploader, &Uploader::transferEnded, [&](bool complete) { ended.append(complete); });
    start(2, c);
    ASSERT_TRUE(runUntil([&] { return ended.size() == 1; }, 15000));
    const UploadProgress p = uploader.progress();
    EXPECT_EQ(p.fileNumber, 0);
    EXPECT_EQ(p.blocksReceived, 3);
    EXPECT_EQ(p.blocksRejected, 1);
    // 3 blocks of 128 bytes give 384, the figure the summary repeats.
    EXPECT_EQ(p.bytesStored, 3 * 128);
    const QString log = "0_KVR_0471_" + stamp() + ".BIN";
    // The summary lines come in order: the folder, the stored log with its size, and then what it
    // was translated into.
    ASSERT_GE(uploader.summary().size(), 3) << uploader.summary().join('\n').toStdString();
    EXPECT_EQ(uploader.summary()[0], "Folder: " + QDir::toNativeSeparators(folder()));
    EXPECT_EQ(uploader.summary()[1], log + ": 384 bytes, 3 blocks");
    EXPECT_EQ(uploader.summary()[2], log + " translated into Header.Txt and 0_KVR_0471_" + stamp() + ".000");
}

TEST_F(UploadTest, Family5StoresOnlyHashLinesWithCrLf)
{
    SimulatorConfig c;
    // A banner line and a last line that ends with a bare LF; only the '#' lines are expected in
    // the file, each ending in CRLF.
    c.capture = "KVR 936 READY\r\n#01\t15/10/2015\t13:40:01\t0.512\r\n#02\t15/10/2015\t13:40:02\t0.498\n";
    start(5, c);
    const QString name = "KVR_0936_" + stamp() + ".TXT";
    // The capture file exists as soon as the start returns, before any line has arrived.
    EXPECT_TRUE(QFile::exists(file(name))) << "created at once";
    ASSERT_TRUE(runUntil([&] { return panel0().size() == 2; }, 5000));
    // The file is closed here, before it is read back.
    uploader.finished();
    EXPECT_EQ(test::readFile(file(name)),
              QByteArray("#01\t15/10/2015\t13:40:01\t0.512\r\n#02\t15/10/2015\t13:40:02\t0.498\r\n"));
    // Panel 0 shows the first 11 characters of each stored line.
    EXPECT_EQ(panel0(), QStringList({"#01\t15/10/2", "#02\t15/10/2"}));
}

TEST_F(UploadTest, Family4SplitsSamplingBlocksAndEndsOnTimeOut)
{
    // With 546 ticks of 2 ms the capture times out about 1.1 s after the last byte.
    uploader.setTickMs(2);  // 546 ticks of 2 ms
    SimulatorConfig c;
    c.capture =
        "PELORUS II V1.2\r\n"
        "SAMPLING MODE: FREE RUN\r\n15/10/2015 13:40:01\r\n1500.12\n"
        "SAMPLING MODE: AVERAGE\r\n1501.00\r\n";
    int ended = 0;
    QObject::connect(&uploader, &Uploader::captureEnded, [&] { ++ended; });
    start(4, c);
    ASSERT_TRUE(runUntil([&] { return ended == 1; }, 10000));
    EXPECT_EQ(panel0().back(), "Ended");
    const QString t = stamp();
    // Each "SAMPLING MODE" line opens a new numbered file; the banner line before the first of
    // them is stored nowhere.
    EXPECT_EQ(files(), QStringList({"0_KVR_PLXII_" + t + ".TXT", "1_KVR_PLXII_" + t + ".TXT"}));
    EXPECT_EQ(test::readFile(file("0_KVR_PLXII_" + t + ".TXT")),
              QByteArray("SAMPLING MODE: FREE RUN\r\n15/10/2015 13:40:01\r\n1500.12\r\n"));
    EXPECT_EQ(test::readFile(file("1_KVR_PLXII_" + t + ".TXT")), QByteArray("SAMPLING MODE: AVERAGE\r\n1501.00\r\n"));
    // The time-out ends the capture in full: the file is closed and ApdDataPacket4 is disabled.
    EXPECT_FALSE(uploader.uploadFileOpen());
    EXPECT_FALSE(uploader.ApdDataPacket4.Enabled());
}

TEST_F(UploadTest, Family1StallBetweenLinesDoesNotEndTheCapture)
{
    // The 900 ms stall is longer than the 546 ms time-out, yet the expectations below require the
    // capture to go on.
    uploader.setTickMs(1);  // the time-out would be 546 ms, the pause is longer
    SimulatorConfig c;
    c.capture = "#1\t1.0\r\n#2\t2.0\r\n#3\t3.0\r\n";
    c.stallAfterLine = 1;
    c.stallMs = 900;
    int ended = 0;
    QObject::connect(&uploader, &Uploader::captureEnded, [&] { ++ended; });
    start(1, c);
    // Waits for both the simulator's end and all three lines, so the stall has certainly passed.
    ASSERT_TRUE(runUntil([&] { return simDone && panel0().size() == 3; }, 10000));
    EXPECT_EQ(ended, 0);
    EXPECT_FALSE(panel0().contains("Ended"));
    uploader.finished();
    // The whole capture is stored byte for byte, CRLFs included.
    EXPECT_EQ(test::readFile(file("KVR_0347K_" + stamp() + ".TXT")), c.capture);
}

// A line cut short would read back as a sample with its last value cut short: it is dropped,
// and said so beside "Ended".
TEST_F(UploadTest, LineBrokenOffByTheTimeOutIsDroppedAndReported)
{
    uploader.setTickMs(1);
    SimulatorConfig c;
    c.capture = "#1\t1.0\r\n#2\t12";
    int ended = 0;
    QStringList notices;
    QObject::connect(&uploader, &Uploader::captureEnded, [&] { ++ended; });
    QObject::connect(&uploader, &Uploader::notice, [&](const QString& t) { notices.append(t); });
    // Family 8 is a line capture; "#2\t12" is 5 bytes with no line end.
    start(8, c);
    ASSERT_TRUE(runUntil([&] { return ended == 1; }, 10000));
    EXPECT_EQ(panel0().back(), "Ended");
    EXPECT_EQ(test::readFile(file("KVR_0529_" + stamp() + ".TXT")), "#1\t1.0\r\n");
    // The count of 5 is the length of "#2\t12".
    EXPECT_EQ(notices, QStringList{"An incomplete last line of 5 bytes was not stored."});
}

TEST_F(UploadTest, FinishedInTheMiddleClosesTheFileAndLateLinesAreIgnored)
{
    SimulatorConfig c;
    c.capture = "#1\t1.0\r\n#2\t2.0\r\n";
    c.stallAfterLine = 1;
    c.stallMs = 600;
    // The unit pauses 600 ms after its first line, which leaves time for finished() before the
    // second line arrives.
    start(3, c);
    ASSERT_TRUE(runUntil([&] { return panel0().size() == 1; }, 5000));
    uploader.finished();
    // finished() closes the file at once, without waiting for the unit to stop.
    EXPECT_FALSE(uploader.uploadFileOpen());
    ASSERT_TRUE(runUntil([&] { return simDone; }, 5000));
    // The line that comes after the close must be read and then dropped.
    test::drainPostedEvents();                          // the late line is in the pty: let it be read and dealt with
    EXPECT_EQ(panel0(), QStringList({"#1\t1.0\r\n"}));  // no write error for the late line
    EXPECT_EQ(test::readFile(file("KVR_0915_" + stamp() + ".TXT")), QByteArray("#1\t1.0\r\n"));
}

TEST_F(UploadTest, StartFailuresAreReportedAndLeaveNothingArmed)
{
    // First failure: a device path that does not exist.
    state().InstrumentFamily = 5;
    uploader.configureDevice(home() + "/no-such-tty", 4800);
    try {
        uploader.startUpload();
        FAIL() << "opened a missing device";
    } catch (const Error& e) {
        EXPECT_TRUE(e.text().startsWith("Cannot open serial port")) << e.text().toStdString();
    }
    // A failed open must not leave the dated folder behind.
    EXPECT_FALSE(QDir(paths::familyDataDir(5)).exists(QDate::currentDate().toString("ddMMyyyy")));

    SimulatorConfig c;
    c.capture = "#1\r\n";
    start(5, c);
    // A second Uploader on COM7 while the first still holds the port must fail to start.
    Uploader second;  // the port is taken
    second.configurePort(7, 4800);
    EXPECT_THROW(second.startUpload(), Error);

    // The port is released first, so the next failure can only come from the missing data folder.
    uploader.DonePort();
    QDir(paths::familyDataDir(5)).removeRecursively();
    try {
        uploader.startUpload();
        FAIL() << "started without a data folder";
    } catch (const Error& e) {
        EXPECT_TRUE(e.text().contains("does not exist")) << e.text().toStdString();
    }
    // After every failure nothing is left armed: ApdDataPacket4 stays disabled.
    EXPECT_FALSE(uploader.ApdDataPacket4.Enabled());
}

// The upload file cannot be created: its name and every alternative to it are taken for each
// second the start may fall in. The start fails with the reason and arms nothing.
TEST_F(UploadTest, UploadFileThatCannotBeCreatedArmsNothing)
{
    auto& s = state();
    s.InstrumentFamily = 6;
    s.DataFolder = paths::familyDataDir(6);
    const QDateTime now = QDateTime::currentDateTime();
    // For the current second and the four after it, the main name and each alternative name up to
    // MaxAlternativeNames are taken, so no second the start can fall in leaves a name free.
    for (int second = 0; second < 5; ++second) {
        const QDateTime t = now.addSecs(second);
        const QDir dated(QDir(s.DataFolder).filePath(t.date().toString("ddMMyyyy")));
        ASSERT_TRUE(QDir().mkpath(dated.path()));
        const QString name = "KVR_0938_" + t.time().toString("HHmmss") + ".TXT";
        test::writeFile(dated.filePath(name), "earlier");
        for (int k = 1; k <= Uploader::MaxAlternativeNames; ++k)
            test::writeFile(dated.filePath(upload::alternativeName(name, k)), "earlier");
    }
    QString failure;
    try {
        uploader.Upload_Files();
    } catch (const Error& e) {
        failure = e.text();
    }
    // If five seconds or more have passed, the start's stamp may lie past the seconds that were
    // prepared, and the failure expected below would not follow.
    ASSERT_LT(now.secsTo(QDateTime::currentDateTime()), 5) << "the start fell in a second prepared for";
    EXPECT_TRUE(failure.startsWith("Cannot create the upload file")) << failure.toStdString();
    EXPECT_FALSE(uploader.ApdDataPacket4.Enabled());
    EXPECT_FALSE(uploader.uploadFileOpen());
}
