#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>

#include "core/SampleBuffer.h"

namespace kvr {

// Why a data line is rejected ("Invalid Data Format").
enum class LineFault : quint8 {
    None,
    DateTime,  // the combined date and time field does not convert
    Date,
    Time,
    Rate,     // free-running family 4: the sample rate gives no time step
    TooLong,  // longer than the reader takes
};

// One data line of a data file as a row: the date-time split into whole days and time of day,
// and the value texts as views into the line (or into scratch, for layouts that rewrite the
// line first). Lines are raw 8-bit text; values are decoded only for rows that are kept.
struct LineRow {
    double date = 0;
    double time = 0;
    int count = 0;
    std::array<QByteArrayView, ChannelSlots> values;
    QByteArray scratch;
    // Only the date and time are wanted: the reader first decides which lines are rows and
    // takes the values of the rows the buffer keeps.
    bool stampOnly = false;
    // Why the parser last returned false.
    LineFault fault = LineFault::None;

    void add(QByteArrayView value)
    {
        if (count < ChannelSlots) values[size_t(count++)] = value;
    }
    // The value texts, decoded from Windows-1252.
    QStringList valueTexts() const;
};

// A parser takes one line without its terminator and fills the row; false rejects the line
// (its date or time does not convert).
using LineParser = bool (*)(QByteArrayView line, LineRow& row);

// The cursor the layouts move over a line: dropping a field removes the text up to and
// including the next tab; taking a field copies the text before the next tab (empty when no
// tab is left); the rest is everything left.
// The word-at-a-time scans take the first byte as the lowest.
static_assert(std::endian::native == std::endian::little);

class FieldCursor {
public:
    explicit FieldCursor(QByteArrayView line) : rest_(line), tab_(nextTab(line)) {}
    bool hasTab() const { return tab_ >= 0; }
    QByteArrayView take() const { return tab_ < 0 ? QByteArrayView() : rest_.first(tab_); }
    void drop(int fields = 1)
    {
        for (; fields > 0 && tab_ >= 0; --fields) {
            rest_ = rest_.sliced(tab_ + 1);
            tab_ = nextTab(rest_);
        }
    }
    QByteArrayView rest() const { return rest_; }

private:
    // Fields are short: a scan of 8 bytes at a time beats a library call here.
    static qsizetype nextTab(QByteArrayView s)
    {
        constexpr std::uint64_t ones = 0x0101010101010101;
        qsizetype i = 0;
        for (; i + 8 <= s.size(); i += 8) {
            std::uint64_t word;
            std::memcpy(&word, s.data() + i, 8);
            const std::uint64_t x = word ^ (ones * '\t');
            const std::uint64_t zero = (x - ones) & ~x & (ones * 0x80);
            if (zero != 0) return i + std::countr_zero(zero) / 8;
        }
        for (; i < s.size(); ++i)
            if (s[i] == '\t') return i;
        return -1;
    }
    QByteArrayView rest_;
    qsizetype tab_;  // of the current field, -1 when no tab is left
};

// Translated files (families 2 and 7): field 1 the date and time, then one value per
// tab-terminated field (at most 30).
bool parseTranslatedLine(QByteArrayView line, LineRow& row);
// Captured text of families 1, 3, 5, 6 and 8.
bool parseFamily1Line(QByteArrayView line, LineRow& row);
bool parseFamily3Line(QByteArrayView line, LineRow& row);
bool parseFamily5Line(QByteArrayView line, LineRow& row);
bool parseFamily6Line(QByteArrayView line, LineRow& row);
bool parseFamily8Line(QByteArrayView line, LineRow& row);
// Family 4, "PRESSURE TRIP": blanks removed, then date, time and three channels.
bool parsePressureTripLine(QByteArrayView line, LineRow& row);
// Family 4, "FREE RUNNING": values only (the time stamp is the running one); never rejects.
bool parseFreeRunningLine(QByteArrayView line, LineRow& row);

// Free-running family 4: the step between rows in milliseconds, 1000 div the rate character
// two positions after the first "=" of the rate line; nullopt when that is not a digit or is 0.
std::optional<int> freeRunningStep(QByteArrayView rateLine);
// The start line with its blanks and first four characters removed and its first tab made a
// blank: the text that is converted as the start date and time.
QString freeRunningStartText(QByteArrayView startLine);
// t rounded to whole milliseconds, plus the step.
double advanceMilliseconds(double dateTime, int stepMs);

}  // namespace kvr
