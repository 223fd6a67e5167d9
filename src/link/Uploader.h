#pragma once
#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include "link/ComPort.h"
#include "link/UploadLink.h"
#include "link/UploadSink.h"

namespace kvr {

// How an upload ended, the same in the windows and in `kvr upload`. What the operator should
// learn of it has gone out as a notice before.
struct UploadEnd {
    enum Kind {
        TransferEnded,        // the unit ended its block transfer; its logs are translated
        CaptureEnded,         // the capture's time-out
        Silent,               // a block upload's unit fell silent
        CancelledFileResent,  // the unit went on sending a cancelled file without ending it
        Idle,                 // no data of the unit's for the idle limit
        NotRecognised,        // nothing in the idle limit was data of a KVR unit
        PortLost,
    };
    Kind kind;
    // Everything received was stored and translated, and the unit ended as it should.
    bool ok;
};

// "0_KVR_0471_134001.BIN: 384 bytes, 3 blocks", "KVR_0936_134001.TXT: 2210 bytes, 1 line": a
// file of the upload's summary.
QString storedFileText(const QString& name, qint64 bytes, qint64 count, bool blocks);

// The instrument link: the serial port ApdComPort1 and the disk under the upload link's
// protocols (replies after their pause, files, translations, texts), and the rules that end an
// upload whose unit misbehaves. Owned by the main window (and by `kvr upload`).
class Uploader : public QObject, private UploadSink {
    Q_OBJECT
public:
    // The pause before every ACK, NAK and CAN, in ticks of 55 ms.
    static constexpr int AckDelayTicks = 3;
    static constexpr int BlockTimeoutTicks = UploadLink::BlockTimeoutTicks;
    static constexpr int LineTimeoutTicks = UploadLink::LineTimeoutTicks;
    static constexpr int MaxLineLength = UploadLink::MaxLineLength;
    static constexpr int MaxFileNumberLine = UploadLink::MaxFileNumberLine;
    // Files one family 4 capture may make (one per sampling block): a unit that repeats its
    // "SAMPLING MODE" line must not fill the disk with empty files.
    static constexpr int MaxCaptureFiles = TextCapture::MaxCaptureFiles;
    // Alternatives tried for an upload file name that is taken.
    static constexpr int MaxAlternativeNames = 999;
    // Ticks without one byte from the port before the operator gets a hint (about 10 s).
    static constexpr int QuietHintTicks = 182;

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
    // Ends the upload after `seconds` without a packet of the unit's (0: never); bytes that are
    // not one (a device that is no KVR unit, line noise) do not count.
    void setIdleLimit(int seconds);

    // Creates today's upload folder under DataFolder and starts the family's protocol.
    void Upload_Files();

    UploadLink& link() { return link_; }
    // From a successful start until "Finished" or a stop: what would disturb the upload (another
    // one, a translation, another file into the buffer) waits for its end.
    bool running() const { return running_; }
    // A text capture's current file, absolute; empty before the first.
    QString captureFilePath() const { return link_.blockUpload() ? QString() : uploadFilePath(); }
    // Today's folder under the family's data folder, absolute, once an upload has started.
    const QString& uploadFolder() const { return uploadFolder_; }

    ComPort ApdComPort1;

private:
    UploadLink link_;

public:
    PacketDispatcher& Dispatcher = link_.Dispatcher;
    PacketFramer& ApdDataPacket1 = link_.ApdDataPacket1;
    PacketFramer& ApdDataPacket2 = link_.ApdDataPacket2;
    PacketFramer& ApdDataPacket3 = link_.ApdDataPacket3;
    PacketFramer& ApdDataPacket4 = link_.ApdDataPacket4;

    // The protocols' counters, read from them.
    int BlockCount() const { return link_.protocol().BlockCount; }
    int BadBlockCount() const { return link_.protocol().BadBlockCount; }
    int FileNumber() const { return link_.protocol().FileNumber; }
    // Bytes after the end of a transfer that would have ended it again; they change nothing.
    int StrayBytes() const { return link_.protocol().StrayBytes; }
    // Bytes of incomplete lines that a capture did not store (cut off by "Finished", the
    // time-out or a lost port).
    qint64 DroppedLineBytes() const { return link_.capture().DroppedLineBytes; }
    // Logs whose translation failed at the last end of transfer.
    int TranslationFailures = 0;
    // The logs stored in this transfer, in the order they came, under the names they got.
    struct StoredLog {
        int number;
        QString name;
    };
    const QList<StoredLog>& storedLogs() const { return storedLogs_; }
    UploadProgress progress() const { return link_.progress(); }
    // What the upload did, for its end: the folder, each file received with its size and its
    // blocks or lines, each translation with its files, and every notice (what was not stored,
    // names changed).
    const QStringList& summary() const { return summary_; }
    // The current file had so many bad blocks that it was cancelled (CAN); until its EOT or the
    // next announcement.
    bool fileCancelled() const { return link_.protocol().fileCancelled(); }
    bool uploadFileOpen() const { return UploadFile.isOpen(); }
    // A block upload in the middle of a file: what a stop now would keep of it, as the question
    // before the stop says it ("File 3 is incomplete: 212 blocks will be kept untranslated.").
    // Empty otherwise.
    QString fileInProgressText() const;
    // What the end's "Open" opens: the first output of the last translation, else the newest
    // upload file; absolute, empty before any file.
    const QString& dataFileToOpen() const { return dataFileToOpen_; }

Q_SIGNALS:
    // The upload has ended; a stop that the unit's behaviour forced has also stored what was
    // received and closed the port.
    void ended(const kvr::UploadEnd& end);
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
    // Text capture: a line is stored whole, as stored, without its line end.
    void lineStored(const QByteArray& line);
    // Text capture: the lines go on in a new file (family 4's next sampling block), or in the
    // first file emptied; `path` is absolute.
    void captureFileStarted(const QString& path);
    // "Finished" or a stop: no more is stored.
    void stopped();

private:
    // The sink of the upload link: the port and the disk.
    void pause() override;
    void sendByte(char byte) override;
    void flushPort() override;
    void letMessagesRun() override;
    void showStatus(const QString& text) override;
    void showNotice(const QString& text) override { noticed(text); }
    QString currentFileName() const override;
    void newTransfer() override;
    void openFile(int number) override;
    void openCaptureFile(int index) override;
    void store(QByteArrayView bytes, bool block) override;
    void takeBack(qint64 bytes) override;
    void closeFile() override;
    bool fileOpen() const override { return UploadFile.isOpen(); }
    void endOfTransfer() override;

    // Stops an upload whose unit misbehaves: what was received is stored, the port closed.
    void stop(const QString& text, UploadEnd::Kind kind, bool ok);
    void watchEnds();
    // Creates the upload or capture file under `name`, or, when that name is taken (by a file,
    // a link, anything), under the next free alternative, which the operator is told; never
    // through a link, never over a file. Returns the name used.
    QString createUploadFile(const QString& name);
    // Hands the framers as much of the received bytes as they have room for.
    void pump();
    bool writeUploadFile(QByteArrayView bytes);
    QString uploadFilePath() const;
    void closeUploadFile();
    void translateAll();
    void noticed(const QString& text);
    void fileDone();
    // Whole blocks in the current file (a block upload stores nothing else).
    qint64 blocksInFile() const;

    QFile UploadFile;
    QString uploadFolder_;
    QString uploadFileName_;  // UploadFile's: a file opened on a descriptor has no name in Qt
    int tickMs_ = PacketFramer::DefaultTickMs;
    QList<StoredLog> storedLogs_;
    QStringList summary_;
    // The upload's name as first given; each file's name derives from it.
    QString baseName_;
    qint64 fileLines_ = 0;
    QString dataFileToOpen_;  // lines stored in the current capture file
    QTimer cancelledWatch_;
    QTimer idleWatch_;
    QTimer quietWatch_;
    int idleSeconds_ = 0;
    bool recognised_ = false;
    bool running_ = false;
};

}  // namespace kvr
