#pragma once
#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>

class QSocketNotifier;

namespace kvr {

struct SimulatedLog {
    int number = 0;    // the file number the unit announces
    QByteArray bytes;  // the binary log; the last block is padded with FF
};

// What the simulated unit plays and which faults it injects. Blocks are counted from 0 within
// their log, logs from 0 in the order given.
struct SimulatorConfig {
    int family = 2;
    int baud = 19200;  // bytes are paced at baud / 10 per second; 0 sends at once
    QList<SimulatedLog> logs;
    QByteArray capture;  // text families: the stream as the unit sends it

    QSet<QPair<int, int>> badChecksum;  // (log, block) sent once with a wrong checksum
    QSet<QPair<int, int>> duplicate;    // (log, block) sent again after its ACK, as after a lost ACK
    int cutLog = -1;                    // the unit stops log cutLog before block cutBlock
    int cutBlock = -1;                  //   and sends the closing byte at once
    int silenceAfterBlocks = -1;        // the unit falls silent after this many blocks in all
    bool sendEtx = false;               // ETX before the closing byte
    QByteArray announcement;            // replaces the first file number line (CR LF added)
    char closingByte = 0x1A;
    int startDelayMs = 200;  // from the other side opening the port to the first byte
    int replyTimeoutMs = 10000;

    int stallAfterLine = -1;  // text: a pause of stallMs after this many lines
    int stallMs = 0;
    qint64 cutAfterBytes = -1;  // text: the unit falls silent after this many bytes
};

// One byte the system answered with, and how long after the end of the unit's last
// transmission it arrived.
struct SimulatorReply {
    char byte = 0;
    qint64 gapMs = 0;
};

// An instrument's display unit on a pseudo-terminal: the system opens the device as its serial
// port; the unit waits until it is opened, then plays a block upload (families 2 and 7: ENQ,
// file number line, blocks with SOH and checksum answered by ACK / NAK / CAN, EOT, closing
// byte) or a text stream (other families), paced at the chosen baud rate.
class Simulator : public QObject {
    Q_OBJECT
public:
    explicit Simulator(SimulatorConfig config, QObject* parent = nullptr);
    ~Simulator() override;

    // Creates the pseudo-terminal and returns the device path to open; throws kvr::Error.
    QString open();
    // Waits for the other side to open the device, then plays. Runs in the object's thread.
    void start();

    // Valid once finished() was emitted.
    QList<SimulatorReply> replies() const { return replies_; }
    QByteArray received() const { return received_; }

    // A valid binary log of `blocks` blocks of speed and direction records (family 2: parameter
    // set 27, family 7: set 2), starting 15/10/2015 13:40:01.
    static QByteArray syntheticLog(int blocks, int fileNumber, int family);

Q_SIGNALS:
    void finished(bool ok, const QString& summary);
    // The other side closed the device (after having opened it).
    void peerClosed();
    void message(const QString& text);

private:
    void checkOpened();
    void onReadable();
    void send(const QByteArray& bytes, std::function<void()> then);
    void pace();
    void await(std::function<void(char)> handler);
    void deliverReplies();
    void done(bool ok, const QString& summary);

    void playLog(int log);
    void sendBlock(int log, int block);
    void afterBlock(int log, int block, char reply, bool duplicateSent);
    void sendClosing(const QString& summary, bool ok);
    void playText(qsizetype from, int linesSent);

    QByteArray blockBytes(int log, int block, bool bad) const;
    int blockCount(int log) const;

    SimulatorConfig config_;
    int master_ = -1;
    bool opened_ = false;
    bool finished_ = false;
    QTimer openPoll_;
    QTimer paceTimer_;
    QTimer replyTimer_;
    QSocketNotifier* notifier_ = nullptr;

    QByteArray out_;
    qsizetype sentOfChunk_ = 0;
    QElapsedTimer chunkClock_;
    std::function<void()> afterSend_;
    QElapsedTimer lastWrite_;

    std::deque<char> pendingReplies_;
    std::function<void(char)> awaiting_;
    QList<SimulatorReply> replies_;
    QByteArray received_;
    QSet<QPair<int, int>> badUsed_;
    int blocksSent_ = 0;
};

}  // namespace kvr
