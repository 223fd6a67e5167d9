#pragma once
#include <QByteArray>

#include "link/UploadAction.h"

namespace kvr {

// The text capture of families 1, 3, 4, 5, 6 and 8 as a state machine without a transport:
// framer 4's lines, pieces of over-long lines and time-out go in, and what is stored, shown
// and reported comes out as actions, in the order they are carried out.
class TextCapture {
public:
    enum class State {
        Idle,          // no capture started
        BetweenLines,  // the next line's first byte or piece
        InLongLine,    // more pieces of a line too long to hold, some of it stored already
        Stopped,       // "Finished", the time-out or a file fault ended it: lines are ignored
    };
    // Files one family 4 capture may make (one per sampling block): a unit that repeats its
    // "SAMPLING MODE" line must not fill the disk with empty files.
    static constexpr int MaxCaptureFiles = 1000;

    // A new capture; `samplingBlocks`: each "SAMPLING MODE" line begins a file of its own.
    void reset(bool samplingBlocks);
    UploadActions start();

    UploadActions line(const QByteArray& line);
    // A piece of a line that grew beyond the framer's limit.
    UploadActions piece(const QByteArray& piece);
    // The time-out discarded `heldBytes` of a line; `fileOpen`: the capture file is still open.
    UploadActions timeout(qsizetype heldBytes, bool fileOpen);
    // The line in progress ends incomplete (a stop, a lost port): none of it stays stored.
    UploadActions dropIncompleteLine(qsizetype heldBytes, bool fileOpen);
    // "Finished", or a capture file that cannot be made or written: framer 4 stays disarmed,
    // also against lines it framed before.
    UploadActions stop();

    State state() const { return state_; }
    int captureFileIndex() const { return captureFileIndex_; }

    // Bytes of incomplete lines that were not stored.
    qint64 DroppedLineBytes = 0;

private:
    UploadActions store(const QByteArray& bytes, bool lineEnds);

    State state_ = State::Idle;
    bool samplingBlocks_ = false;
    int captureFileIndex_ = -1;
    qint64 longLineStored_ = 0;  // bytes of the long line in progress already stored
    bool longLineHasCr_ = false;
};

}  // namespace kvr
