#pragma once
// Quality flags where data are looked at: a temperature record with noise, a spike, a gross
// range failure and a gap, its limits in Setup/qc.ini; and a chart's quality marks checked against the samples they
// stand for, found here by reading every sample: with the samples drawn (two or fewer to a pixel column) each suspect
// or failed sample has its mark; with each column's extremes drawn, each column holding such a sample has one mark, of
// the worst flag under it, on the first sample with that flag.
#include <QDateTime>
#include <QString>
#include <algorithm>
#include <cmath>
#include <vector>

#include "displays/FlagLevels.h"
#include "qc/QcTests.h"
#include "qc/QcThresholds.h"
#include "support/TestSupport.h"

namespace kvr::test {

// `rows` temperatures, one a second: 12 degrees with a few hundredths of noise, a spike of 1.2
// degrees (suspect: its neighbours differ by 0.6, which passes), 45 degrees (fail: above the
// gross range, and a spike, as are its neighbours) and ten values missing; by default a third,
// two thirds and five sixths of the way.
struct QcRecord {
    explicit QcRecord(int n = 3000) : rows(n), spike(n / 3), fail(2 * n / 3), gap(5 * n / 6) {}
    // All three within the last 30 rows, which a scroll window shows first.
    static QcRecord atTheEnd(int n)
    {
        QcRecord r(n);
        r.spike = n - 30, r.fail = n - 22, r.gap = n - 15;
        return r;
    }
    int rows, spike, fail, gap;
    int spikeRow() const { return spike; }
    int failRow() const { return fail; }
    int gapRow() const { return gap; }
    static constexpr int gapRows = 10;
    double value(int i) const
    {
        if (i >= gapRow() && i < gapRow() + gapRows) return std::nan("");
        if (i == failRow()) return 45.0;
        return 12.0 + (i * 7919 % 50) / 1000.0 + (i == spikeRow() ? 1.2 : 0.0);
    }
    // As a data file or the buffer holds it: three decimals, empty where it is missing.
    QString text(int i) const
    {
        const double v = value(i);
        return std::isnan(v) ? QString() : QString::number(v, 'f', 3);
    }
};

// Setup/qc.ini with limits for TEMPERATURE alone: gross range fail outside -5 to 40, suspect
// outside -2 to 35; spike suspect above 0.8, fail above 3.
inline void writeQcLimits()
{
    writeFile(qc::thresholdsFile(),
              "[TEMPERATURE]\r\ngross_range_fail_min=-5\r\ngross_range_fail_max=40\r\n"
              "gross_range_suspect_min=-2\r\ngross_range_suspect_max=35\r\n"
              "spike_suspect=0.8\r\nspike_fail=3\r\n");
}

// A family 7 data file of the record's temperatures (speed, direction and pressure steady)
// from 06/05/2024 08:00:00, in folder.
inline QString writeQcDataFile(const QString& folder, const QcRecord& record)
{
    const QString path = folder + QStringLiteral("/0_KVR_0473_080000.000");
    QByteArray out =
        "KVR Model 473 translated data\r\nSerial Number : 5\r\nStart\r\nInterval\r\n"
        "Parameters installed : Speed, Direction, Pressure And Temperature\r\nCalibrated ascii data\r\n"
        "Date Time\tSpeed\tDirection\tPressure\tTemperature\t\r\n";
    const QDateTime start(QDate(2024, 5, 6), QTime(8, 0), Qt::UTC);
    for (int i = 0; i < record.rows; ++i) {
        const QString t = record.text(i);
        out += start.addSecs(i).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")).toLatin1() + "\t0.500\t90\t10.000\t" +
               (t.isEmpty() ? QByteArray("--") : t.toLatin1()) + "\t\r\n";
    }
    writeFile(path, out);
    return path;
}

// What is wrong with the marks drawn over [from, to] across `columns` pixel columns; empty when
// nothing is. times ascend.
inline QString wrongMarks(const std::vector<FlagMark>& marks, const std::vector<double>& times,
                          const std::vector<double>& values, const std::vector<quint8>& flags, double from, double to,
                          int columns)
{
    if (columns < 1) return QStringLiteral("the chart has %1 pixel columns").arg(columns);
    const auto rank = [](quint8 f) { return f == qc::Fail ? 2 : f == qc::Suspect ? 1 : 0; };
    const double width = (to - from) / columns;
    // Column c holds the times after its left boundary up to and including its right one; the
    // first column its left boundary too.
    const auto columnOf = [&](double t) {
        int c = int(std::ceil((t - from) / width)) - 1;
        // The boundaries as the chart computes them, against rounding.
        while (c > 0 && t <= from + width * c) --c;
        while (c + 1 < columns && t > from + width * (c + 1)) ++c;
        return std::clamp(c, 0, columns - 1);
    };
    size_t inView = 0;
    for (double t : times) inView += t >= from && t <= to;
    const bool samples = inView <= 2 * size_t(columns);
    std::vector<std::vector<size_t>> expected(static_cast<size_t>(columns));
    std::vector<size_t> worst(size_t(columns), SIZE_MAX);
    for (size_t i = 0; i < times.size(); ++i) {
        if (times[i] < from || times[i] > to || rank(flags[i]) == 0) continue;
        const size_t c = size_t(columnOf(times[i]));
        if (samples) {
            if (!std::isnan(values[i])) expected[c].push_back(i);
        } else if (worst[c] == SIZE_MAX || rank(flags[i]) > rank(flags[worst[c]])) {
            worst[c] = i;
        }
    }
    if (!samples)
        for (int c = 0; c < columns; ++c)
            if (worst[size_t(c)] != SIZE_MAX && !std::isnan(values[worst[size_t(c)]]))
                expected[size_t(c)].push_back(worst[size_t(c)]);
    std::vector<std::vector<size_t>> drawn(static_cast<size_t>(columns));
    for (const FlagMark& m : marks) {
        if (m.row >= times.size()) return QStringLiteral("a mark on row %1 beyond the samples").arg(m.row);
        if (m.flag != flags[m.row] || m.value != values[m.row])
            return QStringLiteral("the mark on row %1 says %2 at %3, the sample %4 at %5")
                .arg(m.row)
                .arg(m.flag)
                .arg(m.value)
                .arg(flags[m.row])
                .arg(values[m.row]);
        const int c = columnOf(m.key);
        if (c != columnOf(times[m.row]))
            return QStringLiteral("the mark on row %1 stands in column %2, its sample in %3")
                .arg(m.row)
                .arg(c)
                .arg(columnOf(times[m.row]));
        drawn[size_t(c)].push_back(m.row);
    }
    for (int c = 0; c < columns; ++c) {
        std::sort(drawn[size_t(c)].begin(), drawn[size_t(c)].end());
        if (drawn[size_t(c)] == expected[size_t(c)]) continue;
        return QStringLiteral("column %1 of %2: marks on %3 rows (first %4), flagged samples want %5 (first %6)")
            .arg(c)
            .arg(columns)
            .arg(drawn[size_t(c)].size())
            .arg(drawn[size_t(c)].empty() ? -1 : qint64(drawn[size_t(c)].front()))
            .arg(expected[size_t(c)].size())
            .arg(expected[size_t(c)].empty() ? -1 : qint64(expected[size_t(c)].front()));
    }
    return QString();
}

}  // namespace kvr::test
