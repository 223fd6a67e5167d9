/*
 * Tracks a text capture on framer 4. Each whole line re-arms the framer and is stored, pieces of
 * over-long lines are stored as they come, and a time-out closes the file and ends the capture. In
 * sampling mode, a line whose first piece contains "SAMPLING MODE" opens the next capture file, up
 * to MaxCaptureFiles. Every method returns actions for the transport. Once the state is Stopped,
 * further lines and pieces give none.
 */
#include "link/TextCapture.h"

#include "core/Cp1252.h"
#include "link/UploadRules.h"

namespace kvr {

namespace {
using A = UploadAction;
}  // namespace

void TextCapture::reset(bool samplingBlocks)
{
    samplingBlocks_ = samplingBlocks;
    captureFileIndex_ = -1;
    longLineStored_ = 0;
    longLineHasCr_ = false;
    DroppedLineBytes = 0;
    state_ = State::Idle;
}

UploadActions TextCapture::start()
{
    state_ = State::BetweenLines;
    return {{A::Arm, 4}};
}

UploadActions TextCapture::line(const QByteArray& line)
{
    // A line framed before the capture stopped must not start it again.
    if (state_ == State::Stopped) return {};
    // Arm comes before the store actions, so the framer is re-armed even when a later store action
    // fails and ends the list.
    return UploadActions{{A::Arm, 4}} + store(line, true);
}

UploadActions TextCapture::piece(const QByteArray& piece)
{
    if (state_ == State::Stopped) return {};
    return store(piece, false);
}

// A line normally arrives whole; one longer than the framer holds arrives in pieces, each
// stored at once, so memory stays bounded and nothing is lost.
UploadActions TextCapture::store(const QByteArray& bytes, bool lineEnds)
{
    UploadActions out;
    const bool first = state_ != State::InLongLine;
    if (first && samplingBlocks_ && bytes.contains("SAMPLING MODE")) {
        // With index 999 the next would be 1000, so the capture stops; files 0 to 999 are the most
        // made.
        if (captureFileIndex_ + 1 >= MaxCaptureFiles)
            return stop() +
                   UploadActions{{A::CloseFile},
                                 {A::Fail, QStringLiteral("The unit started sampling block %1: one capture keeps at "
                                                          "most %1 files, so the capture has stopped.")
                                               .arg(MaxCaptureFiles)}};
        out << A{A::NextCaptureFile, ++captureFileIndex_};
    }
    if (first) {
        longLineStored_ = 0;
        longLineHasCr_ = false;
    }
    // Only a line that ends, and none of whose earlier pieces held a CR, goes through storedLine;
    // pieces are stored unchanged.
    const QByteArray stored = lineEnds && !longLineHasCr_ ? upload::storedLine(bytes) : bytes;
    // The status shows the first 11 bytes of a line's first piece.
    if (first) out << A{A::Status, text::fromCp1252(bytes.left(11))};
    // A CR in any piece of a long line is remembered until the line ends.
    longLineHasCr_ = !lineEnds && (longLineHasCr_ || bytes.contains('\r'));
    state_ = lineEnds ? State::BetweenLines : State::InLongLine;
    if (!lineEnds) longLineStored_ += stored.size();
    out << A{A::StoreLine, stored, lineEnds ? 1 : 0};
    if (lineEnds) out << A{A::Accepted};
    return out;
}

UploadActions TextCapture::dropIncompleteLine(qsizetype heldBytes, bool fileOpen)
{
    UploadActions out;
    qint64 dropped = heldBytes;
    if (state_ == State::InLongLine) {
        if (fileOpen) {
            // Pieces already stored can only be taken back from an open file, so only then are
            // they counted as dropped.
            dropped += longLineStored_;
            out << A{A::TakeBackLine, longLineStored_};
        }
        state_ = State::BetweenLines;
    }
    // Nothing held and nothing taken back: no notice.
    if (dropped <= 0) return out;
    DroppedLineBytes += dropped;
    out << A{A::Notice, QStringLiteral("An incomplete last line of %1 bytes was not stored.").arg(dropped)};
    return out;
}

UploadActions TextCapture::timeout(qsizetype heldBytes, bool fileOpen)
{
    UploadActions out{{A::Status, QStringLiteral("Ended")}};
    // A line broken off is not data: only complete lines are stored.
    if (fileOpen) out += dropIncompleteLine(heldBytes, fileOpen);
    return out + stop() + UploadActions{{A::CloseFile}, {A::CaptureEnded}};
}

UploadActions TextCapture::stop()
{
    state_ = State::Stopped;
    return {{A::Disarm, 4}};
}

}  // namespace kvr
