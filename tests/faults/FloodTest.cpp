// A unit that floods `kvr upload`: a text line of megabytes without a line end, a block stream
// that never ends, a burst of garbage between lines. The program's memory stays bounded (its
// peak resident size is printed; the bound is only a sanity check), and it stays responsive:
// the upload ends when told.
#include <poll.h>
#include <signal.h>
#include <unistd.h>
#include <QFileInfo>
#include <atomic>
#include <cstdio>
#include <thread>

#include "LinkFaultTest.h"

using namespace kvr;
using namespace kvr::test;

namespace {
#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer holds freed memory in quarantine (256 MB by default): there the figure
// measures the sanitizer, and only a runaway would pass this bound.
constexpr long SanityBoundKb = 1024 * 1024;
#else
constexpr long SanityBoundKb = 200 * 1024;
#endif

// Writes `chunk` to the terminal again and again until stopped.
class Flooder {
public:
    Flooder(int masterFd, QByteArray chunk)
        : thread_([this, masterFd, chunk = std::move(chunk)] {
              qsizetype at = 0;
              while (!stop_) {
                  const ssize_t n = ::write(masterFd, chunk.constData() + at, size_t(chunk.size() - at));
                  if (n > 0) {
                      written_ += n;
                      at = (at + n) % chunk.size();
                      continue;
                  }
                  pollfd p{masterFd, POLLOUT, 0};
                  ::poll(&p, 1, 20);
              }
          })
    {
    }
    ~Flooder() { stopNow(); }
    void stopNow()
    {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    qint64 written() const { return written_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<qint64> written_{0};
    std::thread thread_;
};

void report(const char* scenario, const KvrProcess& kvr, qint64 bytesSent)
{
    std::printf("[ figure   ] %s: %.1f MB sent, peak RSS of kvr upload %.1f MB\n", scenario,
                double(bytesSent) / (1024 * 1024), double(kvr.peakRssKb()) / 1024);
    std::fflush(stdout);
}
}  // namespace

class FloodTest : public LinkFaultTest {
protected:
    qint64 fileSize(int family) const { return QFileInfo(onlyFile(family)).size(); }
    bool waitForFileSize(int family, qint64 size, int timeoutMs)
    {
        runUntil(
            [&] {
                kvr->collect();
                return fileSize(family) >= size || !kvr->running();
            },
            timeoutMs);
        return fileSize(family) >= size;
    }
};

// Baseline for the figures below: an upload that receives nothing.
TEST_F(FloodTest, IdleUploadBaseline)
{
    startKvr(1);
    kvr->signal(SIGTERM);
    ASSERT_TRUE(kvr->waitForExit(10000)) << said();
    EXPECT_EQ(kvr->exitCode(), 0);
    report("idle upload (baseline)", *kvr, 0);
}

// One line that never ends, for a start-string family and for family 4 (any data): written in
// pieces as it arrives (memory stays bounded), the capture ends on SIGTERM while the flood goes
// on, and the line, never completed, is taken back off the file and reported.
TEST_F(FloodTest, LineWithoutEnd)
{
    struct Case {
        int family;
        QByteArray start;
    };
    constexpr qint64 Target = 24 * 1024 * 1024;
    for (const Case& c : {Case{1, "#"}, Case{4, "SAMPLING MODE "}}) {
        SCOPED_TRACE(c.family);
        startKvr(c.family);
        pty.write(c.start);
        Flooder flood(pty.masterFd(), QByteArray(64 * 1024, 'x'));
        ASSERT_TRUE(waitForFileSize(c.family, Target, 30000)) << said();
        kvr->signal(SIGTERM);
        ASSERT_TRUE(kvr->waitForExit(10000)) << "the upload must end when told";
        flood.stopNow();
        EXPECT_EQ(kvr->exitCode(), 0) << said();
        report(c.family == 1 ? "line without end, family 1" : "line without end, family 4", *kvr, flood.written());
        EXPECT_LT(kvr->peakRssKb(), SanityBoundKb);

        EXPECT_EQ(readFile(onlyFile(c.family)), QByteArray());
        EXPECT_TRUE(kvr->output().contains("An incomplete last line of")) << said();
        kvr.reset();
        queue.discard();
    }
}

// Garbage between two lines: ignored byte by byte, the lines stored exactly.
TEST_F(FloodTest, GarbageBetweenLines)
{
    QByteArray garbage(1 << 20, 0);
    for (qsizetype i = 0; i < garbage.size(); ++i) garbage[i] = char((i * 131 + i / 7) & 0xFF);
    garbage.replace('#', '$');
    startKvr(5);
    pty.write("#1\t1.0\r\n");
    constexpr int Megabytes = 24;
    for (int i = 0; i < Megabytes; ++i) pty.write(garbage);
    pty.write("#2\t2.0\r\n");
    ASSERT_TRUE(kvr->waitForOutput("#2\t2.0", 30000)) << said();
    kvr->signal(SIGTERM);
    ASSERT_TRUE(kvr->waitForExit(10000));
    EXPECT_EQ(kvr->exitCode(), 0);
    report("garbage between lines, family 5", *kvr, qint64(Megabytes) * garbage.size());
    EXPECT_LT(kvr->peakRssKb(), SanityBoundKb);
    EXPECT_EQ(readFile(onlyFile(5)), "#1\t1.0\r\n#2\t2.0\r\n");
}

// A file number line that never ends: the transfer stops with the reason, by itself.
TEST_F(FloodTest, AnnouncementWithoutEnd)
{
    startKvr(2);
    pty.write(QByteArray(1, ENQ));
    ASSERT_EQ(replies(1), QByteArray(1, ACK));
    Flooder flood(pty.masterFd(), QByteArray(4096, '7'));
    ASSERT_TRUE(kvr->waitForExit(20000)) << said();
    flood.stopNow();
    EXPECT_EQ(kvr->exitCode(), 1);
    EXPECT_TRUE(kvr->output().contains("where a file number was expected: the transfer has stopped.")) << said();
    report("file number line without end, family 2", *kvr, flood.written());
    EXPECT_LT(kvr->peakRssKb(), SanityBoundKb);
    EXPECT_TRUE(onlyFile(2).isEmpty()) << "no file was announced";
}

// Blocks sent back to back without waiting for the replies, without end: the program keeps
// its pace, stores only whole checked blocks, and ends (by itself or when told).
TEST_F(FloodTest, BlockStreamWithoutEnd)
{
    startKvr(2);
    announce(0);
    QByteArray stream;
    for (int b = 0; b < MaxBlocks; ++b) stream += blockFrame(b + 1, blockData(b));
    Flooder flood(pty.masterFd(), stream);
    runUntil(
        [&] {
            kvr->collect();
            return flood.written() >= 16 * 1024 * 1024 || !kvr->running();
        },
        30000);
    kvr->signal(SIGTERM);
    ASSERT_TRUE(kvr->waitForExit(10000)) << "the upload must end when told";
    flood.stopNow();
    EXPECT_EQ(kvr->exitCode(), 1) << said();
    report("block stream without end, family 2", *kvr, flood.written());
    EXPECT_LT(kvr->peakRssKb(), SanityBoundKb);
    // Out of step with the replies, the stream soon reads as a closing byte or as a garbled
    // announcement, which ends the transfer; every file holds whole checked blocks only.
    const QStringList logs = filesBelow(familyFolder(2)).filter(".BIN");
    EXPECT_FALSE(logs.isEmpty());
    for (const QString& log : logs)
        EXPECT_EQ(QFileInfo(QDir(familyFolder(2)).filePath(log)).size() % 128, 0) << log.toStdString();
}

// A device that is no KVR unit streams text at full speed into a block upload: a stop request
// ends it at once (the dispatcher once drained for ever), and with --idle the upload ends on its
// own, because noise is not a packet the protocol accepts.
TEST_F(FloodTest, StopsAndIdleHoldWhileAWrongDeviceFloods)
{
    struct Case {
        const char* name;
        bool terminate;
    };
    for (const Case& c : {Case{"SIGTERM", true}, Case{"idle", false}}) {
        SCOPED_TRACE(c.name);
        QStringList args{"upload", "--family", "2", "--port", pty.slavePath()};
        if (!c.terminate)
            args << "--idle"
                 << "2";
        kvr = std::make_unique<KvrProcess>(args);
        ASSERT_TRUE(kvr->waitForOutput("Uploading", 10000)) << said();
        Flooder flood(pty.masterFd(), QByteArray("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4*6A\r\n").repeated(64));
        if (c.terminate) {
            // The device's bytes are being read: a terminal holds only a few kilobytes otherwise.
            ASSERT_TRUE(runUntil([&] { return flood.written() > 64 * 1024; }, 20000)) << said();
            kvr->signal(SIGTERM);
        }
        ASSERT_TRUE(kvr->waitForExit(10000)) << "the upload must end: " << said();
        flood.stopNow();
        EXPECT_EQ(kvr->exitCode(), 1) << said();
        EXPECT_TRUE(kvr->output().contains(c.terminate ? "Interrupted" : "was not recognised")) << said();
        kvr.reset();
        queue.discard();
    }
}

// Lines faster than they are handled: every line is stored whole and in order; nothing is
// dropped to keep memory bounded, because the port is read only as far as there is room.
TEST_F(FloodTest, LinesFasterThanHandledAreAllStoredWhole)
{
    startHere(1);
    QByteArray stream;
    const int lines = 60000;
    for (int i = 0; i < lines; ++i) stream += "#" + QByteArray::number(i) + "\t15/10/2015\t13:40:01\t12.47\r\n";
    std::thread writer([&] {
        qsizetype at = 0;
        while (at < stream.size()) {
            const ssize_t n = ::write(pty.masterFd(), stream.constData() + at, size_t(stream.size() - at));
            if (n > 0) {
                at += n;
                continue;
            }
            pollfd p{pty.masterFd(), POLLOUT, 0};
            ::poll(&p, 1, 20);
        }
    });
    ASSERT_TRUE(runUntil([&] { return QFileInfo(onlyFile(1)).size() >= stream.size(); }, 60000));
    writer.join();
    uploader.finished();
    EXPECT_EQ(uploader.Dispatcher.dropped(), 0);
    EXPECT_EQ(readFile(onlyFile(1)), stream) << "no line lost, none spliced";
}
