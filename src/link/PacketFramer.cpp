/*
 * Turns offered bytes into packets. A disarmed framer takes nothing; an armed one first hunts for
 * its start string (or starts at once for any data), then collects until a fixed size or an end
 * string, comparing letters without regard to case. A completed packet, a time-out or an over-long
 * line posts a signal emission through the dispatcher, or through the event loop when there is
 * none. A QPointer guard keeps a destroyed framer from emitting. complete disarms the framer, so
 * feed stops right after a packet and returns the bytes it took.
 */
#include "link/PacketFramer.h"

#include <QPointer>

#include "link/PacketDispatcher.h"

namespace kvr {

namespace {
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Letters compare without regard to case, as the component does by default.
bool sameText(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}
}  // namespace

PacketFramer::PacketFramer(const QString& name, PacketDispatcher* dispatcher, QObject* parent)
    : QObject(parent), name_(name), dispatcher_(dispatcher)
{
    setObjectName(name);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &PacketFramer::onTimer);
    // Registering makes the dispatcher offer this framer bytes.
    if (dispatcher_) dispatcher_->addFramer(this);
}

void PacketFramer::setStartAnyData() { start_.clear(); }
void PacketFramer::setStartString(const QByteArray& start) { start_ = start; }

void PacketFramer::setEndString(const QByteArray& end, bool include)
{
    end_ = end;
    includeEnd_ = include;
    // An end string and a fixed size exclude each other: each setter clears the other.
    size_ = 0;
}

void PacketFramer::setPacketSize(int size)
{
    size_ = size;
    end_.clear();
}

void PacketFramer::setEnabled(bool on)
{
    if (on == enabled_) return;
    enabled_ = on;
    // Any change of arming restarts the start-string hunt and drops collected bytes.
    collecting_ = false;
    startMatched_ = 0;
    collected_.clear();
    timer_.stop();
    if (!on) return;
    if (start_.isEmpty()) startCollecting();
    // The dispatcher answers armed by offering its held bytes again.
    Q_EMIT armed();
}

void PacketFramer::startCollecting()
{
    collecting_ = true;
    // The time-out runs from the start of collection and is not restarted per byte; e.g. 10 ticks
    // of 55 ms give 550 ms.
    if (timeoutTicks_ > 0 && tickMs_ > 0) timer_.start(timeoutTicks_ * tickMs_);
}

qsizetype PacketFramer::feed(QByteArrayView data)
{
    qsizetype i = 0;
    const qsizetype n = data.size();
    while (enabled_ && i < n) {
        if (!collecting_) {
            // Hunt for the start string; a partial match that breaks may begin a new one.
            const char c = data[i++];
            if (lower(c) == lower(start_[startMatched_])) {
                ++startMatched_;
            } else {
                // With start "AB" and input "AAB", the second A breaks the match but counts as a
                // new first byte, so the B completes it.
                startMatched_ = lower(c) == lower(start_[0]) ? 1 : 0;
            }
            if (startMatched_ == start_.size()) {
                // The start string begins the packet.
                collected_ = start_;
                startMatched_ = 0;
                startCollecting();
            }
            continue;
        }
        if (size_ > 0) {
            // Takes only what the packet still lacks; the rest is left for other framers.
            const qsizetype take = std::min<qsizetype>(size_ - collected_.size(), n - i);
            collected_.append(data.sliced(i, take));
            i += take;
            if (collected_.size() >= size_) complete(0);
            continue;
        }
        const char last = lower(end_.back());
        // Copy up to and including the next byte that could end the end string.
        qsizetype j = i;
        while (j < n && lower(data[j]) != last) ++j;
        const bool candidate = j < n;
        collected_.append(data.sliced(i, (candidate ? j + 1 : j) - i));
        i = candidate ? j + 1 : j;
        if (candidate && collected_.size() >= end_.size() &&
            sameText(QByteArrayView(collected_).last(end_.size()), end_)) {
            complete(end_.size());
            continue;
        }
        // e.g. limit 256 with end "\r\n": keep is 1, so 255 bytes go out as a piece and 1 stays,
        // in case it is the "\r".
        if (maxLength_ > 0 && collected_.size() >= maxLength_) {
            // Keep what could be the beginning of the end string for the next piece.
            const qsizetype keep = end_.size() - 1;
            const QByteArray piece = collected_.left(collected_.size() - keep);
            collected_.remove(0, piece.size());
            post([f = QPointer(this), piece] {
                if (f) Q_EMIT f->PartialPacket(piece);
            });
        }
    }
    return i;
}

void PacketFramer::complete(qsizetype endLength)
{
    QByteArray packet = collected_;
    // A fixed-size packet passes 0, so nothing is chopped.
    if (!includeEnd_) packet.chop(endLength);
    // Disarming directly, not through setEnabled, keeps the packet and emits no armed signal;
    // feed's loop then ends.
    enabled_ = false;
    collecting_ = false;
    collected_.clear();
    timer_.stop();
    post([f = QPointer(this), packet] {
        if (f) Q_EMIT f->StringPacket(packet);
    });
}

void PacketFramer::onTimer()
{
    if (!enabled_) return;
    // Copied first because setEnabled(false) clears collected_.
    const QByteArray discarded = collected_;
    setEnabled(false);
    post([f = QPointer(this), discarded] {
        if (f) Q_EMIT f->Timeout(discarded);
    });
}

void PacketFramer::post(std::function<void()> emission)
{
    // Without a dispatcher the emission still comes later from the event loop, never inside feed.
    if (dispatcher_)
        dispatcher_->post(std::move(emission));
    else
        QMetaObject::invokeMethod(this, std::move(emission), Qt::QueuedConnection);
}

}  // namespace kvr
