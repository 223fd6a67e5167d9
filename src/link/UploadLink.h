#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <functional>

#include "link/BlockProtocol.h"
#include "link/PacketDispatcher.h"
#include "link/PacketFramer.h"
#include "link/TextCapture.h"
#include "link/UploadSink.h"

namespace kvr {

// How far an upload has come, for the operator to follow.
struct UploadProgress {
    bool block = true;        // a block upload (files of blocks) or a text capture (lines)
    int fileNumber = -1;      // the file being received, -1 before the first
    int blocksReceived = 0;   // good blocks stored in this upload
    int blocksRejected = 0;   // blocks with a wrong checksum
    qint64 linesStored = 0;   // captured lines stored
    qint64 bytesStored = 0;   // bytes written to the upload files
    qint64 elapsedMs = 0;     // since the unit's first packet
    qint64 sinceLastMs = -1;  // since the last packet stored, -1 before the first
    qint64 waitedMs = 0;      // since the upload started
};
// One line for the progress display: "file 3: 120 blocks (2 rejected), 15360 bytes,
// 81 B/s, 3:10" or "42 lines, 2210 bytes, last line 3 s ago"; before the unit's first packet
// "waiting for the unit's first file, 0:12".
QString progressText(const UploadProgress& p);

// The upload protocols wired to the serial component's four packet framers: the unit's bytes go
// in, the framers frame them, the block protocol (families 2 and 7) or the text capture (the
// others) answers, and their actions are carried out in order through a sink, the port and the
// disk of a real upload or memory in the tests. The one carrier of the protocols' actions.
class UploadLink : public QObject {
    Q_OBJECT
public:
    static constexpr int BlockTimeoutTicks = 2184;
    static constexpr int LineTimeoutTicks = 546;
    // A captured line longer than this is stored in pieces as it arrives.
    static constexpr int MaxLineLength = 64 * 1024;
    static constexpr int MaxFileNumberLine = 256;

    explicit UploadLink(UploadSink& sink, QObject* parent = nullptr);

    // The framers' start and end conditions, limits and time-outs for the upload protocols;
    // `line` starts at "#" (the capture's start may change that).
    static void setUpFramers(PacketFramer& control, PacketFramer& number, PacketFramer& block, PacketFramer& line);
    // Tick length of the framers' time-outs (0 turns them off).
    void setTickMs(int ms);

    // A new upload for `family`: counters and progress from an earlier, broken-off transfer do
    // not leak into it.
    void reset(int family);
    // The protocol's first steps; a capture's first file is open already.
    void start();
    // Text capture: complete lines already received go to the file, and what framer 4 holds of
    // the line in progress is dropped. False when a fault had closed the file.
    bool storeReceivedText();
    // "Finished" or a fault: framer 4 stays disarmed, also against lines framed before.
    void stopCapture();

    // The framers' packets and time-outs.
    void ApdDataPacket1StringPacket(const QByteArray& packet);
    void ApdDataPacket2StringPacket(const QByteArray& line);
    void ApdDataPacket2PartialPacket(const QByteArray& piece);
    void ApdDataPacket3StringPacket(const QByteArray& block);
    void ApdDataPacket4StringPacket(const QByteArray& line);
    void ApdDataPacket4PartialPacket(const QByteArray& piece);
    void ApdDataPacket4Timeout(const QByteArray& discarded);
    // A block framer's time-out: the unit fell silent.
    void blockFramerSilent();

    const BlockProtocol& protocol() const { return protocol_; }
    const TextCapture& capture() const { return capture_; }
    bool blockUpload() const { return blockUpload_; }
    UploadProgress progress() const;

    // Every action as it is carried out (traces and tests).
    std::function<void(const UploadAction&)> onAction;

    PacketDispatcher Dispatcher;
    PacketFramer ApdDataPacket1;
    PacketFramer ApdDataPacket2;
    PacketFramer ApdDataPacket3;
    PacketFramer ApdDataPacket4;

Q_SIGNALS:
    // Block protocol: the end of transfer ran, with its translations; `complete` is false when
    // a file was cut off ("BAD DATA").
    void transferEnded(bool complete);
    // Text capture: framer 4's time-out ended the capture.
    void captureEnded();
    // A block framer timed out: the unit fell silent and the transfer stopped (no report).
    void linkSilent();
    // The protocol accepted a packet of the unit's (an announcement, a block, an end of file, a
    // stored line): a device that sends only noise never gives one.
    void packetAccepted();
    // The current file was cancelled after too many bad blocks.
    void cancelledFile();
    // Text capture: a line is stored whole, as stored, without its line end.
    void lineStored(const QByteArray& line);

private:
    // The actions in order; one that throws skips the rest.
    void carryOut(const UploadActions& actions);
    void carryOut(const UploadAction& action);
    PacketFramer& framer(qint64 number);
    void countStored(qint64 bytes);

    UploadSink& sink_;
    BlockProtocol protocol_;
    TextCapture capture_;
    int family_ = 0;
    bool blockUpload_ = true;
    UploadProgress progress_;
    QByteArray storedLine_;  // the stored pieces of the line in progress
    QElapsedTimer sinceFirst_;
    QElapsedTimer sinceLast_;
    QElapsedTimer sinceStart_;
};

}  // namespace kvr
