/*
 * Takes a snapshot of the sample buffer for a scroll window: headers, dates, times, value texts
 * and each shown channel's flags. Rows are stored oldest first and read newest first, so cell,
 * flag and flagText turn display row r into index rows_ - 1 - r. Column 0 is the date, column 1
 * the time and column c + 2 the c-th shown slot.
 */
#include "displays/ScrollTable.h"

#include "core/DateTimeFormat.h"
#include "core/SampleBuffer.h"
#include "displays/ChannelChoice.h"
#include "displays/QcDisplay.h"

namespace kvr {

// One empty header gives columnCount 1. With rows_ at 0, rowCount still reports one row, whose
// cells are all empty.
ScrollTable::ScrollTable() : headers_{QString()} {}

ScrollTable ScrollTable::filled(const SampleBuffer& buffer, const QList<int>& slots,
                                const std::vector<qc::ChannelFlags>& flags)
{
    ScrollTable t;
    t.headers_ = {QStringLiteral("Date"), QStringLiteral("Time")};
    for (int s : slots) t.headers_.append(channelTitle(s));

    // The table never shows more than BufferLines - 1 rows, which is all the buffer keeps.
    const int n = qBound(0, int(buffer.SampleCount), buffer.lines() - 1);
    t.rows_ = n;
    t.dates_.resize(n);
    t.times_.resize(n);
    for (int i = 0; i < n; ++i) {
        t.dates_[i] = buffer.date(i);
        t.times_[i] = buffer.time(i);
    }
    t.values_.resize(slots.size());
    for (int c = 0; c < slots.size(); ++c) {
        QVector<QString>& column = t.values_[c];
        column.resize(n);
        for (int i = 0; i < n; ++i) column[i] = buffer.value(slots[c], i);
    }
    t.flags_.resize(size_t(slots.size()));
    for (int c = 0; c < slots.size(); ++c) {
        const size_t s = size_t(slots[c]);
        // A channel whose flags are absent or shorter than n keeps an empty entry, so flag() gives
        // 0 for all its cells.
        if (s >= flags.size() || flags[s].aggregate.size() < size_t(n)) continue;
        qc::ChannelFlags& f = t.flags_[size_t(c)];
        // Only the first n rows are copied, so the flags line up with the dates and values copied
        // above.
        f.aggregate.assign(flags[s].aggregate.begin(), flags[s].aggregate.begin() + n);
        for (size_t k = 0; k < f.tests.size(); ++k)
            f.tests[k].assign(flags[s].tests[k].begin(), flags[s].tests[k].begin() + n);
    }
    return t;
}

ScrollTable ScrollTable::cleared()
{
    ScrollTable t;
    t.headers_ = {QStringLiteral("Date"), QStringLiteral("Time"), QString()};
    return t;
}

QString ScrollTable::header(int column) const
{
    return column >= 0 && column < headers_.size() ? headers_[column] : QString();
}

QString ScrollTable::cell(int row, int column) const
{
    if (row < 0 || row >= rows_ || column < 0 || column >= columnCount()) return QString();
    // For example, with 10 rows, display row 0 reads index 9, the newest sample.
    const int i = rows_ - 1 - row;
    if (column == 0) return dateText(dates_[i]);
    if (column == 1) return timeText(times_[i]);
    const int c = column - 2;
    return c < values_.size() ? values_[c][i] : QString();
}

quint8 ScrollTable::flag(int row, int column) const
{
    const int c = column - 2;
    // The date and time columns give c < 0 and so return 0.
    if (row < 0 || row >= rows_ || c < 0 || size_t(c) >= flags_.size() || flags_[size_t(c)].aggregate.empty()) return 0;
    return flags_[size_t(c)].aggregate[size_t(rows_ - 1 - row)];
}

QString ScrollTable::flagText(int row, int column) const
{
    if (flag(row, column) == 0) return QString();
    // flag() has already checked the row and column, so both indexes are in range here.
    return kvr::flagText(flags_[size_t(column - 2)], size_t(rows_ - 1 - row));
}

}  // namespace kvr
