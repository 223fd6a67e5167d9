#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>

namespace kvr {

// Reads a text file line by line through one fixed buffer, so memory does not grow with the
// file. Lines end in LF or CR LF; the terminator is not part of the line. A UTF-8 byte-order
// mark at the very start is skipped.
class LineReader {
public:
    // Longer lines are cut to this length and flagged; no data line comes near it.
    static constexpr qsizetype MaxLineLength = 32 * 1024;

    explicit LineReader(QIODevice& device);

    bool atEnd();
    // The next line, valid until the following call; false at the end of the file.
    // Throws kvr::Error when the device fails.
    bool next(QByteArrayView& line);
    // Whether the line last returned was cut to MaxLineLength.
    bool lastLineTooLong() const { return tooLong_; }
    // Number of the line last returned, counted from 1 (0 before the first).
    qint64 lineNumber() const { return lineNumber_; }
    // The next line, or an empty one past the end of the file.
    QByteArrayView nextOrEmpty();
    // Where in the device the next line starts (the byte-order mark skipped).
    qint64 offset();
    // Goes on at offset of a random-access device as if every line before it had been read,
    // the last of them numbered lineNumber.
    void resumeAt(qint64 offset, qint64 lineNumber);
    QIODevice& device() const { return device_; }

private:
    void start();
    bool fill();
    void skipRestOfLongLine();

    QIODevice& device_;
    QByteArray buffer_;
    qsizetype pos_ = 0;
    qsizetype end_ = 0;
    qint64 lineNumber_ = 0;
    bool eof_ = false;
    bool started_ = false;
    bool tooLong_ = false;
    bool skipRest_ = false;
};

}  // namespace kvr
