/*
 * Turns one raw data line into a LineRow for each file layout. FieldCursor walks the tab-separated
 * fields, and each parser takes the date and time from its fixed field numbers. Unless the row
 * wants only its stamp, the parser also takes the value fields as views into the line. A date or
 * time that does not convert sets the row's fault and rejects the line, and the free-running
 * helpers at the end give family 4 lines their rate, start text and running time.
 */
#include "datafiles/LineParsers.h"

#include <iterator>

#include "core/Cp1252.h"
#include "core/DateTimeFormat.h"

namespace kvr {

namespace {
using Converter = std::optional<double> (*)(QStringView);

// The date and time grammar is plain ASCII, so widening the bytes one by one converts exactly
// as the decoded text would, without an allocation for every line.
std::optional<double> convert(QByteArrayView bytes, Converter parse)
{
    char16_t buf[64];
    // Text longer than the 64-unit buffer takes the allocating path. Widening each byte as
    // unsigned gives the code points Latin-1 decoding would.
    if (bytes.size() > qsizetype(std::size(buf))) return parse(QString::fromLatin1(bytes.data(), bytes.size()));
    for (qsizetype i = 0; i < bytes.size(); ++i) buf[i] = static_cast<unsigned char>(bytes[i]);
    return parse(QStringView(buf, bytes.size()));
}

bool setDateTime(LineRow& row, QByteArrayView text)
{
    // Nearly every line has the units' own form, read without widening the text.
    auto dt = parseUnitDateTime(text);
    // The general grammar is tried only when the unit form fails, and the fault is set only when
    // both fail.
    if (!dt) dt = convert(text, &parseDateTime);
    if (!dt) {
        row.fault = LineFault::DateTime;
        return false;
    }
    const DayAndTime split = splitDateTime(*dt);
    row.date = split.date;
    row.time = split.time;
    return true;
}

bool setDateAndTime(LineRow& row, QByteArrayView dateText, QByteArrayView timeText)
{
    const auto d = convert(dateText, &parseDate);
    const auto t = convert(timeText, &parseTime);
    if (!d || !t) {
        // A bad date is reported as Date even when the time is bad too; Time means the date
        // converted.
        row.fault = d ? LineFault::Time : LineFault::Date;
        return false;
    }
    row.date = *d;
    row.time = *t;
    return true;
}

// Moves the cursor from field `at` to field `to` (both counted from 1).
void dropTo(FieldCursor& c, int& at, int to)
{
    // Fields count from 1, so moving from field 1 to field 6 drops five. A line with too few tabs
    // stops dropping, and later takes give empty views.
    c.drop(to - at);
    at = to;
}
}  // namespace

QStringList LineRow::valueTexts() const
{
    QStringList out;
    out.reserve(count);
    for (int c = 0; c < count; ++c) out.append(text::fromCp1252(values[size_t(c)]));
    return out;
}

bool parseTranslatedLine(QByteArrayView line, LineRow& row)
{
    FieldCursor c(line);
    if (!setDateTime(row, c.take())) return false;
    row.count = 0;
    if (row.stampOnly) return true;
    c.drop();
    // Only tab-terminated fields become values: "stamp\t1.5\t2.0" yields 1.5 alone, and
    // "stamp\t1.5\t2.0\t" yields both.
    while (row.count < ChannelSlots && c.hasTab()) {
        row.add(c.take());
        c.drop();
    }
    return true;
}

bool parseFamily1Line(QByteArrayView line, LineRow& row)
{
    FieldCursor c(line);
    int at = 1;
    dropTo(c, at, 6);
    if (!setDateTime(row, c.take())) return false;
    row.count = 0;
    if (row.stampOnly) return true;
    dropTo(c, at, 8);
    row.add(c.take());
    dropTo(c, at, 10);
    row.add(c.take());
    dropTo(c, at, 14);
    row.add(c.take());
    dropTo(c, at, 16);
    // The last value is the whole rest of the line from field 16, tabs included.
    row.add(c.rest());
    return true;
}

bool parseFamily3Line(QByteArrayView line, LineRow& row)
{
    FieldCursor c(line);
    int at = 1;
    dropTo(c, at, 7);
    const QByteArrayView date = c.take();
    dropTo(c, at, 8);
    if (!setDateAndTime(row, date, c.take())) return false;
    row.count = 0;
    if (row.stampOnly) return true;
    for (int ch = 0; ch < 6; ++ch) {
        dropTo(c, at, 10 + 3 * ch);
        row.add(c.take());
    }
    return true;
}

bool parseFamily5Line(QByteArrayView line, LineRow& row)
{
    FieldCursor c(line);
    int at = 1;
    dropTo(c, at, 6);
    const QByteArrayView date = c.take();
    dropTo(c, at, 7);
    if (!setDateAndTime(row, date, c.take())) return false;
    row.count = 0;
    if (row.stampOnly) return true;
    dropTo(c, at, 9);
    row.add(c.take());
    return true;
}

bool parseFamily6Line(QByteArrayView line, LineRow& row)
{
    FieldCursor c(line);
    int at = 1;
    dropTo(c, at, 5);
    // Field 5 may carry text before the date: the date starts two characters before the first
    // "/" and runs to the end of the field.
    const QByteArrayView rest = c.rest();
    const qsizetype tab = rest.indexOf('\t');
    const qsizetype end = tab < 0 ? rest.size() : tab;
    const qsizetype slash = rest.indexOf('/');
    QByteArrayView date;
    if (slash >= 0 && slash < end) {
        const qsizetype start = slash >= 2 ? slash - 2 : 0;
        // For "ab12/03/24\t..." the slash is at 4, so the date starts at 2 and reads "12/03/24".
        // With no slash in the field the date stays empty and the line is rejected as Date.
        date = rest.sliced(start, end - start);
    }
    dropTo(c, at, 6);
    if (!setDateAndTime(row, date, c.take())) return false;
    row.count = 0;
    if (row.stampOnly) return true;
    dropTo(c, at, 8);
    row.add(c.take());
    dropTo(c, at, 12);
    row.add(c.take());
    return true;
}

bool parseFamily8Line(QByteArrayView line, LineRow& row)
{
    FieldCursor c(line);
    int at = 1;
    dropTo(c, at, 6);
    const QByteArrayView date = c.take();
    dropTo(c, at, 7);
    if (!setDateAndTime(row, date, c.take())) return false;
    row.count = 0;
    if (row.stampOnly) return true;
    dropTo(c, at, 9);
    row.add(c.take());
    dropTo(c, at, 14);
    // The gain follows an "X" ("X10" gives 10).
    const QByteArrayView rest = c.rest();
    const qsizetype x = rest.indexOf('X');
    // The first "X" anywhere in the rest counts; without one, the whole rest is the gain text.
    row.add(x < 0 ? rest : rest.sliced(x + 1));
    return true;
}

bool parsePressureTripLine(QByteArrayView line, LineRow& row)
{
    // The values are views into row.scratch, so they hold only until this row parses its next
    // line.
    row.scratch.resize(line.size());
    qsizetype n = 0;
    for (const char ch : line)
        if (ch != ' ') row.scratch.data()[n++] = ch;
    row.scratch.resize(n);

    FieldCursor c{QByteArrayView(row.scratch)};
    const QByteArrayView date = c.take();
    c.drop();
    if (!setDateAndTime(row, date, c.take())) return false;
    row.count = 0;
    if (row.stampOnly) return true;
    c.drop();
    row.add(c.take());
    c.drop();
    row.add(c.take());
    c.drop();
    row.add(c.rest());
    return true;
}

bool parseFreeRunningLine(QByteArrayView line, LineRow& row)
{
    FieldCursor c(line);
    // No date or time is set here; the reader gives free-running rows their running time.
    row.count = 0;
    row.add(c.take());
    c.drop();
    row.add(c.take());
    c.drop();
    row.add(c.rest());
    return true;
}

std::optional<int> freeRunningStep(QByteArrayView rateLine)
{
    const qsizetype eq = rateLine.indexOf('=');
    if (eq < 0 || eq + 2 >= rateLine.size()) return std::nullopt;
    const char rate = rateLine[eq + 2];
    if (rate < '1' || rate > '9') return std::nullopt;
    // Integer division: "RATE = 4" has "=" at 5 and the digit at 7, giving 250 ms; rate 3 gives
    // 333 ms.
    return 1000 / (rate - '0');
}

QString freeRunningStartText(QByteArrayView startLine)
{
    QByteArray s;
    s.reserve(startLine.size());
    for (const char ch : startLine)
        if (ch != ' ') s.append(ch);
    // Example: "abcd 12/03/2024\t10:00:00" loses its blank, then "abcd", and ends as "12/03/2024
    // 10:00:00".
    s.remove(0, 4);
    const qsizetype tab = s.indexOf('\t');
    if (tab >= 0) s[tab] = ' ';
    return text::fromCp1252(s);
}

// Each step starts from the time rounded to a whole millisecond, so running times stay on whole
// milliseconds.
double advanceMilliseconds(double dateTime, int stepMs) { return fromMilliseconds(toMilliseconds(dateTime) + stepMs); }

}  // namespace kvr
