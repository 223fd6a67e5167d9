// Uploads that meet a broken folder, a full disk or a pulled cable: the operator is told, every
// byte received before the fault is on disk, and nothing is reported as a success that was not.
#include <QDate>
#include <QProcess>

#include "LinkFaultTest.h"
#include "core/Error.h"

using namespace kvr;
using namespace kvr::test;

namespace {
QString today() { return QDate::currentDate().toString("ddMMyyyy"); }
}  // namespace

class UploadFaultTest : public LinkFaultTest {};

// A regular file where the family's data folder or today's upload folder belongs: `kvr upload`
// stops with the reason and creates nothing; the engine reports it the same way and works
// again once the folder can be made.
TEST_F(UploadFaultTest, FolderThatCannotBeMadeIsReportedAndTheNextStartWorks)
{
    struct Case {
        int family;
        bool dated;  // false: Data/<code> itself is the file
        const char* message;
    };
    for (const Case c : {Case{5, false, "The data folder"}, Case{2, true, "Cannot create the upload folder"}}) {
        SCOPED_TRACE(c.family);
        const QString obstacle = c.dated ? familyFolder(c.family) + today() : QDir::cleanPath(familyFolder(c.family));
        QDir(obstacle).removeRecursively();
        writeFile(obstacle, "in the way");

        kvr = std::make_unique<KvrProcess>(
            QStringList{"upload", "--family", QString::number(c.family), "--port", pty.slavePath()});
        ASSERT_TRUE(kvr->waitForExit(10000)) << said();
        EXPECT_EQ(kvr->exitCode(), 1);
        EXPECT_TRUE(kvr->output().contains(QString("kvr: ") + c.message)) << said();
        EXPECT_TRUE(kvr->output().contains(QDir::toNativeSeparators(obstacle))) << said();
        EXPECT_EQ(readFile(obstacle), "in the way");
        kvr.reset();

        try {
            startHere(c.family);
            ADD_FAILURE() << "started";
        } catch (const Error& e) {
            EXPECT_TRUE(e.text().startsWith(c.message)) << e.text().toStdString();
        }
        for (PacketFramer* f : {&uploader.ApdDataPacket1, &uploader.ApdDataPacket4}) EXPECT_FALSE(f->Enabled());
        EXPECT_EQ(readFile(obstacle), "in the way");

        QFile::remove(obstacle);
        ASSERT_TRUE(QDir().mkpath(familyFolder(c.family)));
        EXPECT_NO_THROW(startHere(c.family));
        EXPECT_TRUE(QDir(familyFolder(c.family)).exists(today()));
        uploader.DonePort();
    }
}

// The disk fills in the middle of a block: the part of it that fit is taken back, no ACK goes
// out (the unit keeps the block and knows it was not stored: the transfer stops rather than
// NAK-looping on a disk that stays full), and `kvr upload` ends with the reason.
TEST_F(UploadFaultTest, DiskFillingMidBlockStopsTheTransferWithoutAck)
{
    startKvr(2, 2 * 128 + 64);
    announce(0);
    sendBlock(0);
    sendBlock(1);
    pty.write(blockFrame(3, blockData(2)));
    ASSERT_TRUE(kvr->waitForExit(10000)) << said();
    EXPECT_EQ(kvr->exitCode(), 1);
    EXPECT_TRUE(kvr->output().contains("Cannot write the upload file")) << said();
    EXPECT_TRUE(kvr->output().contains("File too large")) << said();
    EXPECT_TRUE(kvr->output().contains("The block was not acknowledged and the transfer has stopped.")) << said();
    EXPECT_EQ(pty.read(50, 1), QByteArray()) << "no reply to the block that was not stored";
    EXPECT_EQ(readFile(onlyFile(2)), blocks(2));
}

// A text capture on a disk that fills, from the simulated unit: every byte that fit is on
// disk, the capture stops with one report and `kvr upload` ends with it instead of going on as
// if lines were stored.
TEST_F(UploadFaultTest, DiskFillingDuringACaptureKeepsWhatFitAndStops)
{
    SimulatorConfig unit;
    for (int i = 0; i < 12; ++i)
        unit.capture += QStringLiteral("#%1\t15/10/2015\t13:40:01\t0.512\r\n").arg(i, 2, 10, QChar('0')).toLatin1();
    startKvr(5, 100, startSimulator(5, unit));
    ASSERT_TRUE(runKvrToExit(10000)) << said();
    EXPECT_EQ(kvr->exitCode(), 1);
    EXPECT_TRUE(kvr->output().contains("File too large. The capture has stopped.")) << said();
    EXPECT_EQ(kvr->output().count("Cannot write"), 1) << said();
    EXPECT_EQ(readFile(onlyFile(5)), unit.capture.left(100));
}

// The simulated unit's upload goes through but the translation's output does not fit: the log
// stays whole and `kvr upload` does not report success.
TEST_F(UploadFaultTest, DiskFillingDuringTheTranslationIsNotASuccess)
{
    SimulatorConfig unit;
    unit.logs = {{0, Simulator::syntheticLog(2, 0, 2)}};
    startKvr(2, 1000, startSimulator(2, unit));
    ASSERT_TRUE(runKvrToExit(20000)) << said();
    EXPECT_EQ(kvr->exitCode(), 1) << said();
    EXPECT_TRUE(kvr->output().contains("Translation failed")) << said();
    EXPECT_EQ(readFile(onlyFile(2, ".BIN")), unit.logs[0].bytes);
}

// The file for the unit's next log or next sampling block cannot be created (a folder in its
// way): one report, the transfer or capture stops, the file before it stays whole.
// The dated folder vanishes under a running upload (even root cannot create a file there):
// one report, and the transfer or the capture stops with what was stored.
TEST_F(UploadFaultTest, NextFileThatCannotBeCreatedStopsWithOneReport)
{
    auto errors = [&] { return panel0().filter("Cannot create the upload file"); };
    auto removeFolder = [&] { ASSERT_TRUE(QDir(uploader.uploadFolder()).removeRecursively()); };

    startHere(2);
    announce(0);
    sendBlock(0);
    pty.write(QByteArray(1, EOT));
    ASSERT_EQ(replies(1), QByteArray(1, ACK));
    EXPECT_EQ(readFile(onlyFile(2, "0_KVR_0471_")), blocks(1));
    removeFolder();
    pty.write(QByteArray(1, ENQ));
    ASSERT_EQ(replies(1), QByteArray(1, ACK));
    pty.write("1\r\n");
    ASSERT_TRUE(runUntil([&] { return !errors().isEmpty(); }, 5000)) << said();
    EXPECT_EQ(errors().size(), 1);
    EXPECT_EQ(pty.read(50, 1), QByteArray()) << "the announcement is not acknowledged";
    for (PacketFramer* f : {&uploader.ApdDataPacket1, &uploader.ApdDataPacket2, &uploader.ApdDataPacket3})
        EXPECT_FALSE(f->Enabled());
    uploader.DonePort();

    host.statusLog[0].clear();
    startHere(4);
    pty.write("SAMPLING MODE A\r\n1\r\n");
    ASSERT_TRUE(runUntil([&] { return readFile(onlyFile(4, "0_KVR_PLXII_")) == "SAMPLING MODE A\r\n1\r\n"; }, 5000));
    removeFolder();
    pty.write("SAMPLING MODE B\r\n2\r\n3\r\n");
    ASSERT_TRUE(runUntil([&] { return !errors().isEmpty(); }, 5000)) << said();
    EXPECT_TRUE(errors()[0].endsWith("The capture has stopped.")) << said();
    EXPECT_FALSE(uploader.ApdDataPacket4.Enabled());
    uploader.Dispatcher.deliverPending();
    test::drainPostedEvents();
    EXPECT_EQ(errors().size(), 1) << said();
    EXPECT_TRUE(panel0().filter("is closed").isEmpty()) << said();
}

// Names that are taken, by a file, a link (dangling or not) or a folder, are never written
// through or over: the log goes under the next free name, the operator is told, and the log is
// translated under that name. A file number the unit announces twice keeps both logs.
TEST_F(UploadFaultTest, TakenNamesAndRepeatedNumbersKeepEveryLog)
{
    QStringList notices;
    QObject::connect(&uploader, &Uploader::notice, [&](const QString& t) { notices.append(t); });
    startHere(2);
    const QString stamp = state().CurrentFileName.section('_', -1).section('.', 0, 0);
    const QString folder = uploader.uploadFolder() + "/";
    writeFile(home() + "/elsewhere.txt", "not yours");
    ASSERT_TRUE(QFile::link(home() + "/elsewhere.txt", folder + "0_KVR_0471_" + stamp + ".BIN"));
    ASSERT_TRUE(QFile::link(home() + "/missing.txt", folder + "0_KVR_0471_" + stamp + "_1.BIN"));
    ASSERT_TRUE(QDir().mkdir(folder + "0_KVR_0471_" + stamp + "_2.BIN"));
    writeFile(folder + "0_KVR_0471_" + stamp + "_3.BIN", "an earlier log");

    announce(0);
    sendBlock(0);
    pty.write(QByteArray(1, EOT));
    ASSERT_EQ(replies(1), QByteArray(1, ACK));
    announce(0);  // the same number again
    sendBlock(0);
    sendBlock(1);
    pty.write(QByteArray(1, EOT));
    ASSERT_EQ(replies(1), QByteArray(1, ACK));
    bool ended = false;
    QObject::connect(&uploader, &Uploader::transferEnded, [&] { ended = true; });
    pty.write("\x1a");
    ASSERT_TRUE(runUntil([&] { return ended; }, 10000)) << said();

    EXPECT_EQ(readFile(home() + "/elsewhere.txt"), "not yours");
    EXPECT_FALSE(QFile::exists(home() + "/missing.txt"));
    EXPECT_EQ(readFile(folder + "0_KVR_0471_" + stamp + "_3.BIN"), "an earlier log");
    const QString first = "0_KVR_0471_" + stamp + "_4.BIN", second = "0_KVR_0471_" + stamp + "_5.BIN";
    EXPECT_EQ(readFile(folder + first), blocks(1));
    EXPECT_EQ(readFile(folder + second), blocks(2));
    ASSERT_EQ(uploader.storedLogs().size(), 2);
    EXPECT_EQ(uploader.storedLogs()[0].name, first);
    EXPECT_EQ(uploader.storedLogs()[1].name, second);
    EXPECT_TRUE(QFile::exists(folder + "0_KVR_0471_" + stamp + "_4.000")) << said();
    EXPECT_TRUE(QFile::exists(folder + "0_KVR_0471_" + stamp + "_5.000")) << said();
    EXPECT_EQ(notices.filter("exists already").size(), 2) << notices.join('\n').toStdString();
    EXPECT_TRUE(notices.filter("exists already")[1].contains(second));
}

// The cable is pulled while the engine holds part of a block or of a line: no crash, no hang,
// the operator is told, the file keeps what was stored (neither the unchecked part of a block
// nor the part of a line is data).
class CablePullTest : public LinkFaultTest {
protected:
    void pullCableWhileHolding(int family, const QByteArray& partial, const QByteArray& held, const QByteArray& kept)
    {
        QString lost;
        QObject::connect(&uploader, &Uploader::portLost, [&](const QString& r) { lost = r; });
        startHere(family);
        if (family == 2) {
            announce(0);
            sendBlock(0);
            sendBlock(1);
        }
        pty.write(partial);
        PacketFramer& holder = family == 2 ? uploader.ApdDataPacket3 : uploader.ApdDataPacket4;
        ASSERT_TRUE(runUntil([&] { return holder.collected() == held; }, 5000));
        pty.closeMaster();
        ASSERT_TRUE(runUntil([&] { return !lost.isEmpty(); }, 5000)) << said();
        EXPECT_TRUE(lost.contains("was lost")) << lost.toStdString();
        EXPECT_EQ(panel0().back(), lost);
        EXPECT_EQ(readFile(onlyFile(family)), kept) << "before Finished";
        EXPECT_TRUE(uploader.finished());
        EXPECT_FALSE(uploader.uploadFileOpen());
        EXPECT_EQ(readFile(onlyFile(family)), kept);
    }
};

TEST_F(CablePullTest, MidBlock)
{
    const QByteArray half = blockFrame(3, blockData(2)).left(61);
    pullCableWhileHolding(2, half, half.mid(1), blocks(2));
}

TEST_F(CablePullTest, MidLine)
{
    pullCableWhileHolding(1, "#1\t1.0\r\n#2\t2.", "#2\t2.", "#1\t1.0\r\n");
    EXPECT_EQ(uploader.DroppedLineBytes(), 5);
}

// The same with `kvr upload`: it ends by itself with the reason.
TEST_F(UploadFaultTest, CablePulledUnderKvrUploadEndsItWithTheReason)
{
    startKvr(2);
    announce(0);
    sendBlock(0);
    pty.write(blockFrame(2, blockData(1)).left(50));
    pty.closeMaster();
    ASSERT_TRUE(kvr->waitForExit(10000)) << said();
    EXPECT_EQ(kvr->exitCode(), 1);
    EXPECT_TRUE(kvr->output().contains("was lost")) << said();
    EXPECT_EQ(readFile(onlyFile(2)), blocks(1));
}

// A unit that resends a bad block after every reply: NAK four times, then CAN, said as CAN and
// reported once; `kvr upload` gives up on the cancelled file after the block time-out.
TEST_F(UploadFaultTest, CancelledFileResentForEverEndsKvrUpload)
{
    qputenv("KVR_TICK_MS", "1");
    startKvr(2);
    qunsetenv("KVR_TICK_MS");
    announce(0);
    QByteArray bad = blockFrame(1, blockData(0));
    bad[bad.size() - 1] = char(bad.back() + 1);
    QByteArray answers;
    while (kvr->running() && answers.size() < 100000) {
        pty.write(bad);
        const QByteArray r = replies(1, 1000);
        if (r.isEmpty()) break;
        answers += r;
        kvr->collect();
    }
    ASSERT_TRUE(kvr->waitForExit(20000)) << said();
    EXPECT_EQ(kvr->exitCode(), 1) << said();
    EXPECT_EQ(answers.left(5), QByteArray(4, NAK) + char(0x18));
    EXPECT_EQ(answers.count(NAK), 4);
    EXPECT_EQ(kvr->output().count("was cancelled (CAN)"), 1) << said();
    EXPECT_TRUE(kvr->output().contains("went on sending the cancelled file")) << said();
}

// The same unit against the engine the windows run: it ends the same way, with the same words
// in the upload dialog's summary, and lets the port go.
TEST_F(UploadFaultTest, CancelledFileResentForEverEndsTheWindowsUploadToo)
{
    QList<UploadEnd> ends;
    QObject::connect(&uploader, &Uploader::ended, [&](const UploadEnd& e) { ends.append(e); });
    startHere(2);
    announce(0);
    QByteArray bad = blockFrame(1, blockData(0));
    bad[bad.size() - 1] = char(bad.back() + 1);
    QByteArray answers;
    while (ends.isEmpty() && answers.size() < 100000) {
        pty.write(bad);
        const QByteArray r = replies(1, 1000);
        if (r.isEmpty()) break;
        answers += r;
    }
    ASSERT_TRUE(runUntil([&] { return !ends.isEmpty(); }, 20000)) << said();
    ASSERT_EQ(ends.size(), 1);
    EXPECT_EQ(ends[0].kind, UploadEnd::CancelledFileResent);
    EXPECT_FALSE(ends[0].ok);
    EXPECT_EQ(answers.left(5), QByteArray(4, NAK) + char(0x18));
    const QString summary = uploader.summary().join('\n');
    EXPECT_EQ(summary.count("was cancelled (CAN)"), 1) << summary.toStdString();
    EXPECT_TRUE(summary.contains("went on sending the cancelled file")) << summary.toStdString();
    EXPECT_FALSE(uploader.ApdComPort1.isOpen());
}

// A family 4 unit that repeats its "SAMPLING MODE" line: at most 1000 files, then one report.
TEST_F(UploadFaultTest, CaptureFilesAreBounded)
{
    startHere(4);
    auto reports = [&] { return panel0().filter("at most 1000 files"); };
    // In pieces the terminal holds, each taken in before the next (this process reads them).
    for (int i = 0; i < 1005 && reports().isEmpty(); i += 50) {
        pty.write(QByteArray("SAMPLING MODE: FREE RUN\r\n").repeated(50));
        runUntil([&] { return queue.queued() == 0 && uploader.Dispatcher.buffered() == 0; }, 10000);
    }
    ASSERT_TRUE(runUntil([&] { return !reports().isEmpty(); }, 30000)) << said();
    uploader.Dispatcher.deliverPending();
    EXPECT_EQ(reports().size(), 1);
    EXPECT_FALSE(uploader.ApdDataPacket4.Enabled());
    EXPECT_EQ(filesBelow(familyFolder(4)).size(), 1000);
}

// A text capture whose port is lost, and option values that make no sense, fail `kvr upload`.
TEST_F(UploadFaultTest, LostCapturePortAndBadOptionsFailKvrUpload)
{
    startKvr(1);
    pty.write("#1\t15/10/2015\t13:40:01\r\n");
    ASSERT_TRUE(runUntil([&] { return !readFile(onlyFile(1)).isEmpty(); }, 5000));
    pty.closeMaster();
    ASSERT_TRUE(kvr->waitForExit(10000)) << said();
    EXPECT_EQ(kvr->exitCode(), 1) << said();
    EXPECT_TRUE(kvr->output().contains("was lost")) << said();

    for (const char* lines : {"0", "-3"}) {
        KvrProcess bad({"upload", "--family", "2", "--port", pty.slavePath(), "--lines", lines});
        ASSERT_TRUE(bad.waitForExit(10000));
        EXPECT_NE(bad.exitCode(), 0) << lines;
        EXPECT_TRUE(bad.output().contains("--lines")) << bad.output().toStdString();
    }
}

// `kvr upload --follow`: each line on standard output once it is stored, while the capture runs
// (a line too long to hold whole comes out whole too), so that a pipe reads what the file holds;
// the line the stop cuts off is neither. The end names the folder and the file.
TEST_F(UploadFaultTest, FollowPrintsEachLineAsItIsStored)
{
    QProcess kvrUpload;
    QByteArray out, err;
    QObject::connect(&kvrUpload, &QProcess::readyReadStandardOutput, [&] { out += kvrUpload.readAllStandardOutput(); });
    QObject::connect(&kvrUpload, &QProcess::readyReadStandardError, [&] { err += kvrUpload.readAllStandardError(); });
    kvrUpload.start(QStringLiteral(KVR_BINARY_DIR "/apps/kvr"),
                    {"upload", "--family", "5", "--port", pty.slavePath(), "--follow"});
    ASSERT_TRUE(runUntil([&] { return err.contains("Uploading"); }, 10000)) << err.toStdString();

    const QByteArray longLine = "#" + QByteArray(70000, 'x');
    pty.write("KVR 936 READY\r\n#1\t15/10/2015\t13:40:01\r\n#2\t15/10/2015\t13:40:02\n");
    const QByteArray firstTwo = "#1\t15/10/2015\t13:40:01\n#2\t15/10/2015\t13:40:02\n";
    ASSERT_TRUE(runUntil([&] { return out == firstTwo; }, 5000)) << out.toStdString();
    EXPECT_EQ(kvrUpload.state(), QProcess::Running) << "said while the capture runs";
    pty.write(longLine + "\r\n#3 cut off");
    ASSERT_TRUE(runUntil([&] { return out.size() == firstTwo.size() + longLine.size() + 1; }, 10000)) << out.size();

    kvrUpload.terminate();  // "Finished"
    ASSERT_TRUE(runUntil([&] { return kvrUpload.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(kvrUpload.exitCode(), 0) << err.toStdString();
    EXPECT_EQ(out, firstTwo + longLine + "\n");
    QByteArray stored = readFile(onlyFile(5));
    // The end names the folder, and the file with its size and lines.
    const QFileInfo file(onlyFile(5));
    EXPECT_TRUE(err.contains("Folder: " + QDir::toNativeSeparators(file.path()).toLocal8Bit() + "\n"))
        << err.toStdString();
    EXPECT_TRUE(
        err.contains(file.fileName().toLocal8Bit() + ": " + QByteArray::number(stored.size()) + " bytes, 3 lines\n"))
        << err.toStdString();
    EXPECT_EQ(stored.replace("\r\n", "\n"), out);
}

// Waiting for a unit that sends nothing: the progress tells how long, and after about 10 s (182
// ticks) one hint says what to check; a unit that has sent a byte gets none.
TEST_F(UploadFaultTest, AQuietPortGetsOneHint)
{
    for (const bool sendsAByte : {false, true}) {
        SCOPED_TRACE(sendsAByte ? "a byte came" : "nothing came");
        QStringList notices;
        const auto c = QObject::connect(&uploader, &Uploader::notice, [&](const QString& t) { notices.append(t); });
        startHere(sendsAByte ? 2 : 5);
        if (sendsAByte) pty.write("x");
        runUntil([&] { return !notices.isEmpty(); }, 2000);
        test::drainPostedEvents();
        EXPECT_EQ(notices.size(), sendsAByte ? 0 : 1) << notices.join('\n').toStdString();
        if (!sendsAByte) {
            EXPECT_EQ(notices.value(0), "Nothing has come from " + pty.slavePath() +
                                            " at 19200 baud yet: check the cable and the baud rate, and that the unit "
                                            "is in its upload menu.");
            EXPECT_TRUE(progressText(uploader.progress()).startsWith("waiting for the unit's first line, 0:0"));
        }
        QObject::disconnect(c);
        uploader.DonePort();
    }
}
