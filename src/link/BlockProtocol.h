#pragma once
#include <QByteArray>
#include <QByteArrayView>

#include "link/UploadAction.h"

namespace kvr {

// The block upload of families 2 and 7 as a state machine without a transport: each framed
// packet of the unit's goes in through one call, and what the system does about it comes out
// as actions (replies, framers to arm, file steps, texts), in the order they are carried out.
// Framer 1 delivers control bytes, framer 2 the file number line, framer 3 the blocks.
class BlockProtocol {
public:
    // What the protocol waits for; the framer armed for it is the one in brackets.
    enum class State {
        Idle,                // no upload started
        AwaitingControl,     // ENQ, SOH, EOT, ETX or the end of the transfer (1)
        AwaitingFileNumber,  // the announced file's number line (2)
        AwaitingBlock,       // the block after an SOH (3)
        Stopped,             // a fault or the unit's silence stopped the transfer (none)
    };
    static constexpr int MaxBadBlocks = 5;

    // A new upload: counters from a broken-off transfer do not leak into it.
    void reset();
    UploadActions start();

    UploadActions control(char byte);
    UploadActions fileNumberLine(const QByteArray& line);
    // Framer 2 reached its limit without the line's end.
    UploadActions fileNumberOverflow(qsizetype bytes);
    // 131 bytes: number, spare byte, 128 data bytes, checksum.
    UploadActions block(const QByteArray& block);
    // A block framer's time-out; `fileOpen`: a received file is still open.
    UploadActions silence(bool fileOpen);
    // The file of an OpenFile could not be made, or the data of a StoreBlock written (the
    // block was not acknowledged).
    void openFailed();
    void blockNotStored();

    State state() const { return state_; }
    bool fileCancelled() const { return cancelled_; }

    int BlockCount = 0;
    int BadBlockCount = 0;
    int FileNumber = 0;
    // Bytes after the end of a transfer that would have ended it again; they change nothing.
    int StrayBytes = 0;

private:
    UploadActions stop(UploadActions actions);

    State state_ = State::Idle;
    // The last block written to the current file, to recognise the unit's resend of a block
    // whose ACK it did not get; the one before it, for a block that could not be written.
    int lastBlockNumber_ = -1;
    QByteArray lastBlockData_;
    int previousBlockNumber_ = -1;
    QByteArray previousBlockData_;
    // The end of transfer ran; until the next announcement further bytes of that kind are stray.
    bool transferOver_ = false;
    bool cancelled_ = false;
};

}  // namespace kvr
