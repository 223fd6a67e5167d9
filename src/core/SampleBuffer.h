#pragma once
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace kvr {

constexpr int ChannelSlots = 30;

// The rolling sample buffer. Row 0 is always the oldest row and row SampleCount-1 the newest;
// the row at index SampleCount is the working row a writer fills before it is counted.
// Rows live in a ring so that appending to a full buffer costs the same as to an empty one.
class SampleBuffer {
public:
    explicit SampleBuffer(int lines = 1440);

    int lines() const { return lines_; }

    // The number of valid rows: read like an int everywhere, changed only by the buffer.
    class Count {
    public:
        operator int() const { return n_; }

    private:
        friend class SampleBuffer;
        int n_ = 0;
    };
    Count SampleCount;

    double date(int row) const { return dates_[phys(row)]; }
    double time(int row) const { return times_[phys(row)]; }
    const QString& value(int channel, int row) const { return values_[channel][phys(row)]; }

    // Every cell "0.000", every date and time the given moment (whole days / fraction).
    void reset(double nowDate, double nowTime);
    // No row counts any more; the cells keep their texts until rows are written over them.
    void forgetRows() { SampleCount.n_ = 0; }

    // The append rule: the row is written at index SampleCount (date-time split into whole days
    // and fraction), then counted, or, with a full buffer, the oldest row is dropped.
    // Channels 0..channelCount-1 that the row does not carry are stored as empty text; higher
    // slots the row does not carry keep "0.000", so no cell ever shows another row's value.
    void append(double dateTime, const QStringList& values, int channelCount);
    void append(double date, double time, const QStringList& values, int channelCount);

    // Writes the working row without counting it (a writer that fails half-way leaves this).
    void writeWorking(double date, double time, const QStringList& values, int channelCount);
    // Counts the working row under the append rule.
    void commitWorking();

private:
    int phys(int row) const
    {
        int p = start_ + row;
        return p >= lines_ ? p - lines_ : p;
    }
    int lines_;
    int start_ = 0;
    std::vector<double> dates_;
    std::vector<double> times_;
    std::array<std::vector<QString>, ChannelSlots> values_;
};

}  // namespace kvr
