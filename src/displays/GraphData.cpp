/*
 * Turns buffered rows and value texts into chart coordinates: a whole-second time key from each
 * row's date and time, and a number or NaN gap from each value text. It also holds the colour rule
 * for series titles.
 */
#include "displays/GraphData.h"

#include <cmath>
#include <limits>

#include "core/DateTimeFormat.h"
#include "core/NumberText.h"
#include "core/SampleBuffer.h"

namespace kvr {

namespace {
}  // namespace

std::optional<Rgb> seriesColourRule(const QString& title)
{
    // The order of the tests decides a title with several words: "PRESSURE TEMPERATURE" is green.
    if (title.contains(QLatin1String("PRESSURE"))) return Rgb{0, 255, 0};
    if (title.contains(QLatin1String("CONDUCTIVITY"))) return Rgb{128, 255, 255};
    if (title.contains(QLatin1String("TEMPERATURE"))) return Rgb{255, 255, 128};
    return std::nullopt;
}

double graphKey(double date, double time)
{
    const qint64 ms = toMilliseconds(date);
    // Rounds the day down even for negative milliseconds: ms = -1 gives day -1, not 0, so times
    // before the epoch keep their calendar day.
    const qint64 day = ms >= 0 ? ms / MsPerDay : -((-ms + MsPerDay - 1) / MsPerDay);
    const qint64 seconds = msOfDayOf(time) / 1000;
    return double((day - UnixEpochDay) * 86400 + seconds);
}

QVector<double> graphKeys(const SampleBuffer& buffer)
{
    // The count is capped at lines() - 1 and never goes below zero.
    const int n = qBound(0, int(buffer.SampleCount), buffer.lines() - 1);
    QVector<double> keys(n);
    for (int i = 0; i < n; ++i) keys[i] = graphKey(buffer.date(i), buffer.time(i));
    return keys;
}

double graphValue(const QString& text)
{
    // Runs for every point of every fill, so no allocation: the text is narrowed into a
    // local buffer.
    constexpr double gap = std::numeric_limits<double>::quiet_NaN();
    const QStringView t = QStringView(text).trimmed();
    char buf[64];
    // Text longer than the 64-byte buffer is a gap rather than being cut short.
    if (t.size() > qsizetype(sizeof buf)) return gap;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        // Any non-ASCII character makes the text a gap, which keeps the narrowing to char exact.
        if (c >= 128) return gap;
        buf[i] = char(c);
    }
    return numberFromText(QByteArrayView(buf, t.size())).value_or(gap);
}

}  // namespace kvr
