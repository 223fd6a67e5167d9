/*
 * Implements the buffered line reader. fill() moves unread bytes to the front of one fixed buffer
 * and reads more behind them. next() looks for the LF, drops a CR before it and cuts lines that
 * are too long; when it cuts one, it sets skipRest_ so the rest of that line is discarded before
 * the next line. start() runs on the first call to next(), atEnd(), offset() or resumeAt() and
 * skips a byte-order mark once. offset() and resumeAt() let another reader take over at a line
 * start and then hand back the position and line count.
 */
#include "datafiles/LineReader.h"

#include <cstring>

#include "core/Error.h"

namespace kvr {

namespace {
constexpr qsizetype BufferSize = 256 * 1024;
// The buffer must hold more than MaxLineLength+1 unread bytes, so next() finds a line too long
// before the buffer fills; on a full buffer, fill() would ask for zero bytes and take that as the
// end.
static_assert(BufferSize > 2 * LineReader::MaxLineLength);
}  // namespace

LineReader::LineReader(QIODevice& device) : device_(device), buffer_(BufferSize, Qt::Uninitialized) {}

// Moves the unread bytes to the front and reads behind them; false when nothing more came.
bool LineReader::fill()
{
    // Once the device gives nothing, no further read is tried until resumeAt() clears eof_.
    if (eof_) return false;
    if (pos_ > 0) {
        // The regions may overlap, hence memmove; this also invalidates the line handed out by the
        // previous next().
        std::memmove(buffer_.data(), buffer_.constData() + pos_, size_t(end_ - pos_));
        end_ -= pos_;
        pos_ = 0;
    }
    const qint64 n = device_.read(buffer_.data() + end_, buffer_.size() - end_);
    if (n < 0) throw Error(QStringLiteral("The file cannot be read: %1").arg(device_.errorString()));
    if (n == 0) {
        eof_ = true;
        return false;
    }
    end_ += n;
    return true;
}

void LineReader::start()
{
    if (started_) return;
    started_ = true;
    // A read may deliver fewer than three bytes, so it loops until the mark can be checked or the
    // file ends.
    while (end_ < 3 && fill()) {
    }
    if (end_ >= 3 && std::memcmp(buffer_.constData(), "\xEF\xBB\xBF", 3) == 0) pos_ = 3;
}

void LineReader::skipRestOfLongLine()
{
    // Discards through the next LF, across refills; the end of the file also ends the skip.
    while (skipRest_) {
        const void* nl = std::memchr(buffer_.constData() + pos_, '\n', size_t(end_ - pos_));
        if (nl) {
            pos_ = static_cast<const char*>(nl) - buffer_.constData() + 1;
            skipRest_ = false;
        } else {
            pos_ = end_;
            if (!fill()) skipRest_ = false;
        }
    }
}

bool LineReader::atEnd()
{
    start();
    skipRestOfLongLine();
    return pos_ >= end_ && !fill();
}

bool LineReader::next(QByteArrayView& line)
{
    start();
    skipRestOfLongLine();
    tooLong_ = false;
    for (;;) {
        const char* base = buffer_.constData();
        const void* nl = std::memchr(base + pos_, '\n', size_t(end_ - pos_));
        qsizetype length;
        if (nl) {
            length = static_cast<const char*>(nl) - (base + pos_);
        } else if (end_ - pos_ > MaxLineLength + 1) {
            line = QByteArrayView(base + pos_, MaxLineLength);
            pos_ += MaxLineLength;
            tooLong_ = skipRest_ = true;
            ++lineNumber_;
            return true;
        } else if (fill()) {
            continue;
        } else if (pos_ < end_) {
            length = end_ - pos_;  // last line without a terminator
        } else {
            return false;
        }
        line = QByteArrayView(base + pos_, length);
        pos_ += nl ? length + 1 : length;
        if (line.endsWith('\r')) line.chop(1);
        // A line can be too long even when its LF is already in the buffer. It is consumed whole,
        // so nothing is left to skip.
        if (line.size() > MaxLineLength) {
            line.truncate(MaxLineLength);
            tooLong_ = true;
        }
        ++lineNumber_;
        return true;
    }
}

qint64 LineReader::offset()
{
    start();
    skipRestOfLongLine();
    // The device position, less the bytes buffered but not yet returned.
    return device_.pos() - (end_ - pos_);
}

void LineReader::resumeAt(qint64 offset, qint64 lineNumber)
{
    // Calling start() first means no byte-order mark check ever runs on bytes from the middle of
    // the file.
    start();
    if (!device_.seek(offset)) throw Error(QStringLiteral("The file cannot be read: %1").arg(device_.errorString()));
    pos_ = end_ = 0;
    eof_ = skipRest_ = tooLong_ = false;
    lineNumber_ = lineNumber;
}

QByteArrayView LineReader::nextOrEmpty()
{
    QByteArrayView line;
    // An empty line and the end of the file look the same here.
    return next(line) ? line : QByteArrayView();
}

}  // namespace kvr
