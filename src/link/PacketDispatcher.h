#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QObject>
#include <deque>
#include <functional>

namespace kvr {

class PacketFramer;

// The serial component's side of the framers: it holds the received bytes that no framer has
// taken yet (as the port's input buffer does), offers them to the armed framers, and hands the
// framers' packets and time-outs to their handlers one at a time, never one inside another,
// even when a handler lets messages run.
class PacketDispatcher : public QObject {
    Q_OBJECT
public:
    // The port's input buffer: bytes beyond it, with no framer armed to take them, are lost.
    static constexpr qsizetype InputBufferSize = 4096;

    explicit PacketDispatcher(QObject* parent = nullptr);

    // Framers are offered data in the order they were added.
    void addFramer(PacketFramer* framer);
    void receive(QByteArrayView bytes);
    void flushInput() { input_.clear(); }
    void disarmAll();
    qsizetype buffered() const { return input_.size(); }

    // Runs the queued events now and offers the buffered bytes again, until neither brings
    // anything new; nothing when a handler is running already.
    void deliverPending();

    // Queues an event (a packet or time-out emission); events run one at a time.
    void post(std::function<void()> event);

private:
    void drain();
    void dispatch();
    void scheduleDispatch();

    QList<PacketFramer*> framers_;
    QByteArray input_;
    std::deque<std::function<void()>> events_;
    bool running_ = false;
    bool drainQueued_ = false;
    bool dispatchQueued_ = false;
    bool dispatching_ = false;
};

}  // namespace kvr
