#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <vector>

#include "qc/QcColumns.h"

namespace kvr {

class SampleBuffer;

// What a scroll window's table shows, taken from the buffer at fill time: "Date", "Time" and
// one column per shown channel, newest row first. Windows do not follow the buffer afterwards,
// so the table keeps its own copy; value texts are shared, not copied, and the date and time
// texts are made only for the rows that are looked at.
class ScrollTable {
public:
    // The table of a window in which nothing has been switched on yet: one empty column and
    // one empty data row.
    ScrollTable();

    // The whole buffer for the given slots (ascending), newest first; one empty data row when
    // the buffer holds none. flags[k], where given, are channel k's flags of the buffer's rows.
    static ScrollTable filled(const SampleBuffer& buffer, const QList<int>& slots,
                              const std::vector<qc::ChannelFlags>& flags = {});
    // "Date", "Time" and an empty column over one empty row: the last channel was switched off.
    static ScrollTable cleared();

    int rowCount() const { return rows_ > 0 ? rows_ : 1; }
    int columnCount() const { return int(headers_.size()); }
    QString header(int column) const;
    // Row 0 is the newest row.
    QString cell(int row, int column) const;
    // The aggregate flag of a value cell, 0 where there is none (date, time, no flags).
    quint8 flag(int row, int column) const;
    // The readout's words for it ("fail: gross range"); empty for a value that passed.
    QString flagText(int row, int column) const;

private:
    QStringList headers_;
    int rows_ = 0;  // rows taken from the buffer, oldest first below
    QVector<double> dates_;
    QVector<double> times_;
    QVector<QVector<QString>> values_;     // [shown channel][row]
    std::vector<qc::ChannelFlags> flags_;  // [shown channel], empty when the channel has none
};

}  // namespace kvr
