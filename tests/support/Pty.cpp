/*
 * Opens a pseudo-terminal pair and lets a test talk to the program under test through its master
 * side. The constructor makes the line raw and the master non-blocking. write() and read()
 * therefore never block: they retry or wait with short polls until their bytes are sent, or until
 * enough has arrived or the deadline passes.
 */
#include "support/Pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDeadlineTimer>

namespace kvr::test {

Pty::Pty()
{
    char name[256] = {};
    // On failure both descriptors become -1, so isOpen() is false and write() and read() return at
    // once.
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        master_ = slave_ = -1;
        return;
    }
    termios t{};
    tcgetattr(slave_, &t);
    // Raw mode passes every byte unchanged, with no echo, line editing or newline translation.
    cfmakeraw(&t);
    tcsetattr(slave_, TCSANOW, &t);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    slavePath_ = QString::fromLocal8Bit(name);
}

Pty::~Pty()
{
    closeMaster();
    if (slave_ >= 0) ::close(slave_);
}

void Pty::closeMaster()
{
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}

void Pty::write(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size() && master_ >= 0) {
        const ssize_t n = ::write(master_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
        } else {
            // A full buffer makes the write return no bytes; wait up to 50 ms for room and retry
            // until everything is sent or the master is closed.
            pollfd p{master_, POLLOUT, 0};
            poll(&p, 1, 50);
        }
    }
}

QByteArray Pty::read(int timeoutMs, int atLeast)
{
    QByteArray out;
    QDeadlineTimer deadline(timeoutMs);
    // Chunks of up to 4096 bytes: with atLeast 1, one chunk of 300 bytes returns all 300.
    while (master_ >= 0 && out.size() < atLeast && !deadline.hasExpired()) {
        char buf[4096];
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, n);
            continue;
        }
        // Let the program under test (same thread) run while we wait.
        if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        pollfd p{master_, POLLIN, 0};
        poll(&p, 1, 5);
    }
    return out;
}

}  // namespace kvr::test
