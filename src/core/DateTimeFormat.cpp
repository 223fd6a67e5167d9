/*
 * Date-times are doubles counting days since 30/12/1899, with the fraction as the time of day, and
 * they convert to and from text in fixed formats. Conversion to whole milliseconds rounds once,
 * and floor division then puts negative values on the earlier day. The parsers share an index that
 * scanDate and scanTime advance, and the public parsers require it to reach the trimmed end.
 * daysSince1899 does the calendar arithmetic for both the text grammar and parseUnitDateTime.
 */
#include "core/DateTimeFormat.h"

#include <QDateTime>
#include <cmath>

namespace kvr {

namespace {
const QDate epoch(1899, 12, 30);

// Reads one to maxDigits digits; returns -1 when there is no digit.
int readNumber(QStringView s, qsizetype& i, int maxDigits)
{
    int value = 0;
    int digits = 0;
    while (i < s.size() && s[i].unicode() >= u'0' && s[i].unicode() <= u'9') {
        // Too many digits fail the whole number, so "123" is not read as 12 followed by 3.
        if (++digits > maxDigits) return -1;
        value = value * 10 + (s[i].unicode() - '0');
        ++i;
    }
    return digits ? value : -1;
}
}  // namespace

const AppFormatSettings& appFormatSettings()
{
    static const AppFormatSettings settings;
    return settings;
}

double encodeDateTime(const QDate& date, qint64 msOfDay)
{
    // 01/01/1970 at noon gives 25569 + 43200000/86400000 = 25569.5.
    return double(epoch.daysTo(date)) + double(msOfDay) / double(MsPerDay);
}

DayAndTime splitDateTime(double dateTime)
{
    // Truncation toward zero: -1.25 splits into -1 and -0.25.
    const double whole = std::trunc(dateTime);
    return {whole, dateTime - whole};
}

double nowDateTime()
{
    const QDateTime now = QDateTime::currentDateTime();
    return encodeDateTime(now.date(), now.time().msecsSinceStartOfDay());
}

qint64 toMilliseconds(double dateTime) { return std::llround(dateTime * double(MsPerDay)); }

double fromMilliseconds(qint64 ms)
{
    // Whole days and the fraction separately, so that large values keep their milliseconds.
    const qint64 days = ms >= 0 ? ms / MsPerDay : -((-ms + MsPerDay - 1) / MsPerDay);
    return double(days) + double(ms - days * MsPerDay) / double(MsPerDay);
}

QDate dateOf(double dateTime)
{
    const qint64 ms = toMilliseconds(dateTime);
    // -0.25 is -21600000 ms, which floors to day -1 (29/12/1899); msOfDayOf adds a day to the
    // negative remainder, giving 18:00.
    const qint64 days = ms >= 0 ? ms / MsPerDay : -((-ms + MsPerDay - 1) / MsPerDay);
    return epoch.addDays(days);
}

qint64 msOfDayOf(double dateTime)
{
    const qint64 ms = toMilliseconds(dateTime);
    const qint64 r = ms % MsPerDay;
    return r < 0 ? r + MsPerDay : r;
}

namespace {
QString twoDigits(qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }
}  // namespace

QString dateText(double dateTime)
{
    const QDate d = dateOf(dateTime);
    const QChar sep = appFormatSettings().DateSeparator;
    return twoDigits(d.day()) + sep + twoDigits(d.month()) + sep +
           QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
}

QString timeText(double dateTime)
{
    // Milliseconds are dropped rather than rounded, so 12:00:00.999 shows as 12:00:00.
    const qint64 s = msOfDayOf(dateTime) / 1000;
    const QChar sep = appFormatSettings().TimeSeparator;
    return twoDigits(s / 3600) + sep + twoDigits(s / 60 % 60) + sep + twoDigits(s % 60);
}

QString dateTimeText(double dateTime) { return dateText(dateTime) + QLatin1Char(' ') + timeText(dateTime); }

int expandTwoDigitYear(int year, int currentYear)
{
    const int base = currentYear - 50;
    int y = year + base / 100 * 100;
    // With currentYear 2030 the base is 1980: 85 gives 1985, while 75 gives 1975, below the base,
    // and becomes 2075.
    if (y < base) y += 100;
    return y;
}

std::optional<qint64> daysSince1899(int year, int month, int day)
{
    static constexpr int monthLength[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || month < 1 || month > 12 || day < 1) return std::nullopt;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > monthLength[month - 1] + (month == 2 && leap ? 1 : 0)) return std::nullopt;
    // Days of the proleptic Gregorian calendar counted in 400-year eras from 01/03/0000, so
    // that the leap day ends a year; a reader converts millions of dates.
    const qint64 y = year - (month <= 2 ? 1 : 0);
    const qint64 era = y / 400;
    const qint64 yearOfEra = y - era * 400;
    // March gives (0+2)/5 = 0 and January gives (1530+2)/5 = 306 days after 1 March.
    const qint64 dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    constexpr qint64 from0000To1899 = 693899;  // 01/03/0000 to 30/12/1899
    // 30/12/1899: era 4, yearOfEra 299, dayOfYear 304, dayOfEra 109511; 4·146097 + 109511 − 693899
    // = 0.
    return era * 146097 + dayOfEra - from0000To1899;
}

namespace {
std::optional<double> scanDate(QStringView s, qsizetype& i)
{
    const int day = readNumber(s, i, 2);
    // The separator is always '/', whatever DateSeparator holds.
    if (day < 0 || i >= s.size() || s[i] != u'/') return std::nullopt;
    ++i;
    const int month = readNumber(s, i, 2);
    if (month < 0 || i >= s.size() || s[i] != u'/') return std::nullopt;
    ++i;
    const qsizetype yearStart = i;
    int year = readNumber(s, i, 4);
    if (year < 0) return std::nullopt;
    // "5" and "05" are both expanded, while a three- or four-digit year is taken literally.
    if (i - yearStart <= 2) year = expandTwoDigitYear(year, QDate::currentDate().year());
    const auto days = daysSince1899(year, month, day);
    if (!days) return std::nullopt;
    return double(*days);
}

std::optional<qint64> scanTime(QStringView s, qsizetype& i)
{
    const int h = readNumber(s, i, 2);
    if (h < 0 || i >= s.size() || s[i] != u':') return std::nullopt;
    ++i;
    const int m = readNumber(s, i, 2);
    if (m < 0) return std::nullopt;
    int sec = 0;
    int ms = 0;
    if (i < s.size() && s[i] == u':') {
        ++i;
        sec = readNumber(s, i, 2);
        if (sec < 0) return std::nullopt;
        if (i < s.size() && s[i] == u'.') {
            ++i;
            const qsizetype start = i;
            ms = readNumber(s, i, 3);
            if (ms < 0) return std::nullopt;
            // The fraction is scaled to milliseconds: ".5" gives 500 and ".05" gives 50.
            for (qsizetype k = i - start; k < 3; ++k) ms *= 10;
        }
    }
    // Ranges are checked after every field has been read, so 24:00 is rejected.
    if (h > 23 || m > 59 || sec > 59) return std::nullopt;
    return ((qint64(h) * 60 + m) * 60 + sec) * 1000 + ms;
}

QStringView trimmed(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == u' ') ++b;
    while (e > b && s[e - 1] == u' ') --e;
    return s.mid(b, e - b);
}
}  // namespace

std::optional<double> parseDate(QStringView text)
{
    const QStringView s = trimmed(text);
    qsizetype i = 0;
    auto d = scanDate(s, i);
    if (!d || i != s.size()) return std::nullopt;
    return d;
}

std::optional<double> parseTime(QStringView text)
{
    const QStringView s = trimmed(text);
    qsizetype i = 0;
    auto t = scanTime(s, i);
    if (!t || i != s.size()) return std::nullopt;
    return double(*t) / double(MsPerDay);
}

std::optional<double> parseDateTime(QStringView text)
{
    const QStringView s = trimmed(text);
    qsizetype i = 0;
    auto d = scanDate(s, i);
    if (!d) return std::nullopt;
    if (i == s.size()) return d;
    // At least one blank must separate date and time, and any number are accepted.
    if (s[i] != u' ') return std::nullopt;
    while (i < s.size() && s[i] == u' ') ++i;
    auto t = scanTime(s, i);
    if (!t || i != s.size()) return std::nullopt;
    return *d + double(*t) / double(MsPerDay);
}

std::optional<double> parseUnitDateTime(QByteArrayView t)
{
    // Fixed positions, so every field needs its leading zeros.
    if (t.size() != 19 || t[2] != '/' || t[5] != '/' || t[10] != ' ' || t[13] != ':' || t[16] != ':')
        return std::nullopt;
    int fields[6];
    static constexpr int starts[6] = {0, 3, 6, 11, 14, 17};
    static constexpr int widths[6] = {2, 2, 4, 2, 2, 2};
    for (int f = 0; f < 6; ++f) {
        int v = 0;
        for (int k = starts[f]; k < starts[f] + widths[f]; ++k) {
            // A character below '0' wraps to a large unsigned value, so one comparison rejects
            // every non-digit.
            const unsigned digit = unsigned(t[k] - '0');
            if (digit > 9) return std::nullopt;
            v = v * 10 + int(digit);
        }
        fields[f] = v;
    }
    const auto days = daysSince1899(fields[2], fields[1], fields[0]);
    if (!days || fields[3] > 23 || fields[4] > 59 || fields[5] > 59) return std::nullopt;
    const qint64 ms = ((qint64(fields[3]) * 60 + fields[4]) * 60 + fields[5]) * 1000;
    // The same arithmetic as the grammar's, so both give the same double.
    return double(*days) + double(ms) / double(MsPerDay);
}

}  // namespace kvr
