#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

namespace kvr {

// One step that the upload protocols ask of their transport, carried out in order by the
// Uploader. An action that fails (a file that cannot be made or written) ends the list: the
// steps after it are not taken, and the protocol is told.
struct UploadAction {
    enum Kind {
        Status,           // text: status panel 0
        Notice,           // text: for the operator beside the status panel and in the summary
        FileNotice,       // text, with %1 for the name the current file was stored under
        Accepted,         // a packet of the unit's was taken (an announcement, a block, a line)
        Fail,             // text: reported as the handler's error; nothing after it is done
        SendByte,         // number: the byte, sent after the pause
        Pause,            // the pause alone
        Arm,              // number: framer 1 to 4
        Disarm,           // number: framer 1 to 4
        Flush,            // discard what the port and the framers hold in both directions
        LetMessagesRun,   // pending messages run once (the upload dialog catches up)
        NewTransfer,      // the logs of the transfer before are no longer this transfer's
        OpenFile,         // number: a file for the announced file number
        StoreBlock,       // bytes: the 128 data bytes of a block, appended
        BlockRejected,    // a block with a wrong checksum
        CloseFile,        // the current file is flushed and closed, if open
        EndOfTransfer,    // number: 1 when no file was cut off; the stored logs are translated
        Cancelled,        // the current file was answered with CAN, once
        Silent,           // a block framer's time-out stopped the transfer
        NextCaptureFile,  // number: the index of the sampling block's file
        StoreLine,        // bytes: a captured line or piece as stored; number: 1 when it ends the line
        TakeBackLine,     // number: bytes of a long line already stored that are removed again
        CaptureEnded,     // framer 4's time-out ended the capture
    };
    UploadAction(Kind k, qint64 n = 0) : kind(k), number(n) {}
    UploadAction(Kind k, QString t) : kind(k), text(std::move(t)) {}
    UploadAction(Kind k, QByteArray b, qint64 n = 0) : kind(k), number(n), bytes(std::move(b)) {}

    Kind kind;
    qint64 number = 0;
    QByteArray bytes;
    QString text;

    bool operator==(const UploadAction&) const = default;
};
using UploadActions = QList<UploadAction>;

// "send 06", "status SOH", "store 128 bytes" ...: one line per action, for tests and traces.
QString describe(const UploadAction& action);

}  // namespace kvr
