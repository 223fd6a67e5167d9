#pragma once
#include <QByteArrayView>
#include <QString>

namespace kvr {

// Where the upload link's steps land: the serial port and the disk for a real upload, memory in
// the protocol tests. A step that cannot be done throws kvr::Error with the operator's text; the
// link then tells its protocol and takes no further step of that packet.
class UploadSink {
public:
    virtual ~UploadSink() = default;

    // The wire.
    virtual void pause() = 0;  // the pause before a reply
    virtual void sendByte(char byte) = 0;
    virtual void flushPort() = 0;  // what the port holds in both directions is discarded
    virtual void letMessagesRun() = 0;

    // The operator.
    virtual void showStatus(const QString& text) = 0;
    virtual void showNotice(const QString& text) = 0;
    // The name the current file was stored under.
    virtual QString currentFileName() const = 0;

    // The files.
    virtual void newTransfer() = 0;  // the logs stored before are no longer this transfer's
    virtual void openFile(int number) = 0;
    // index 0 empties the file the capture began with when it is still open.
    virtual void openCaptureFile(int index) = 0;
    // A block is stored whole or not at all; a line may be cut short by a full disk.
    virtual void store(QByteArrayView bytes, bool block) = 0;
    virtual void takeBack(qint64 bytes) = 0;
    virtual void closeFile() = 0;
    virtual bool fileOpen() const = 0;
    // The unit ended its transfer: the logs stored in it are translated.
    virtual void endOfTransfer() = 0;
};

}  // namespace kvr
