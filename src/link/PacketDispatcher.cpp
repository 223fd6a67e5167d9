/*
 * Holds received bytes in input_ and offers them, in the order the framers were added, to each
 * armed framer, then removes only the prefix they took. The framers' packets and time-outs come
 * back through post as queued closures, and drain runs them one at a time, showing any Error or
 * std::exception through host(). After each drain, and whenever a framer is armed, dispatch offers
 * the leftover bytes again. This lets bytes that arrived before a handler armed the next framer
 * reach that framer. roomAvailable tells the reader it may hand in more.
 */
#include "link/PacketDispatcher.h"

#include "core/Error.h"
#include "core/Host.h"
#include "link/PacketFramer.h"

namespace kvr {

PacketDispatcher::PacketDispatcher(QObject* parent) : QObject(parent) {}

void PacketDispatcher::addFramer(PacketFramer* framer)
{
    framers_.append(framer);
    connect(framer, &PacketFramer::armed, this, &PacketDispatcher::scheduleDispatch);
}

void PacketDispatcher::receive(QByteArrayView bytes)
{
    input_.append(bytes);
    dispatch();
    // The cut comes after dispatch, so the framers see all new bytes first; e.g. with 4000 held
    // and 200 arriving, if the framers take none, 104 are dropped and counted.
    if (input_.size() > InputBufferSize) {
        dropped_ += input_.size() - InputBufferSize;
        input_.truncate(InputBufferSize);
    }
}

void PacketDispatcher::disarmAll()
{
    for (PacketFramer* f : framers_) f->setEnabled(false);
}

void PacketDispatcher::reset()
{
    disarmAll();
    input_.clear();
    events_.clear();
}

void PacketDispatcher::post(std::function<void()> event)
{
    events_.push_back(std::move(event));
    // Only one drain is queued at a time; events posted before it runs join the same deque.
    if (drainQueued_) return;
    drainQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            drainQueued_ = false;
            drain();
        },
        Qt::QueuedConnection);
}

void PacketDispatcher::drain()
{
    // A handler that lets messages run lands here again; the outer loop takes the new events
    // once that handler has returned.
    if (running_) return;
    running_ = true;
    while (!events_.empty()) {
        auto event = std::move(events_.front());
        events_.pop_front();
        try {
            event();
        } catch (const Error& e) {
            host().showError(e.text());
        } catch (const std::exception& e) {
            host().showError(QString::fromLocal8Bit(e.what()));
        }
    }
    running_ = false;
    // A handler may have armed a framer; offering the waiting bytes now lets it take them.
    dispatch();
}

void PacketDispatcher::deliverPending()
{
    if (running_) return;
    // Repeats while the closing dispatch queued new events and no handler has started running.
    do {
        drain();  // ends with a dispatch, which may queue further events
    } while (!events_.empty() && !running_);
}

void PacketDispatcher::scheduleDispatch()
{
    if (dispatchQueued_) return;
    dispatchQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            dispatchQueued_ = false;
            dispatch();
        },
        Qt::QueuedConnection);
}

void PacketDispatcher::dispatch()
{
    // dispatching_ stops a nested call from offering bytes that are not yet removed a second time.
    if (dispatching_ || input_.isEmpty()) return;
    dispatching_ = true;
    qsizetype taken = 0;
    for (PacketFramer* f : framers_) {
        // Each framer is offered what earlier framers left; e.g. framer 1 takes 1 of 5 bytes,
        // framer 2 sees the other 4.
        if (taken >= input_.size()) break;
        if (f->Enabled()) taken += f->feed(QByteArrayView(input_).sliced(taken));
    }
    input_.remove(0, taken);
    dispatching_ = false;
    if (taken > 0) Q_EMIT roomAvailable();
}

}  // namespace kvr
