#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QTimer>
#include <functional>

namespace kvr {

class PacketDispatcher;

// Collects received bytes into one packet at a time, like Async Professional's data packet:
// a start condition (any data or a start string), an end condition (an end string or a fixed
// size) and a time-out counted in ticks. It starts disarmed and never re-arms itself: after a
// packet or a time-out it stays disarmed until a handler arms it again. Packets and time-outs
// are delivered as queued signals, one at a time, through its dispatcher.
class PacketFramer : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultTickMs = 55;

    explicit PacketFramer(const QString& name, PacketDispatcher* dispatcher = nullptr, QObject* parent = nullptr);

    void setStartAnyData();
    void setStartString(const QByteArray& start);
    // The end string ends the packet; `include` keeps it in the delivered packet.
    void setEndString(const QByteArray& end, bool include);
    void setPacketSize(int size);
    void setTimeoutTicks(int ticks) { timeoutTicks_ = ticks; }
    // Length of one tick in milliseconds (tests shorten it; 0: no time-out).
    void setTickMs(int ms) { tickMs_ = ms; }
    // A packet that grows to this many bytes without its end is handed on in pieces through
    // PartialPacket, so a line without end cannot grow without bound. 0: no limit.
    void setMaxLength(int bytes) { maxLength_ = bytes; }

    bool Enabled() const { return enabled_; }
    // Arming an armed framer changes nothing; disarming drops what was collected.
    void setEnabled(bool on);
    // What has been collected of the packet in progress.
    QByteArray collected() const { return collected_; }

    // Offers received bytes; returns how many the framer took. It stops right after the end of
    // a packet, so the rest can go to whichever framer the packet's handler arms.
    qsizetype feed(QByteArrayView data);

Q_SIGNALS:
    void StringPacket(const QByteArray& packet);
    void PartialPacket(const QByteArray& piece);
    // The time-out discarded `discarded` (what had been collected) and disarmed the framer.
    void Timeout(const QByteArray& discarded);
    void armed();

private:
    void startCollecting();
    void complete(qsizetype endLength);
    void onTimer();
    void post(std::function<void()> emission);

    QString name_;
    PacketDispatcher* dispatcher_;
    QByteArray start_;  // empty: any data
    QByteArray end_;    // empty: fixed size
    bool includeEnd_ = true;
    int size_ = 0;
    int timeoutTicks_ = 0;
    int tickMs_ = DefaultTickMs;
    int maxLength_ = 0;

    bool enabled_ = false;
    bool collecting_ = false;
    qsizetype startMatched_ = 0;
    QByteArray collected_;
    QTimer timer_;
};

}  // namespace kvr
