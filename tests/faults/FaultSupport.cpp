/*
 * Helpers for the fault tests. `blockData` cuts 128-byte slices from one synthetic log.
 * `KvrProcess` forks and execs a program with standard output and standard error on one
 * non-blocking pipe. It gathers that output by polling, and reaps the child with `wait4` to record
 * its exit code and peak resident size. `TerminalQueue` opens its own descriptor on a
 * pseudo-terminal slave to count unread bytes or flush them. `filesBelow` lists files recursively.
 */
#include "FaultSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <vector>

#include "core/Platform.h"
#include "sim/Simulator.h"

namespace kvr::test {

QByteArray blockData(int block)
{
    // Slices of one valid log, so that any number of them still translates.
    static const QByteArray log = Simulator::syntheticLog(MaxBlocks, 0, 2);
    // Block numbers wrap at `MaxBlocks`: block 64 gives block 0's bytes, and block 65 gives block
    // 1's.
    return log.mid(qsizetype(block % MaxBlocks) * 128, 128);
}

KvrProcess::KvrProcess(const QStringList& args, qint64 fileSizeLimit, const QString& program)
{
    // Everything the child needs is prepared before fork: after it only exec-safe calls run.
    std::vector<QByteArray> storage;
    storage.push_back(program.isEmpty() ? QByteArrayLiteral(KVR_BINARY_DIR "/apps/kvr") : program.toLocal8Bit());
    for (const QString& a : args) storage.push_back(platform::fileNameBytes(a));
    std::vector<char*> argv;
    // `argv` points into `storage`, which stays alive until `execv`, and the child has its own
    // copy after fork.
    for (QByteArray& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);

    int fds[2];
    // On failure no child is started, and `pid_` and `outFd_` stay -1.
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
        if (fileSizeLimit > 0) {
            // Soft and hard limits are equal, so the program cannot raise its own limit.
            const rlimit limit{rlim_t(fileSizeLimit), rlim_t(fileSizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, SIG_IGN);  // stays ignored across exec
        }
        // Ignored dispositions survive exec, so these are put back to default for the program.
        for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::signal(sig, SIG_DFL);
        const int devNull = ::open("/dev/null", O_RDONLY);
        ::dup2(devNull, 0);
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        // The program must hold no copy of the test's pseudo-terminal ends, or closing the
        // master would not look like a pulled cable.
        for (int fd = 3; fd < 1024; ++fd) ::close(fd);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    // The parent's write end is closed just before this, so `read` sees end of file once the
    // child's copies close.
    outFd_ = fds[0];
    ::fcntl(outFd_, F_SETFL, ::fcntl(outFd_, F_GETFL) | O_NONBLOCK);
    // A failed fork counts as already exited, so the destructor and `signal` never act on pid -1.
    if (pid_ < 0) exited_ = true;
}

KvrProcess::~KvrProcess()
{
    if (!exited_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::kill(pid_, SIGCONT);
        // Blocks until the child is collected, so no zombie outlives the object.
        reap(true);
    }
    if (outFd_ >= 0) ::close(outFd_);
}

void KvrProcess::drainOutput()
{
    char buf[4096];
    ssize_t n;
    while (outFd_ >= 0 && (n = ::read(outFd_, buf, sizeof buf)) > 0) output_.append(buf, n);
}

bool KvrProcess::reap(bool block)
{
    if (exited_) return true;
    int status = 0;
    rusage usage{};
    // With `WNOHANG`, a running child returns 0, which differs from `pid_` and yields false.
    const pid_t r = ::wait4(pid_, &status, block ? 0 : WNOHANG, &usage);
    if (r != pid_) return false;
    exited_ = true;
    // Death by a signal leaves -1. `ru_maxrss` is in kilobytes on Linux.
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    peakRssKb_ = usage.ru_maxrss;
    drainOutput();
    return true;
}

bool KvrProcess::waitForOutput(const QString& text, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    const QByteArray wanted = text.toLocal8Bit();
    while (true) {
        drainOutput();
        if (output_.contains(wanted)) return true;
        // Once reaped, the final drain inside `reap` has run, so the check covers the last output.
        if (reap(false) || deadline.hasExpired()) return output_.contains(wanted);
        pollfd p{outFd_, POLLIN, 0};
        ::poll(&p, 1, 10);
    }
}

bool KvrProcess::waitForExit(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!reap(false)) {
        drainOutput();
        if (deadline.hasExpired()) return false;
        pollfd p{outFd_, POLLIN, 0};
        ::poll(&p, 1, 10);
    }
    return true;
}

void KvrProcess::collect()
{
    drainOutput();
    reap(false);
}

void KvrProcess::signal(int sig)
{
    // No signal is sent after reaping, because the pid may already belong to another process.
    if (!exited_) ::kill(pid_, sig);
}

void KvrProcess::pause()
{
    if (exited_) return;
    ::kill(pid_, SIGSTOP);
    int status = 0;
    ::waitpid(pid_, &status, WUNTRACED);
}

void KvrProcess::resume() { signal(SIGCONT); }

TerminalQueue::TerminalQueue(const QString& slavePath)
{
    // `O_NOCTTY` keeps the test from taking the slave as its controlling terminal.
    fd_ = ::open(QFile::encodeName(slavePath).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

TerminalQueue::~TerminalQueue()
{
    if (fd_ >= 0) ::close(fd_);
}

int TerminalQueue::queued() const
{
    int n = 0;
    // Returns -1 on a missing descriptor or a failed `ioctl`, which makes `waitQueued` keep
    // polling until its deadline.
    if (fd_ < 0 || ::ioctl(fd_, FIONREAD, &n) != 0) return -1;
    return n;
}

bool TerminalQueue::waitQueued(int n, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    while (queued() < n) {
        if (deadline.hasExpired()) return false;
        ::poll(nullptr, 0, 1);
    }
    return true;
}

void TerminalQueue::discard() const
{
    if (fd_ >= 0) ::tcflush(fd_, TCIOFLUSH);
}

QStringList filesBelow(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

}  // namespace kvr::test
