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
    // Bytes held for the framers. Their reader takes no more than room() from the port, so
    // nothing is dropped; bytes handed in beyond it are dropped and counted.
    static constexpr qsizetype InputBufferSize = 4096;

    explicit PacketDispatcher(QObject* parent = nullptr);

    // Framers are offered data in the order they were added.
    void addFramer(PacketFramer* framer);
    void receive(QByteArrayView bytes);
    void flushInput() { input_.clear(); }
    void disarmAll();
    // Disarms every framer and forgets the bytes and the events not yet handled: a stop.
    void reset();
    qsizetype buffered() const { return input_.size(); }
    qsizetype room() const { return InputBufferSize - input_.size(); }
    qint64 dropped() const { return dropped_; }

    // Runs the queued events now and offers the buffered bytes again, until neither brings
    // anything new; nothing when a handler is running already.
    void deliverPending();

    // Queues an event (a packet or time-out emission); events run one at a time.
    void post(std::function<void()> event);

Q_SIGNALS:
    // The framers took bytes: the reader may hand in more.
    void roomAvailable();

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
    qint64 dropped_ = 0;
};

}  // namespace kvr
