#pragma once
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QStringList>

#include "link/BlockProtocol.h"
#include "link/ComPort.h"
#include "link/PacketDispatcher.h"
#include "link/PacketFramer.h"
#include "link/TextCapture.h"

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
};
// One line for the progress display: "file 3: 120 blocks (2 rejected), 15360 bytes,
// 81 B/s, 3:10" or "42 lines, 2210 bytes, last line 3 s ago".
QString progressText(const UploadProgress& p);

// The instrument link: the serial port ApdComPort1 and its four packet framers, which carry out
// what the upload protocols (the block protocol of families 2 and 7, the text capture of the
// others) ask for: replies after their pause, files, translations, texts. Owned by the main
// window (and by `kvr upload`).
class Uploader : public QObject {
    Q_OBJECT
public:
    // The pause before every ACK, NAK and CAN, in ticks of 55 ms.
    static constexpr int AckDelayTicks = 3;
    static constexpr int BlockTimeoutTicks = 2184;
    static constexpr int LineTimeoutTicks = 546;
    // A captured line longer than this is stored in pieces as it arrives.
    static constexpr int MaxLineLength = 64 * 1024;
    static constexpr int MaxFileNumberLine = 256;
    // Files one family 4 capture may make (one per sampling block): a unit that repeats its
    // "SAMPLING MODE" line must not fill the disk with empty files.
    static constexpr int MaxCaptureFiles = TextCapture::MaxCaptureFiles;
    // Alternatives tried for an upload file name that is taken.
    static constexpr int MaxAlternativeNames = 999;

    explicit Uploader(QObject* parent = nullptr);
    ~Uploader() override;

    // Port page "Next": port number and baud rate of ApdComPort1 (the port is not opened).
    void configurePort(int comNumber, int baud);
    // The same with "COMn" or a device path.
    void configureDevice(const QString& port, int baud);
    // Connect page "Next": open the port, DataFolder := the family's folder, Upload_Files.
    // Throws kvr::Error with the operator's text on failure.
    void startUpload();
    // Upload dialog "Finished": stores the text received so far, with what framer 4 holds of a
    // line, closes the upload file and disarms framer 4. False when some of that text could not
    // be stored (the reason is in status panel 0).
    bool finished();
    // Closes the port, the upload file and disarms the framers; the port can be opened again.
    void DonePort();
    // Tick length of the framers' time-outs and of the pause before replies (tests shorten it;
    // 0 turns both off).
    void setTickMs(int ms);
    // The framers' start and end conditions, limits and time-outs for the upload protocols;
    // `line` starts at "#" (the capture's start may change that).
    static void setUpFramers(PacketFramer& control, PacketFramer& number, PacketFramer& block, PacketFramer& line);

    void Upload_Files();
    void ApdDataPacket1StringPacket(const QByteArray& packet);
    void ApdDataPacket2StringPacket(const QByteArray& line);
    void ApdDataPacket3StringPacket(const QByteArray& block);
    void ApdDataPacket4StringPacket(const QByteArray& line);
    void ApdDataPacket4Timeout(const QByteArray& discarded);

    ComPort ApdComPort1;
    PacketDispatcher Dispatcher;
    PacketFramer ApdDataPacket1;
    PacketFramer ApdDataPacket2;
    PacketFramer ApdDataPacket3;
    PacketFramer ApdDataPacket4;

    int BlockCount = 0;
    int BadBlockCount = 0;
    int FileNumber = 0;
    // Logs whose translation failed at the last end of transfer.
    int TranslationFailures = 0;
    // Bytes after the end of a transfer that would have ended it again; they change nothing.
    int StrayBytes = 0;
    // Bytes of incomplete lines that a capture did not store (cut off by "Finished", the
    // time-out or a lost port).
    qint64 DroppedLineBytes = 0;
    // The logs stored in this transfer, in the order they came, under the names they got.
    struct StoredLog {
        int number;
        QString name;
    };
    const QList<StoredLog>& storedLogs() const { return storedLogs_; }
    UploadProgress progress() const;
    // What the upload did, for its end: each file received with its size, each translation
    // with its files, and every notice (what was not stored, names changed).
    const QStringList& summary() const { return summary_; }
    // The current file had so many bad blocks that it was cancelled (CAN); until its EOT or the
    // next announcement.
    bool fileCancelled() const { return protocol_.fileCancelled(); }
    bool uploadFileOpen() const { return UploadFile.isOpen(); }

Q_SIGNALS:
    // Block protocol: the end of transfer ran, with its translations; `complete` is false when
    // a file was cut off ("BAD DATA").
    void transferEnded(bool complete);
    // Text capture: framer 4's time-out ended the capture.
    void captureEnded();
    // A block framer timed out: the unit fell silent and the transfer stopped (no report).
    void linkSilent();
    void portLost(const QString& reason);
    // Something the operator should learn beside the status panel (the upload dialog shows it,
    // `kvr upload` prints it).
    void notice(const QString& text);
    // The protocol accepted a packet of the unit's (an announcement, a block, an end of file, a
    // stored line): a device that sends only noise never gives one.
    void packetAccepted();
    // The current file was cancelled after too many bad blocks.
    void cancelledFile();

private:
    void ApdDataPacket2PartialPacket(const QByteArray& piece);
    void ApdDataPacket4PartialPacket(const QByteArray& piece);
    // Carries out the protocols' actions in order; one that throws skips the rest.
    void carryOut(const UploadActions& actions);
    void carryOut(const UploadAction& action);
    PacketFramer& framer(qint64 number);
    // The protocols' counters, where callers read them.
    void mirrorCounters();
    void nextCaptureFile(int index);
    void AckDelay();
    // Creates the upload or capture file under `name`, or, when that name is taken (by a file,
    // a link, anything), under the next free alternative, which the operator is told; never
    // through a link, never over a file. Returns the name used.
    QString createUploadFile(const QString& name);
    void onBlockFramerSilent();
    // Hands the framers as much of the received bytes as they have room for.
    void pump();
    // Throws kvr::Error when the bytes cannot be stored: a block is then taken back off the
    // file, and a capture stops.
    void appendToUploadFile(QByteArrayView bytes, bool block);
    bool writeUploadFile(QByteArrayView bytes);
    QString uploadFilePath() const;
    bool capturing() const;
    // Text capture: stores the lines already received; false when they could not be written
    // (reported in panel 0). What framer 4 holds of the line in progress is dropped.
    bool storeReceivedText();
    void stopCapture();
    void closeUploadFile();
    void translateAll();

    BlockProtocol protocol_;
    TextCapture capture_;
    QFile UploadFile;
    QString uploadFileName_;  // UploadFile's: a file opened on a descriptor has no name in Qt
    int tickMs_ = PacketFramer::DefaultTickMs;
    QList<StoredLog> storedLogs_;
    QStringList summary_;
    UploadProgress progress_;
    QElapsedTimer sinceFirst_;
    QElapsedTimer sinceLast_;
    void countStored(qint64 bytes);
    void noticed(const QString& text);
    void fileDone();
    // The upload's name as first given; each file's name derives from it.
    QString baseName_;
};

}  // namespace kvr
