#pragma once
// Shared by the fault scenarios: `kvr` run as a real child process (with a file size limit when
// a disk is to fill up), the unit's side of a pseudo-terminal, wire frames restated.
#include <sys/types.h>
#include <QByteArray>
#include <QString>
#include <QStringList>

#include "link/UploadRules.h"

namespace kvr::test {

// Wire bytes, restated rather than taken from the engine.
constexpr char SOH = 0x01, EOT = 0x04, ENQ = 0x05, ACK = 0x06, NAK = 0x15;

// SOH, block number, its complement, the 128 data bytes, their sum modulo 256: the one builder
// the simulator sends with (the receiver reads frames by its own parse).
using upload::blockFrame;
// The data of block `block` (from 0) of a binary log of family 2 with MaxBlocks blocks.
constexpr int MaxBlocks = 64;
QByteArray blockData(int block);

// `kvr <args>` in a child process that sees the test's KVR_STUDIO_HOME. With fileSizeLimit > 0
// no file it writes may grow past that many bytes (RLIMIT_FSIZE, SIGXFSZ ignored, so the write
// fails with EFBIG as on a full disk). Standard output and error are collected together. The
// arguments go as the system's bytes of file names (platform::fileNameBytes), so a name that
// is not UTF-8 reaches the program as it is. program: another of the built programs.
class KvrProcess {
public:
    explicit KvrProcess(const QStringList& args, qint64 fileSizeLimit = 0, const QString& program = {});
    ~KvrProcess();
    KvrProcess(const KvrProcess&) = delete;
    KvrProcess& operator=(const KvrProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool running() const { return !exited_; }
    // Collects output until `text` appears in it, the process ends or timeoutMs passes.
    bool waitForOutput(const QString& text, int timeoutMs);
    bool waitForExit(int timeoutMs);
    // Takes what it wrote so far and notes whether it ended, without waiting.
    void collect();
    void signal(int sig);
    // SIGSTOP, returning once the process has stopped; resume() continues it.
    void pause();
    void resume();

    QString output() const { return QString::fromLocal8Bit(output_); }
    int exitCode() const { return exitCode_; }  // -1 until it exited normally
    long peakRssKb() const { return peakRssKb_; }

private:
    void drainOutput();
    bool reap(bool block);

    pid_t pid_ = -1;
    int outFd_ = -1;
    QByteArray output_;
    bool exited_ = false;
    int exitCode_ = -1;
    long peakRssKb_ = 0;
};

// Bytes the program has not yet read from the terminal (FIONREAD on a descriptor of our own).
class TerminalQueue {
public:
    explicit TerminalQueue(const QString& slavePath);
    ~TerminalQueue();
    int queued() const;
    // Polls, without running the event loop, until at least n bytes wait or timeoutMs passed.
    bool waitQueued(int n, int timeoutMs) const;
    // Drops what waits in either direction, so that one run leaves nothing for the next.
    void discard() const;

private:
    int fd_ = -1;
};

// Every regular file below folder, as paths relative to it, sorted.
QStringList filesBelow(const QString& folder);

}  // namespace kvr::test
