// The upload ended by the operator at every stage of a transfer: SIGTERM to `kvr upload`, and
// the upload dialog's "Finished" (Uploader::finished) in this process. Whatever the unit sent
// before the stop and the program had received is in the files.
//
// The last bytes of each stage are written while the program cannot read them (`kvr upload`
// stopped with SIGSTOP, or this process not running its event loop) and the stop comes once
// they wait in the terminal: the hardest moment, when the stop and the data arrive together.
#include <signal.h>

#include "LinkFaultTest.h"

using namespace kvr;
using namespace kvr::test;

namespace {
struct BlockStage {
    const char* name;
    bool enq;         // ENQ sent and acknowledged
    int blocksAcked;  // -1: no file announced
    bool eot;         // the file ended with EOT and its ACK
    QByteArray tail;  // sent last, as the stop comes
};

const QList<BlockStage>& blockStages()
{
    static const QList<BlockStage> stages = {
        {"before the first byte", false, -1, false, {}},
        {"mid-announcement", true, -1, false, "1"},
        {"mid-block", true, 1, false, blockFrame(2, blockData(1)).left(70)},
        {"between blocks", true, 2, false, {}},
        {"after the file's EOT", true, 2, true, {}},
    };
    return stages;
}

struct TextStage {
    const char* name;
    int family;
    QByteArray sent;
    QByteArray stored;
    int dropped;  // bytes of the incomplete last line, which is not data
};

const QList<TextStage>& textStages()
{
    static const QList<TextStage> stages = {
        {"before the first byte", 1, {}, {}, 0},
        {"mid-line", 1, "#1\t1.0\r\n#2\t2.", "#1\t1.0\r\n", 5},
        {"between lines", 1, "#1\t1.0\r\n#2\t2.0\r\n", "#1\t1.0\r\n#2\t2.0\r\n", 0},
        {"mid-line after a banner, LF alone", 5, "KVR 936\r\n#1\t1.0\n#2", "#1\t1.0\r\n", 2},
        {"mid-line of a sampling block", 4, "HELLO\r\nSAMPLING MODE: FREE RUN\r\n1500.1", "SAMPLING MODE: FREE RUN\r\n",
         6},
    };
    return stages;
}

QString droppedNotice(int bytes)
{
    return QStringLiteral("An incomplete last line of %1 bytes was not stored.").arg(bytes);
}
}  // namespace

class StopTest : public LinkFaultTest {
protected:
    void playBlockStage(const BlockStage& st)
    {
        if (st.enq) {
            if (st.blocksAcked < 0) {
                pty.write(QByteArray(1, ENQ));
                ASSERT_EQ(replies(1), QByteArray(1, ACK));
            } else {
                announce(0);
            }
        }
        for (int b = 0; b < st.blocksAcked; ++b) sendBlock(b);
        if (st.eot) {
            pty.write(QByteArray(1, EOT));
            ASSERT_EQ(replies(1), QByteArray(1, ACK));
        }
    }
    // Sends the tail while `kvr upload` is stopped, then SIGTERM.
    void terminateWithTail(const QByteArray& tail)
    {
        kvr->pause();
        pty.write(tail);
        ASSERT_TRUE(queue.waitQueued(int(tail.size()), 5000));
        kvr->signal(SIGTERM);
        kvr->resume();
        ASSERT_TRUE(kvr->waitForExit(10000)) << said();
    }
    // Sends the tail without letting the engine read it, then "Finished".
    bool finishWithTail(const QByteArray& tail)
    {
        pty.write(tail);
        EXPECT_TRUE(queue.waitQueued(int(tail.size()), 5000));
        return uploader.finished();
    }
    // Ends whatever runs on the terminal and empties the family's folder for the next stage.
    void nextRun(int family)
    {
        kvr.reset();
        uploader.DonePort();
        queue.discard();
        QDir(familyFolder(family)).removeRecursively();
        QDir().mkpath(familyFolder(family));
    }
    QByteArray stored(int family) const
    {
        const QString file = onlyFile(family);
        return file.isEmpty() ? QByteArray("<no file>") : readFile(file);
    }
};

TEST_F(StopTest, SigtermDuringABlockTransferKeepsEveryAcknowledgedBlock)
{
    for (const BlockStage& st : blockStages()) {
        SCOPED_TRACE(st.name);
        startKvr(2);
        playBlockStage(st);
        terminateWithTail(st.tail);
        EXPECT_EQ(kvr->exitCode(), 1) << "an interrupted transfer is no success";
        EXPECT_TRUE(kvr->output().contains("Interrupted before the end of the transfer.")) << said();
        EXPECT_EQ(stored(2), st.blocksAcked < 0 ? QByteArray("<no file>") : blocks(st.blocksAcked));
        nextRun(2);
    }
}

TEST_F(StopTest, SigtermDuringACaptureKeepsEveryCompleteLine)
{
    for (const TextStage& st : textStages()) {
        SCOPED_TRACE(st.name);
        startKvr(st.family);
        terminateWithTail(st.sent);
        EXPECT_EQ(kvr->exitCode(), 0) << said();
        EXPECT_EQ(stored(st.family), st.stored);
        EXPECT_EQ(kvr->output().contains(droppedNotice(st.dropped)), st.dropped > 0) << said();
        nextRun(st.family);
    }
}

TEST_F(StopTest, FinishedDuringABlockTransferKeepsEveryAcknowledgedBlock)
{
    for (const BlockStage& st : blockStages()) {
        SCOPED_TRACE(st.name);
        startHere(2);
        playBlockStage(st);
        EXPECT_TRUE(finishWithTail(st.tail));
        EXPECT_FALSE(uploader.uploadFileOpen());
        EXPECT_EQ(stored(2), st.blocksAcked < 0 ? QByteArray("<no file>") : blocks(st.blocksAcked));
        nextRun(2);
    }
}

TEST_F(StopTest, FinishedDuringACaptureKeepsEveryCompleteLine)
{
    for (const TextStage& st : textStages()) {
        SCOPED_TRACE(st.name);
        QStringList notices;
        const auto c = QObject::connect(&uploader, &Uploader::notice, [&](const QString& t) { notices.append(t); });
        startHere(st.family);
        EXPECT_TRUE(finishWithTail(st.sent));
        QObject::disconnect(c);
        EXPECT_FALSE(uploader.uploadFileOpen());
        EXPECT_FALSE(uploader.ApdDataPacket4.Enabled());
        EXPECT_EQ(stored(st.family), st.stored);
        EXPECT_EQ(uploader.DroppedLineBytes(), st.dropped);
        EXPECT_EQ(notices, st.dropped > 0 ? QStringList{droppedNotice(st.dropped)} : QStringList{});
        nextRun(st.family);
    }
}

// After the end: the block transfer's closing byte (kvr ends by itself, with success), and a
// capture ended by its time-out; a late "Finished" changes no file.
TEST_F(StopTest, AfterTheEndNothingChanges)
{
    startKvr(2);
    playBlockStage(blockStages().back());
    pty.write("\x1a");
    ASSERT_TRUE(kvr->waitForExit(20000)) << said();
    EXPECT_EQ(kvr->exitCode(), 0) << said();
    EXPECT_EQ(readFile(onlyFile(2, ".BIN")), blocks(2));

    int ended = 0;
    QObject::connect(&uploader, &Uploader::captureEnded, [&] { ++ended; });
    startHere(4);
    pty.write("SAMPLING MODE: FREE RUN\r\n1500.1\r\n");
    ASSERT_TRUE(runUntil([&] { return ended == 1; }, 10000));
    const QByteArray before = readFile(onlyFile(4));
    EXPECT_EQ(before, "SAMPLING MODE: FREE RUN\r\n1500.1\r\n");
    EXPECT_TRUE(finishWithTail({}));
    EXPECT_EQ(readFile(onlyFile(4)), before);
}
