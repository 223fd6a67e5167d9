/*
 * Stores rows of a date, a time and ChannelSlots text values in vectors of lines entries,
 * addressed through a ring: phys adds start_ and wraps. writeWorking fills the slot after the last
 * counted row; commitWorking counts it or, once lines-1 rows are held, advances start_ so the
 * oldest row drops. append runs the two in order.
 */
#include "core/SampleBuffer.h"

#include "core/DateTimeFormat.h"

namespace kvr {

SampleBuffer::SampleBuffer(int lines) : lines_(lines), dates_(lines), times_(lines)
{
    for (auto& column : values_) column.assign(lines, QString());
}

void SampleBuffer::reset(double nowDate, double nowTime)
{
    static const QString zero = QStringLiteral("0.000");
    SampleCount.n_ = 0;
    start_ = 0;
    for (auto& column : values_) std::fill(column.begin(), column.end(), zero);
    std::fill(dates_.begin(), dates_.end(), nowDate);
    std::fill(times_.begin(), times_.end(), nowTime);
}

void SampleBuffer::writeWorking(double date, double time, const QStringList& values, int channelCount)
{
    static const QString zero = QStringLiteral("0.000");
    const int p = phys(SampleCount);
    dates_[p] = date;
    times_[p] = time;
    for (int c = 0; c < ChannelSlots; ++c) {
        if (c < values.size())
            values_[c][p] = values[c];
        else
            values_[c][p] = c < channelCount ? QString() : zero;
    }
}

void SampleBuffer::commitWorking()
{
    if (SampleCount >= lines_ - 1) {
        // Row i takes row i+1: the ring start moves on; the dropped row becomes the next
        // working row and is overwritten before it is ever counted.
        start_ = start_ + 1 == lines_ ? 0 : start_ + 1;
    } else {
        ++SampleCount.n_;
    }
}

void SampleBuffer::append(double date, double time, const QStringList& values, int channelCount)
{
    writeWorking(date, time, values, channelCount);
    commitWorking();
}

void SampleBuffer::append(double dateTime, const QStringList& values, int channelCount)
{
    const DayAndTime split = splitDateTime(dateTime);
    append(split.date, split.time, values, channelCount);
}

}  // namespace kvr
