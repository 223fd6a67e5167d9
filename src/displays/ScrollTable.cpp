#include "displays/ScrollTable.h"

#include "core/DateTimeFormat.h"
#include "core/SampleBuffer.h"
#include "displays/ChannelChoice.h"

namespace kvr {

ScrollTable::ScrollTable() : headers_{QString()} {}

ScrollTable ScrollTable::filled(const SampleBuffer& buffer, const QList<int>& slots)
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
    const int i = rows_ - 1 - row;
    if (column == 0) return dateText(dates_[i]);
    if (column == 1) return timeText(times_[i]);
    const int c = column - 2;
    return c < values_.size() ? values_[c][i] : QString();
}

}  // namespace kvr
