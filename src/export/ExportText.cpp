/*
 * Formats times and numbers into byte buffers. A time in seconds since 1970 is rounded to whole
 * milliseconds and split into a day count and a time of day, and civilFromDays turns the day count
 * into a year, month and day.
 */
#include "export/ExportText.h"

#include <QString>

#include "export/DeploymentExport.h"
#include "export/DeploymentRecord.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace kvr {

namespace {
// Days since 01/01/1970 to the civil date (proleptic Gregorian).
void civilFromDays(qint64 z, int& y, int& m, int& d)
{
    // Shifts the count to start at 0000-03-01, so each 400-year era has 146097 days and a leap day
    // falls at the end of its year; z = 0 gives 1970-01-01.
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yoe + era * 400 + (m <= 2 ? 1 : 0));
}
}  // namespace

namespace {
// Milliseconds: always, or only when there are some.
void appendIsoTime(QByteArray& out, double seconds, bool alwaysMilliseconds, bool zone)
{
    const qint64 ms = std::llround(seconds * 1000.0);
    // Floor division, so times before 1970 land on the earlier day: -1 ms gives day -1 and rest
    // 86399999, i.e. 1969-12-31T23:59:59.999.
    const qint64 day = ms >= 0 ? ms / 86400000 : -((-ms + 86400000 - 1) / 86400000);
    qint64 rest = ms - day * 86400000;
    int y, m, d;
    civilFromDays(day, y, m, d);
    char buf[40];
    const int hh = int(rest / 3600000), mm = int(rest / 60000 % 60), ss = int(rest / 1000 % 60),
              frac = int(rest % 1000);
    int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", y, m, d, hh, mm, ss);
    // A whole second prints no fraction unless asked, while 0.5 s prints .500.
    if (frac || alwaysMilliseconds) n += std::snprintf(buf + n, sizeof buf - size_t(n), ".%03d", frac);
    if (zone) buf[n++] = 'Z';
    out.append(buf, n);
}
}  // namespace

void appendIsoUtc(QByteArray& out, double seconds) { appendIsoTime(out, seconds, false, true); }

void appendIsoMilliseconds(QByteArray& out, double seconds) { appendIsoTime(out, seconds, true, false); }

void appendNumber(QByteArray& out, double v)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr - buf);
}

QString isoUtcText(double seconds)
{
    QByteArray out;
    appendIsoUtc(out, seconds);
    return QString::fromLatin1(out);
}

QByteArray shortestNumberText(double v)
{
    QByteArray out;
    appendNumber(out, v);
    return out;
}

QString missingAttributesText(const DeploymentRecord& record, const QString& remedy)
{
    const QStringList missing = record.missing();
    // Gives an empty text when the record lacks nothing.
    if (missing.isEmpty()) return {};
    QString text = QStringLiteral("A data centre will miss: ") + missing.join(QStringLiteral(", "));
    if (!remedy.isEmpty()) text += QStringLiteral(" (") + remedy + QLatin1Char(')');
    return text + QLatin1Char('.');
}

}  // namespace kvr
