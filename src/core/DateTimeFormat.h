#pragma once
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QStringView>
#include <QTime>
#include <optional>

namespace kvr {

// Every conversion between text and date, time or number goes through these settings:
// "." decimal separator, dates "dd/MM/yyyy", times "HH:mm:ss", whatever the user's locale.
struct AppFormatSettings {
    QChar DecimalSeparator = u'.';
    QChar DateSeparator = u'/';
    QChar TimeSeparator = u':';
    QString ShortDateFormat = QStringLiteral("dd/MM/yyyy");
    QString LongDateFormat = QStringLiteral("dd MMMM yyyy");
    QString ShortTimeFormat = QStringLiteral("HH:mm:ss");
    QString LongTimeFormat = QStringLiteral("HH:mm:ss");
};
const AppFormatSettings& appFormatSettings();

// Date-times are days since 30/12/1899 00:00; the fraction is the time of day.
constexpr qint64 MsPerDay = 86400000;
// The day number of 01/01/1970, where Unix time starts.
constexpr qint64 UnixEpochDay = 25569;
double encodeDateTime(const QDate& date, qint64 msOfDay = 0);
double nowDateTime();
// A date-time as whole days (truncated toward zero) and the fraction that is left: the buffer
// stores them apart.
struct DayAndTime {
    double date;
    double time;
};
DayAndTime splitDateTime(double dateTime);
// Rounded to the nearest millisecond.
qint64 toMilliseconds(double dateTime);
double fromMilliseconds(qint64 ms);
QDate dateOf(double dateTime);
qint64 msOfDayOf(double dateTime);

QString dateText(double dateTime);      // "dd/MM/yyyy"
QString timeText(double dateTime);      // "HH:mm:ss"
QString dateTimeText(double dateTime);  // date, blank, time

// Parsing, as the reader accepts them:
//  dates  d/m/y with one- or two-digit day and month and a year of one to four digits;
//         a year of one or two digits lies within the hundred years that begin 50 years
//         before the current year; invalid calendar dates are rejected;
//  times  h:m or h:m:s, one or two digits each, optional ".zzz" milliseconds;
//         hours 0..23, minutes and seconds 0..59;
//  blanks around the text are ignored. A combined field is a date, blanks and a time, or a
//  date alone (midnight).
std::optional<double> parseDate(QStringView text);
std::optional<double> parseTime(QStringView text);
std::optional<double> parseDateTime(QStringView text);

// The year rule of two-digit years, for the binary log translation as well.
int expandTwoDigitYear(int year, int currentYear);
// "dd/mm/yyyy hh:mm:ss", the form the units write, read in place from 8-bit text: exactly the
// value parseDateTime gives for it. Nothing for any other form or an impossible date or time
// (parseDateTime then decides).
std::optional<double> parseUnitDateTime(QByteArrayView text);
// Days from 30/12/1899 to the given date of the proleptic Gregorian calendar (year 1 on);
// nothing when the date does not exist.
std::optional<qint64> daysSince1899(int year, int month, int day);

}  // namespace kvr
