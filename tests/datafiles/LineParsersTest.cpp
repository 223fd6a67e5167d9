/*
 * Tests the per-layout line parsers and the line reader that feeds them. Each parser takes one raw
 * line and fills a LineRow, returning whether the line is a data row. The parse helper turns that
 * row into date text, milliseconds of the day and value texts, so each table can state its
 * expectations as plain strings. Every layout case runs twice, once in full and once in stamp-only
 * mode, and both runs must agree. Further tests pin down the rules for date and time fields,
 * parameter-set lines, the free-running header and its step, and how LineReader splits bytes into
 * lines.
 */
#include <gtest/gtest.h>
#include <QBuffer>

#include "core/DateTimeFormat.h"
#include "core/ParameterSets.h"
#include "datafiles/LineParsers.h"
#include "datafiles/LineReader.h"

using namespace kvr;

namespace {
// Holds what one parser call yielded; when ok is false the other fields keep their defaults.
struct Parsed {
    bool ok = false;
    QString date;
    qint64 ms = 0;
    QStringList values;
};

// stampOnly is set on the row before the parser runs, so the parser sees which pass it is in. A
// rejected line returns at once, leaving date empty, ms zero and values empty.
Parsed parse(LineParser parser, const QByteArray& line, bool stampOnly = false)
{
    LineRow row;
    row.stampOnly = stampOnly;
    Parsed p;
    p.ok = parser(line, row);
    if (!p.ok) return p;
    p.date = dateText(row.date);
    p.ms = msOfDayOf(row.time);
    p.values = row.valueTexts();
    return p;
}

// Milliseconds from midnight to noon: 12 × 3600 × 1000 = 43,200,000.
constexpr qint64 noon = 12 * 3600 * 1000;

// Joins fields with single tabs and adds no tab at the end. A trailing "" field is how a case ends
// its line with a tab, e.g. tabs({"a", ""}) gives "a\t".
QByteArray tabs(std::initializer_list<const char*> fields)
{
    QList<QByteArray> parts;
    for (const char* f : fields) parts.append(f);
    return parts.join('\t');
}
}  // namespace

// Expected outcome of one parser on one line. For rejected lines, date, ms and values are never
// compared.
struct LayoutCase {
    const char* name;
    LineParser parser;
    QByteArray line;
    bool ok;
    QString date;
    qint64 ms;
    QStringList values;
};

TEST(LineParsers, LayoutsTakeTheirFields)
{
    const QString d = QStringLiteral("01/02/2023");
    // In the translated layout only values followed by a tab are kept, so "12.3" with no final tab
    // is dropped. The last value of family 1, family 8 and the pressure trip takes the rest of the
    // line, tabs included. Free-running lines carry no stamp and give date 30/12/1899 at 0 ms; a
    // single field lands in the third value.
    const LayoutCase cases[] = {
        {"translated", &parseTranslatedLine, "01/02/2023 12:00:00\t0.5\t12.3\t", true, d, noon, {"0.5", "12.3"}},
        {"translated, no final tab", &parseTranslatedLine, "01/02/2023 12:00:00\t0.5\t12.3", true, d, noon, {"0.5"}},
        {"translated, date alone", &parseTranslatedLine, "01/02/2023\t7\t", true, d, 0, {"7"}},
        {"translated, empty values", &parseTranslatedLine, "01/02/2023 12:00:00\t\t\t", true, d, noon, {"", ""}},
        {"translated, heading", &parseTranslatedLine, "Date Time\tSpeed\t", false, {}, 0, {}},
        {"translated, no tab at all", &parseTranslatedLine, "01/02/2023 12:00:00", false, {}, 0, {}},
        {"family 1",
         &parseFamily1Line,
         tabs({"#1", "a", "b", "c", "d", "01/02/2023 12:00:00", "e", "1.2", "f", "0.4", "g", "h", "i", "99", "j",
               "10.5", "k"}),
         true,
         d,
         noon,
         {"1.2", "0.4", "99", "10.5\tk"}},
        {"family 1, banner", &parseFamily1Line, "KVR 0347K V2.1", false, {}, 0, {}},
        {"family 3",
         &parseFamily3Line,
         tabs({"#", "a", "b",  "c", "d", "e",  "01/02/2023", "12:00:00", "x",  "c0", "x", "x",  "c1",
               "x", "x", "c2", "x", "x", "c3", "x",          "x",        "c4", "x",  "x", "c5", "x"}),
         true,
         d,
         noon,
         {"c0", "c1", "c2", "c3", "c4", "c5"}},
        {"family 3, time in the wrong field",
         &parseFamily3Line,
         tabs({"#", "a", "b", "c", "d", "e", "01/02/2023", "x", "12:00:00"}),
         false,
         {},
         0,
         {}},
        {"family 5",
         &parseFamily5Line,
         tabs({"#", "a", "b", "c", "d", "01/02/2023", "12:00:00", "e", "0.5", ""}),
         true,
         d,
         noon,
         {"0.5"}},
        {"family 5, value not tab-terminated",
         &parseFamily5Line,
         tabs({"#", "a", "b", "c", "d", "01/02/2023", "12:00:00", "e", "0.5"}),
         true,
         d,
         noon,
         {""}},
        {"family 6, letter before the day",
         &parseFamily6Line,
         tabs({"#", "a", "b", "c", "D01/02/2023", "12:00:00", "e", "0.1", "f", "g", "h", "-0.2", ""}),
         true,
         d,
         noon,
         {"0.1", "-0.2"}},
        {"family 6, words before the day",
         &parseFamily6Line,
         tabs({"#", "a", "b", "c", "DATE:01/02/2023", "12:00:00", "e", "0.1", "f", "g", "h", "-0.2", ""}),
         true,
         d,
         noon,
         {"0.1", "-0.2"}},
        {"family 6, date alone",
         &parseFamily6Line,
         tabs({"#", "a", "b", "c", "1/2/2023", "12:00:00", "e", "0.1", "f", "g", "h", "-0.2", ""}),
         true,
         d,
         noon,
         {"0.1", "-0.2"}},
        {"family 6, no date in field 5",
         &parseFamily6Line,
         tabs({"#", "a", "b", "c", "d", "12:00:00", "01/02/2023", "0.1", ""}),
         false,
         {},
         0,
         {}},
        {"family 6, one-digit day after a letter",
         &parseFamily6Line,
         tabs({"#", "a", "b", "c", "D1/02/2023", "12:00:00", ""}),
         false,
         {},
         0,
         {}},
        {"family 8, gain after X",
         &parseFamily8Line,
         tabs({"#", "a", "b", "c", "d", "01/02/2023", "12:00:00", "e", "1.2", "f", "g", "h", "i", "X10"}),
         true,
         d,
         noon,
         {"1.2", "10"}},
        {"family 8, gain without X",
         &parseFamily8Line,
         tabs({"#", "a", "b", "c", "d", "01/02/2023", "12:00:00", "e", "1.2", "f", "g", "h", "i", "30"}),
         true,
         d,
         noon,
         {"1.2", "30"}},
        {"family 8, text before X",
         &parseFamily8Line,
         tabs({"#", "a", "b", "c", "d", "01/02/2023", "12:00:00", "e", "1.2", "f", "g", "h", "i", "GAINX1\tX2"}),
         true,
         d,
         noon,
         {"1.2", "1\tX2"}},
        {"pressure trip, blanks removed",
         &parsePressureTripLine,
         "01/02/2023 \t 12:00:00\t 1500.1\t1500.0 \t 10 .5\t1",
         true,
         d,
         noon,
         {"1500.1", "1500.0", "10.5\t1"}},
        {"pressure trip, bad time", &parsePressureTripLine, "01/02/2023\t12:00:0x\t1\t2\t3", false, {}, 0, {}},
        {"free running",
         &parseFreeRunningLine,
         "1500.1\t1500.0\t10.5\tx",
         true,
         QStringLiteral("30/12/1899"),
         0,
         {"1500.1", "1500.0", "10.5\tx"}},
        {"free running, one field",
         &parseFreeRunningLine,
         "1500.1",
         true,
         QStringLiteral("30/12/1899"),
         0,
         {"", "", "1500.1"}},
    };
    // Each case checks that the stamp-only pass accepts and rejects exactly what the full pass
    // does.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Parsed p = parse(c.parser, c.line);
        ASSERT_EQ(p.ok, c.ok);
        // The first pass over a file takes the stamp alone and must decide the same.
        const Parsed stamp = parse(c.parser, c.line, true);
        ASSERT_EQ(stamp.ok, c.ok);
        // Of the stamp-only pass, only ok and ms are compared; its date and values are not
        // checked.
        if (!c.ok) continue;
        EXPECT_EQ(stamp.ms, c.ms);
        EXPECT_EQ(p.date, c.date);
        EXPECT_EQ(p.ms, c.ms);
        EXPECT_EQ(p.values, c.values);
    }
}

TEST(LineParsers, TranslatedLineKeepsThirtyValues)
{
    QByteArray line = "01/02/2023 12:00:00\t";
    // Builds 35 tab-terminated values, 0 to 34, after the stamp. Only the first 30 are kept, so
    // the last is "29".
    for (int i = 0; i < 35; ++i) line += QByteArray::number(i) + '\t';
    const Parsed p = parse(&parseTranslatedLine, line);
    ASSERT_TRUE(p.ok);
    ASSERT_EQ(p.values.size(), 30);
    EXPECT_EQ(p.values.last(), QStringLiteral("29"));
}

TEST(LineParsers, ValuesAreWindows1252)
{
    // The value bytes map to U+20AC and U+00B0. Byte 0x81, which Windows-1252 leaves unassigned,
    // comes through as U+0081.
    const Parsed p =
        parse(&parseFamily5Line, tabs({"#", "a", "b", "c", "d", "01/02/2023", "12:00:00", "e", "\x80\xB0\x81", ""}));
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.values, QStringList{QString::fromUtf8("\u20ac\u00b0\u0081")});
}

// Date and time fields as the reader converts them (family 5 puts them in fields 6 and 7).
TEST(LineParsers, DateAndTimeFields)
{
    struct Case {
        const char* date;
        const char* time;
        bool ok;
        const char* dateText;
        qint64 ms;
    };
    // One-digit day, month and time parts are accepted, so "1:2:3" gives 3,600,000 + 120,000 +
    // 3,000 = 3,723,000 ms. Two-digit years 23 and 99 become 2023 and 1999. Blanks around a field
    // are ignored, and ".5" adds 500 ms. 29 February passes only in leap 2024. Out-of-range parts,
    // a three-digit day, dashes, a year-first date and empty fields are all rejected.
    const Case cases[] = {
        {"01/02/2023", "12:00:00", true, "01/02/2023", noon},
        {"1/2/2023", "1:2:3", true, "01/02/2023", 3723000},
        {"1/2/23", "12:00", true, "01/02/2023", noon},
        {"31/12/99", "23:59:59", true, "31/12/1999", 86399000},
        {" 01/02/2023 ", " 12:00:00 ", true, "01/02/2023", noon},
        {"01/02/2023", "12:00:00.5", true, "01/02/2023", noon + 500},
        {"29/02/2024", "00:00:00", true, "29/02/2024", 0},
        {"29/02/2023", "12:00:00", false, "", 0},
        {"31/04/2023", "12:00:00", false, "", 0},
        {"00/01/2023", "12:00:00", false, "", 0},
        {"01/13/2023", "12:00:00", false, "", 0},
        {"001/02/2023", "12:00:00", false, "", 0},
        {"01-02-2023", "12:00:00", false, "", 0},
        {"2023/02/01", "12:00:00", false, "", 0},
        {"", "12:00:00", false, "", 0},
        {"01/02/2023", "24:00:00", false, "", 0},
        {"01/02/2023", "12:60:00", false, "", 0},
        {"01/02/2023", "12:00:60", false, "", 0},
        {"01/02/2023", "12", false, "", 0},
        {"01/02/2023", "", false, "", 0},
        {"\xB9\x31/02/2023", "12:00:00", false, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.date) + " | " + c.time);
        // Family 5 takes the date from field 6 and the time from field 7. The trailing "" leaves
        // "v" tab-terminated.
        const Parsed p = parse(&parseFamily5Line, tabs({"#", "a", "b", "c", "d", c.date, c.time, "e", "v", ""}));
        ASSERT_EQ(p.ok, c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(p.date, QString::fromLatin1(c.dateText));
        EXPECT_EQ(p.ms, c.ms);
    }
}

TEST(LineParsers, CombinedDateAndTimeFields)
{
    struct Case {
        const char* text;
        bool ok;
        qint64 ms;
    };
    // Any run of spaces may separate date and time, and a date alone means 0 ms. "1:02" gives
    // 3,600,000 + 120,000 = 3,720,000 ms. A 'T' separator, trailing text, an invalid day or a time
    // with no date all reject the line.
    const Case cases[] = {
        {"01/02/2023 12:00:00", true, noon},
        {"01/02/2023   12:00:00", true, noon},
        {"01/02/2023", true, 0},
        {"1/2/23 1:02", true, 3720000},
        {"01/02/2023T12:00:00", false, 0},
        {"01/02/2023 12:00:00 x", false, 0},
        {"30/02/2023 12:00:00", false, 0},
        {"12:00:00", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Appends one tab-terminated value so that only the combined stamp decides the result.
        const Parsed p = parse(&parseTranslatedLine, QByteArray(c.text) + "\tv\t");
        ASSERT_EQ(p.ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(p.ms, c.ms);
        }
    }
}

TEST(LineParsers, ParameterLine)
{
    struct Case {
        int family;
        const char* line;
        int expected;
    };
    // The same phrase maps to different numbers in families 2 and 7, and -1 is expected where
    // nothing matches. Matching is case-sensitive, since "speed only" fails. A line naming both
    // "Speed Only" and "Speed And Pressure" gives 12 in either order.
    const Case cases[] = {
        {2, "Parameters installed : Speed Only", 11},
        {2, "Parameters installed : Speed And Pressure", 12},
        {2, "Parameters installed : Speed And Temperature", 13},
        {2, "Parameters installed : Speed, Pressure And Temperature", 14},
        {2, "Parameters installed : Speed And Direction", 27},
        {2, "Parameters installed : Speed, Direction And Pressure", 28},
        {2, "Parameters installed : Speed, Direction And Temperature", 29},
        {2, "Parameters installed : Speed, Direction, Pressure And Temperature", 30},
        {2, "Parameters installed : Speed, Direction, Pressure, Temperature And Conductivity", -1},
        {2, "Speed Only then Speed And Pressure", 12},
        {2, "Speed And Pressure then Speed Only", 12},
        {2, "Parameters installed : speed only", -1},
        {7, "Parameters installed : Speed And Direction", 2},
        {7, "Parameters installed : Speed, Direction, Pressure, Temperature And Conductivity", 4},
        {7, "Parameters installed : Speed, Direction And Pressure", 7},
        {7, "Parameters installed : Speed, Direction And Temperature", 8},
        {7, "Parameters installed : Speed, Direction, Pressure And Temperature", 9},
        {7, "Parameters installed : Pressure, Temperature And Conductivity", -1},
        {7, "Parameters installed : Speed Only", -1},
        {7, "", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.family) + ": " + c.line);
        EXPECT_EQ(parameterSetFromLine(c.family, c.line, -1), c.expected);
    }
}

TEST(LineParsers, FreeRunningHeader)
{
    struct Rate {
        const char* line;
        std::optional<int> step;
    };
    // The step is 1000 divided by the rate, truncated: 8 Hz gives 125 ms and 3 Hz gives 333 ms. A
    // rate of 0, a non-number, no space after '=' or no '=' at all gives no step.
    const Rate rates[] = {
        {"SAMPLE RATE (HZ) = 8", 125}, {"SAMPLE RATE (HZ) = 3", 333}, {"RATE = 1 HZ", 1000},
        {"RATE = 16", 1000},           {"SAMPLE RATE (HZ) = 0", {}},  {"SAMPLE RATE (HZ) = X", {}},
        {"SAMPLE RATE (HZ) =8", {}},   {"SAMPLE RATE 8", {}},         {"", {}},
    };
    for (const auto& r : rates) {
        SCOPED_TRACE(r.line);
        EXPECT_EQ(freeRunningStep(r.line), r.step);
    }
    // The first four characters are skipped, spaces are removed and the first tab becomes a space,
    // with later text kept. So "START 1 / 2 / 2023 \t 12 : 00\tx" yields "T1/2/2023 12:00\tx", and
    // "AB", shorter than four characters, yields empty.
    EXPECT_EQ(freeRunningStartText("DATE 01/02/2023\t12:00:00"), QStringLiteral("01/02/2023 12:00:00"));
    EXPECT_EQ(freeRunningStartText("START 1 / 2 / 2023 \t 12 : 00\tx"), QStringLiteral("T1/2/2023 12:00\tx"));
    EXPECT_EQ(freeRunningStartText("AB"), QString());
}

TEST(LineParsers, FreeRunningStepRoundsToWholeMilliseconds)
{
    // Times here are days held as doubles, with MsPerDay milliseconds to a day.
    const double start = *parseDateTime(u"01/02/2023 12:00:00");
    double t = start;
    for (int i = 0; i < 3; ++i) t = advanceMilliseconds(t, 333);
    // Three steps of 333 ms from a whole second land exactly 999 ms on, with no drift from the
    // fractional-day arithmetic.
    EXPECT_EQ(toMilliseconds(t) - toMilliseconds(start), 999);
    // Half a millisecond below a whole one is first rounded up.
    const double almost = fromMilliseconds(toMilliseconds(start) + 1) - 0.4 / double(MsPerDay);
    // almost sits 0.6 ms after start. It rounds to start + 1 ms, and 125 more gives 126.
    EXPECT_EQ(toMilliseconds(advanceMilliseconds(almost, 125)) - toMilliseconds(start), 126);
}

namespace {
struct ReadLines {
    QList<QByteArray> lines;
    QList<bool> tooLong;
};
// The bytes are copied into data because QBuffer reads from a non-const array. Each line is copied
// out of its view before the next call, and its too-long flag is recorded alongside it.
ReadLines readAll(const QByteArray& bytes)
{
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    LineReader in(buffer);
    ReadLines out;
    QByteArrayView line;
    while (in.next(line)) {
        out.lines.append(line.toByteArray());
        out.tooLong.append(in.lastLineTooLong());
    }
    return out;
}
}  // namespace

TEST(LineReader, LineEndsAndByteOrderMark)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QList<QByteArray> lines;
    };
    // Only a CR directly before an LF is dropped; a lone CR stays in the line. The UTF-8 byte
    // order mark EF BB BF is skipped only at the very start of the data. A last line without a
    // newline is still returned, and empty data gives no lines.
    const Case cases[] = {
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"LF", "a\nb\n", {"a", "b"}},
        {"mixed, last line unterminated", "a\r\nb\nc", {"a", "b", "c"}},
        {"empty lines", "\r\n\n", {"", ""}},
        {"empty file", "", {}},
        {"mark skipped at the start",
         "\xEF\xBB\xBF"
         "a\r\n",
         {"a"}},
        {"mark alone", "\xEF\xBB\xBF", {}},
        {"mark kept elsewhere",
         "a\r\n\xEF\xBB\xBF"
         "b",
         {"a",
          "\xEF\xBB\xBF"
          "b"}},
        {"only the CR before LF goes", "a\r\r\nb\rc\n", {"a\r", "b\rc"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readAll(c.bytes).lines, c.lines);
    }
}

TEST(LineReader, LinesAcrossBufferRefills)
{
    QByteArray bytes;
    QList<QByteArray> expected;
    // More than 3 MiB of lines whose lengths cycle through 997 sizes, so line ends fall at many
    // offsets relative to any refill boundary.
    for (int i = 0; bytes.size() < 3 * 1024 * 1024; ++i) {
        const QByteArray line = QByteArray::number(i) + QByteArray(i % 997, 'x');
        expected.append(line);
        bytes += line + "\r\n";
    }
    EXPECT_EQ(readAll(bytes).lines, expected);
}

TEST(LineReader, OverlongLineIsCutAndFlagged)
{
    const qsizetype max = LineReader::MaxLineLength;
    const QByteArray huge(3 * max, 'y');
    // The 3 × max line is cut to its first max bytes and flagged, and the rest of it is skipped,
    // since "b" follows directly. A line of exactly max bytes is neither cut nor flagged.
    const ReadLines r = readAll("a\r\n" + huge + "\r\nb\r\n" + QByteArray(max, 'z') + "\r\n");
    ASSERT_EQ(r.lines.size(), 4);
    EXPECT_EQ(r.lines[0], "a");
    EXPECT_EQ(r.lines[1], huge.left(max));
    EXPECT_EQ(r.lines[2], "b");
    EXPECT_EQ(r.lines[3].size(), max);
    EXPECT_EQ(r.tooLong, (QList<bool>{false, true, false, false}));
}

TEST(LineReader, HeaderReadsPastTheEndGiveEmptyLines)
{
    QByteArray data = "only\r\n";
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    LineReader in(buffer);
    // atEnd turns true once the only line has been taken. nextOrEmpty past the end gives an empty
    // line instead of failing.
    EXPECT_FALSE(in.atEnd());
    EXPECT_EQ(in.nextOrEmpty(), "only");
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(in.nextOrEmpty(), "");
}
