/*
 * Plays a scripted instrument unit over a pseudo-terminal, driven only by Qt timers and a socket
 * notifier in the object's thread. open creates the device and start polls until the other side
 * opens it; then either the block upload or the text stream begins. Every outgoing chunk goes
 * through send, which paces bytes at baud / 10 per second and runs a continuation once the last
 * byte is written. Every expected answer goes through await, which hands the next received byte to
 * the one pending handler or fails on the reply timeout. The upload is a chain of these
 * continuations, and done reports the outcome once.
 */
#include "sim/Simulator.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#include <QSocketNotifier>
#include <cerrno>

#include "core/Error.h"
#include "link/ControlBytes.h"
#include "link/UploadRules.h"

namespace kvr {

namespace {
using namespace wire;

// Names the three answers the handshake checks for; any other byte is printed as two lowercase hex
// digits, so char(0xFF) becomes "0xff".
QString byteName(char c)
{
    switch (c) {
        case ACK: return QStringLiteral("ACK");
        case NAK: return QStringLiteral("NAK");
        case CAN: return QStringLiteral("CAN");
        default: return QStringLiteral("0x%1").arg(quint8(c), 2, 16, QLatin1Char('0'));
    }
}
}  // namespace

Simulator::Simulator(SimulatorConfig config, QObject* parent)
    : QObject(parent), config_(std::move(config)), openPoll_(this), paceTimer_(this), replyTimer_(this)
{
    // The timers are children so that moveToThread takes them along.
    openPoll_.setInterval(10);
    // Polls every 10 ms for the moment the system opens the device, since the master shows no
    // readable event for that.
    connect(&openPoll_, &QTimer::timeout, this, &Simulator::checkOpened);
    paceTimer_.setSingleShot(true);
    // Precise timing keeps the pacing wake-ups close to the computed due times.
    paceTimer_.setTimerType(Qt::PreciseTimer);
    connect(&paceTimer_, &QTimer::timeout, this, &Simulator::pace);
    replyTimer_.setSingleShot(true);
    // The timeout drops the pending handler, so a byte that arrives later stays queued instead of
    // continuing a failed exchange.
    connect(&replyTimer_, &QTimer::timeout, this, [this] {
        awaiting_ = nullptr;
        done(false, QStringLiteral("the system did not answer within %1 ms").arg(config_.replyTimeoutMs));
    });
}

Simulator::~Simulator()
{
    // The notifier goes before the descriptor it watches is closed.
    delete notifier_;
    if (master_ >= 0) ::close(master_);
}

QString Simulator::open()
{
    int slave = -1;
    char name[256] = {};
    // openpty fills in both ends and writes the slave's path into name, which is what the caller
    // opens.
    if (openpty(&master_, &slave, name, nullptr, nullptr) != 0)
        throw Error(QStringLiteral("Cannot create a pseudo-terminal: %1").arg(QString::fromLocal8Bit(strerror(errno))));
    termios t{};
    tcgetattr(slave, &t);
    // Raw mode, so the bytes pass unchanged, with no echo, line editing or CR/LF translation.
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    // With the slave closed the master reports a hang-up until the system opens the device.
    ::close(slave);
    // Non-blocking, so read in onReadable and write in pace return at once instead of stalling the
    // event loop.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    return QString::fromLocal8Bit(name);
}

void Simulator::start()
{
    notifier_ = new QSocketNotifier(master_, QSocketNotifier::Read);
    // Kept off until checkOpened sees the device opened: before that the master reports hang-up,
    // and a failing read would be taken as the peer closing.
    notifier_->setEnabled(false);
    connect(notifier_, &QSocketNotifier::activated, this, &Simulator::onReadable);
    openPoll_.start();
}

void Simulator::checkOpened()
{
    pollfd p{master_, POLLIN, 0};
    ::poll(&p, 1, 0);
    // Still hung up: nobody has opened the slave yet, so wait for the next tick.
    if (p.revents & POLLHUP) return;
    openPoll_.stop();
    opened_ = true;
    notifier_->setEnabled(true);
    Q_EMIT message(QStringLiteral("The port was opened"));
    QTimer::singleShot(config_.startDelayMs, this, [this] {
        // Families 2 and 7 upload binary logs; every other family streams text.
        if (config_.family == 2 || config_.family == 7)
            playLog(0);
        else
            playText(0, 0);
    });
}

void Simulator::onReadable()
{
    char buf[512];
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n > 0) {
        received_.append(buf, n);
        // The gap is in ms since the unit's last chunk finished; it is -1 when nothing has been
        // written yet.
        const qint64 gap = lastWrite_.isValid() ? lastWrite_.elapsed() : -1;
        for (ssize_t i = 0; i < n; ++i) {
            replies_.append({buf[i], gap});
            pendingReplies_.push_back(buf[i]);
        }
        deliverReplies();
        return;
    }
    // Spurious wake-ups only; a read of 0 or any other error means the device was closed.
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    // EIO: the other side closed the device.
    notifier_->setEnabled(false);
    paceTimer_.stop();
    replyTimer_.stop();
    Q_EMIT peerClosed();
    // If playing already finished, the close is reported only through peerClosed.
    if (!finished_) done(false, QStringLiteral("the system closed the port"));
}

void Simulator::send(const QByteArray& bytes, std::function<void()> then)
{
    // One chunk at a time: the new bytes replace out_, and the pacing clock restarts with each
    // chunk.
    out_ = bytes;
    sentOfChunk_ = 0;
    afterSend_ = std::move(then);
    chunkClock_.start();
    pace();
}

// Writes as many bytes as the line could have carried since the chunk began.
void Simulator::pace()
{
    qsizetype allowed = out_.size();
    if (config_.baud > 0) {
        // Bytes the line could have carried so far, at 10 bits per byte: at 19200 baud after 5 ms,
        // 5,000,000 × 19200 / 10 / 1e9 = 9.6, so 9 bytes.
        const qint64 due = chunkClock_.nsecsElapsed() * config_.baud / 10 / 1000000000LL;
        allowed = std::min<qsizetype>(out_.size(), qsizetype(due) - sentOfChunk_);
    }
    while (allowed > 0) {
        // write may take fewer bytes than offered; the loop keeps going until the quota is spent
        // or the pty buffer is full.
        const ssize_t n = ::write(master_, out_.constData(), size_t(allowed));
        if (n <= 0) break;  // the other side is not reading: try again on the next tick
        out_.remove(0, n);
        sentOfChunk_ += n;
        allowed -= n;
    }
    if (!out_.isEmpty()) {
        // Wake when the next few bytes are due: exact for the last byte, few wake-ups on the way.
        const qint64 next = sentOfChunk_ + std::min<qsizetype>(out_.size(), 16);
        // Continuing the example: 9 bytes sent and 100 left gives next = 25, due at 13,020,833 ns;
        // 5 ms elapsed rounds the wait up to 9 ms. The max with 1 avoids dividing by zero.
        const qint64 dueNs = next * 10 * 1000000000LL / std::max(config_.baud, 1);
        const qint64 waitMs = (dueNs - chunkClock_.nsecsElapsed() + 999999) / 1000000;
        paceTimer_.start(int(std::max<qint64>(waitMs, 0)));
        return;
    }
    paceTimer_.stop();
    // Restarted only when the whole chunk is out, so reply gaps measure from the end of the
    // transmission.
    lastWrite_.start();
    if (afterSend_) {
        // The continuation is moved out and cleared before it runs, because it usually calls send,
        // which sets afterSend_ again.
        auto then = std::move(afterSend_);
        afterSend_ = nullptr;
        then();
    }
}

void Simulator::await(std::function<void(char)> handler)
{
    awaiting_ = std::move(handler);
    replyTimer_.start(config_.replyTimeoutMs);
    // Delivers at once any byte that arrived before await was called.
    deliverReplies();
}

void Simulator::deliverReplies()
{
    while (awaiting_ && !pendingReplies_.empty()) {
        const char c = pendingReplies_.front();
        pendingReplies_.pop_front();
        replyTimer_.stop();
        // Each handler gets exactly one byte. It is cleared first because handlers often call
        // await again, which re-arms awaiting_ and lets the loop continue.
        auto handler = std::move(awaiting_);
        awaiting_ = nullptr;
        handler(c);
    }
}

void Simulator::done(bool ok, const QString& summary)
{
    // The first outcome wins; later calls, such as the close after a timeout, are ignored.
    if (finished_) return;
    finished_ = true;
    replyTimer_.stop();
    Q_EMIT message(summary);
    Q_EMIT finished(ok, summary);
}

// ---- Block upload ----

int Simulator::blockCount(int log) const
{
    // Ceiling division: a log one byte past a whole block needs an extra block, and an empty log
    // has none, so sendBlock goes straight to EOT.
    return int((config_.logs[log].bytes.size() + BlockDataBytes - 1) / BlockDataBytes);
}

QByteArray Simulator::blockBytes(int log, int block, bool bad) const
{
    // The last block is short, so it is filled up with 0xFF. Block numbers on the wire count from
    // 1.
    QByteArray data = config_.logs[log].bytes.mid(qsizetype(block) * BlockDataBytes, BlockDataBytes);
    data.append(BlockDataBytes - data.size(), char(0xFF));
    return upload::blockFrame(block + 1, data, bad ? 1 : 0);
}

void Simulator::playLog(int log)
{
    if (log >= config_.logs.size()) {
        // All logs are done, so the closing byte ends the session.
        sendClosing(QStringLiteral("%1 logs sent").arg(config_.logs.size()), true);
        return;
    }
    send(QByteArray(1, ENQ), [this, log] {
        await([this, log](char reply) {
            if (reply != ACK) return done(false, QStringLiteral("ENQ answered with %1").arg(byteName(reply)));
            QByteArray line = QByteArray::number(config_.logs[log].number);
            // The announcement replaces only the first log's file-number line.
            if (log == 0 && !config_.announcement.isNull()) line = config_.announcement;
            send(line + "\r\n", [this, log] {
                await([this, log](char ack) {
                    if (ack != ACK)
                        return done(false, QStringLiteral("file number answered with %1").arg(byteName(ack)));
                    // After the ACK of the number line, the system asks for the first block with
                    // NAK.
                    await([this, log](char nak) {
                        if (nak != NAK) return done(false, QStringLiteral("expected NAK, got %1").arg(byteName(nak)));
                        sendBlock(log, 0);
                    });
                });
            });
        });
    });
}

void Simulator::sendBlock(int log, int block)
{
    // The cut is checked before the end of the log, so it can also stop a log just before its EOT.
    if (log == config_.cutLog && block == config_.cutBlock) {
        sendClosing(QStringLiteral("log %1 cut off before block %2").arg(log).arg(block), true);
        return;
    }
    if (config_.silenceAfterBlocks >= 0 && blocksSent_ >= config_.silenceAfterBlocks) {
        // Falls silent without the closing byte; this counts as a successful play.
        done(true, QStringLiteral("silent after %1 blocks").arg(blocksSent_));
        return;
    }
    if (block >= blockCount(log)) {
        send(QByteArray(1, EOT), [this, log] {
            await([this, log](char reply) {
                if (reply != ACK) return done(false, QStringLiteral("EOT answered with %1").arg(byteName(reply)));
                playLog(log + 1);
            });
        });
        return;
    }
    const QPair<int, int> at{log, block};
    // A wrong checksum is sent only on the first try, so the resend after a NAK carries the right
    // one.
    const bool bad = config_.badChecksum.contains(at) && !badUsed_.contains(at);
    if (bad) badUsed_.insert(at);
    // Every transmission counts, resends and duplicates included, toward silenceAfterBlocks.
    ++blocksSent_;
    send(blockBytes(log, block, bad),
         [this, log, block] { await([this, log, block](char reply) { afterBlock(log, block, reply, false); }); });
}

void Simulator::afterBlock(int log, int block, char reply, bool duplicateSent)
{
    // On NAK the same block is sent again; sendBlock also re-checks the cut and silence limits.
    if (reply == NAK) return sendBlock(log, block);
    if (reply == CAN) return sendClosing(QStringLiteral("log %1 cancelled at block %2").arg(log).arg(block), false);
    if (reply != ACK) return done(false, QStringLiteral("block answered with %1").arg(byteName(reply)));
    // A configured duplicate is sent once after its ACK; the second ACK, with duplicateSent true,
    // moves on to the next block.
    if (!duplicateSent && config_.duplicate.contains({log, block})) {
        ++blocksSent_;
        send(blockBytes(log, block, false),
             [this, log, block] { await([this, log, block](char again) { afterBlock(log, block, again, true); }); });
        return;
    }
    sendBlock(log, block + 1);
}

void Simulator::sendClosing(const QString& summary, bool ok)
{
    QByteArray closing;
    if (config_.sendEtx) closing.append(ETX);
    closing.append(config_.closingByte);
    // done runs only after the closing bytes have been fully written.
    send(closing, [this, summary, ok] { done(ok, summary); });
}

// ---- Text stream ----

void Simulator::playText(qsizetype from, int linesSent)
{
    const QByteArray& all = config_.capture;
    qsizetype end = all.size();
    // cutAfterBytes shortens the stream; nothing after it is sent.
    if (config_.cutAfterBytes >= 0) end = std::min<qsizetype>(end, config_.cutAfterBytes);
    if (from >= end) {
        done(true, QStringLiteral("%1 bytes of text sent").arg(end));
        return;
    }
    // Up to the line after which the unit pauses, or to the end.
    qsizetype stop = end;
    // Finds the offset just after the stallAfterLine-th newline. With stallAfterLine 2 and
    // "a\nb\nc\n", stop = 4, so "a\nb\n" goes first; the next call has linesSent = 2, so it pauses
    // no more.
    if (config_.stallAfterLine > linesSent) {
        qsizetype pos = from;
        int lines = linesSent;
        while (lines < config_.stallAfterLine) {
            const qsizetype lf = all.indexOf('\n', pos);
            if (lf < 0 || lf >= end) break;
            pos = lf + 1;
            ++lines;
        }
        // If the stream ends before that many newlines, stop stays at end and there is no pause.
        if (lines == config_.stallAfterLine) stop = pos;
    }
    const int linesAfter = linesSent + int(all.mid(from, stop - from).count('\n'));
    send(all.mid(from, stop - from), [this, stop, end, linesAfter] {
        // Reaching the end calls playText again at once, which reports done.
        if (stop >= end) return playText(stop, linesAfter);
        QTimer::singleShot(config_.stallMs, this, [this, stop, linesAfter] { playText(stop, linesAfter); });
    });
}

QByteArray Simulator::syntheticLog(int blocks, int fileNumber, int family)
{
    QByteArray log;
    // The result is always exactly blocks × BlockDataBytes bytes, so blockCount gives back
    // `blocks`.
    const int size = blocks * BlockDataBytes;
    log.reserve(size);
    auto put16 = [&log](int v) {
        log.append(char((v >> 8) & 0xFF));
        log.append(char(v & 0xFF));
    };
    // char keeps only the low byte of the number; 300 would be stored as 44.
    log.append(char(fileNumber));
    put16(family == 7 ? 2 : 27);                    // speed and direction
    put16(1);                                       // average count
    put16(family == 7 ? 12 : 60);                   // family 7 stores the period in units of 5 s
    log.append("\x0f\x0a\x00\x0f\x0d\x28\x01", 7);  // 15/10/(20)15 13:40:01
    // A record is written only while 6 bytes remain, so at least 2 bytes of 0xFF always follow the
    // last record.
    for (int i = 0; log.size() + 6 <= size; ++i) {
        put16(500 + (i * 37) % 1000);
        put16((i * 71) % 3600);
    }
    while (log.size() < size) log.append(char(0xFF));  // end marker
    return log;
}

}  // namespace kvr
