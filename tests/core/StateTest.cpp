/*
 * These tests check the shared application state that state() returns. ResetApplicationData
 * refills it with an empty sample buffer of "0.000" texts. The buffer keeps at most 1439 rows,
 * oldest first. Dates are day counts from 30/12/1899 plus a fraction of a day, and the date and
 * time texts parse and print in fixed dd/MM/yyyy HH:mm:ss form. Tests that use state() first call
 * the reset, or set every field they read, because state() is shared between them.
 */
#include <QLocale>

#include "core/AppState.h"
#include "core/DateTimeFormat.h"
#include "core/Families.h"
#include "support/TestSupport.h"

using namespace kvr;

class StateTest : public kvr::test::HomeTest {};

TEST_F(StateTest, ResetGivesAnEmptyBufferOfZeros)
{
    ResetApplicationData();
    const auto& s = state();
    EXPECT_EQ(s.Samples.SampleCount, 0);
    EXPECT_TRUE(s.ChannelNames.isEmpty());
    EXPECT_EQ(s.ChannelUnits.size(), 30);
    for (int c : {0, 17, 29})
        for (int r : {0, 700, 1439}) EXPECT_EQ(s.Samples.value(c, r), "0.000");
    // Date plus time is one day count with a fraction, and 1.0 / 86400 is one second in days, so
    // the stamp must lie within five seconds of now.
    EXPECT_NEAR(s.Samples.date(5) + s.Samples.time(5), nowDateTime(), 1.0 / 86400 * 5);
    EXPECT_EQ(s.ActionFlags.size(), 0);  // left alone by the reset
}

TEST_F(StateTest, AppendRuleKeepsAtMost1439RowsOldestFirst)
{
    ResetApplicationData();
    auto& b = state().Samples;
    for (int i = 0; i < 1439; ++i) b.append(double(i), {QString::number(i)}, 1);
    EXPECT_EQ(b.SampleCount, 1439);
    EXPECT_EQ(b.value(0, 0), "0");
    EXPECT_EQ(b.value(0, 1438), "1438");

    b.append(1439.0, {QStringLiteral("1439")}, 1);  // the 1440th row drops the oldest
    EXPECT_EQ(b.SampleCount, 1439);
    EXPECT_EQ(b.value(0, 0), "1");
    EXPECT_EQ(b.value(0, 1438), "1439");
    EXPECT_EQ(b.date(1438), 1439.0);

    // After appending 0 to 4999, the 1439 newest remain. 5000 − 1439 = 3561 is the oldest kept,
    // and each date is one day after the one before it.
    for (int i = 1440; i < 5000; ++i) b.append(double(i), {QString::number(i)}, 1);
    EXPECT_EQ(b.value(0, 0), "3561");
    EXPECT_EQ(b.value(0, 1438), "4999");
    for (int r = 1; r < 1439; ++r) ASSERT_EQ(b.date(r), b.date(r - 1) + 1.0);
}

TEST_F(StateTest, RowsNeverShowAnotherRowsValues)
{
    ResetApplicationData();
    auto& b = state().Samples;
    b.append(1.0, {"a0", "a1", "a2"}, 3);
    // Channels 1 and 2 of row b are read as empty, even though row a wrote values there.
    b.append(2.0, {"b0"}, 3);  // a short line: the channels it lacks are empty, not row a's
    EXPECT_EQ(b.value(1, 1), "");
    EXPECT_EQ(b.value(2, 1), "");
    // Channel 5 lies beyond the channel count of 3, so append leaves it as the reset wrote it.
    EXPECT_EQ(b.value(5, 1), "0.000");  // a slot beyond the channel count keeps the reset value
    // A row written but not counted (a rejected line) is overwritten by the next one.
    b.writeWorking(3.0, 0.0, {"bad0", "bad1", "bad2"}, 3);
    b.append(4.0, {"c0"}, 3);
    EXPECT_EQ(b.SampleCount, 3);
    EXPECT_EQ(b.value(1, 2), "");
    EXPECT_EQ(b.date(2), 4.0);
}

TEST_F(StateTest, DateTimeSplitsIntoDayAndFraction)
{
    ResetApplicationData();
    // Day 1 is 31/12/1899, one day after the epoch used below, and 0.75 of 24 hours is 18:00:00.
    state().Samples.append(1.75, {"x"}, 1);
    EXPECT_EQ(state().Samples.date(0), 1.0);
    EXPECT_EQ(state().Samples.time(0), 0.75);
    EXPECT_EQ(dateText(1.75), "31/12/1899");
    EXPECT_EQ(timeText(1.75), "18:00:00");
}

TEST(DateTimeFormat, TextsIgnoreTheUserLocale)
{
    // The German default locale must not change the fixed separators. The C locale is set again
    // afterwards, so later tests run as before. 7:05:09 is ((7 × 60 + 5) × 60 + 9) × 1000 =
    // 25509000 ms.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const double t = encodeDateTime(QDate(2015, 2, 1), ((7 * 60 + 5) * 60 + 9) * 1000);
    EXPECT_EQ(dateText(t) + " " + timeText(t), "01/02/2015 07:05:09");
    QLocale::setDefault(QLocale::c());
}

// Every day from year 1 to 9999 is compared with QDate's own count from 30/12/1899, so days before
// the epoch must come out negative. Then every impossible day, month and year 0 must give no
// value.
TEST(DateTimeFormat, DayCountsAreTheCalendarsForEveryDayOfEveryYear)
{
    const QDate epoch(1899, 12, 30);
    for (QDate d(1, 1, 1); d.year() <= 9999; d = d.addDays(1)) {
        const auto days = daysSince1899(d.year(), d.month(), d.day());
        ASSERT_TRUE(days) << d.toString(Qt::ISODate).toStdString();
        ASSERT_EQ(*days, epoch.daysTo(d)) << d.toString(Qt::ISODate).toStdString();
    }
    for (int year = 1; year <= 9999; ++year) {
        const bool leap = QDate::isLeapYear(year);
        ASSERT_EQ(daysSince1899(year, 2, 29).has_value(), leap) << year;
        ASSERT_FALSE(daysSince1899(year, 2, 30)) << year;
        for (int month : {4, 6, 9, 11}) ASSERT_FALSE(daysSince1899(year, month, 31)) << year << "/" << month;
        ASSERT_FALSE(daysSince1899(year, 13, 1)) << year;
        ASSERT_FALSE(daysSince1899(year, 0, 1)) << year;
        ASSERT_FALSE(daysSince1899(year, 1, 0)) << year;
        ASSERT_FALSE(daysSince1899(year, 1, 32)) << year;
    }
    EXPECT_FALSE(daysSince1899(0, 1, 1));
}

// parseUnitDateTime reads only the exact two-digit and four-digit form. Whatever it accepts must
// equal parseDateTime's value, checked on the listed texts and on three times of every day from
// 1990 to 2039.
TEST(DateTimeFormat, TheUnitsFormReadInPlaceIsTheGrammarsValue)
{
    // Read in place: exactly what the grammar gives. Not read in place (nothing): every other
    // form, left to the grammar, which may still accept it.
    struct Case {
        const char* text;
        bool inPlace;
    } cases[] = {
        {"01/06/2023 00:00:00", true},    {"29/02/2024 23:59:59", true},   {"31/12/9999 12:00:00", true},
        {"29/02/2023 00:00:00", false},   {"31/04/2023 00:00:00", false},  {"01/13/2023 00:00:00", false},
        {"00/01/2023 00:00:00", false},   {"01/01/0000 00:00:00", false},  {"01/06/2023 24:00:00", false},
        {"01/06/2023 12:60:00", false},   {"01/06/2023 12:00:60", false},  {"1/6/2023 00:00:00", false},
        {"01/06/23 00:00:00", false},     {"01/06/2023  00:00:00", false}, {" 01/06/2023 00:00:0", false},
        {"01/06/2023 00:00:00.5", false}, {"01-06-2023 00:00:00", false},  {"01/06/2023T00:00:00", false},
        {"0a/06/2023 00:00:00", false},   {"01/06/2023 0-:00:00", false},
    };
    for (const Case& c : cases) {
        const auto inPlace = parseUnitDateTime(QByteArrayView(c.text));
        ASSERT_EQ(inPlace.has_value(), c.inPlace) << c.text;
        if (inPlace) {
            EXPECT_EQ(*inPlace, *parseDateTime(QString::fromLatin1(c.text))) << c.text;
        }
    }
    for (QDate d(1990, 1, 1); d.year() < 2040; d = d.addDays(1)) {
        for (const char* time : {"00:00:00", "12:34:56", "23:59:59"}) {
            const QByteArray text = d.toString(QStringLiteral("dd/MM/yyyy ")).toLatin1() + time;
            const auto inPlace = parseUnitDateTime(text);
            ASSERT_TRUE(inPlace) << text.constData();
            ASSERT_EQ(*inPlace, *parseDateTime(QString::fromLatin1(text))) << text.constData();
        }
    }
}

TEST(DateTimeFormat, ParsesWhatTheReaderAccepts)
{
    const int thisYear = QDate::currentDate().year();
    struct Case {
        const char* text;
        std::optional<QDate> date;
    } dates[] = {
        {"15/10/2015", QDate(2015, 10, 15)},
        {"1/2/2015", QDate(2015, 2, 1)},
        {" 01/02/2015 ", QDate(2015, 2, 1)},
        {"29/02/2016", QDate(2016, 2, 29)},
        {"29/02/2015", std::nullopt},
        {"31/04/2015", std::nullopt},
        {"00/01/2015", std::nullopt},
        {"15-10-2015", std::nullopt},
        {"15/10", std::nullopt},
        {"15/10/2015x", std::nullopt},
        {"", std::nullopt},
        {"123/10/2015", std::nullopt},
    };
    for (const Case& c : dates) {
        const auto d = parseDate(QString::fromLatin1(c.text));
        ASSERT_EQ(d.has_value(), c.date.has_value()) << c.text;
        if (d) {
            EXPECT_EQ(dateOf(*d), *c.date) << c.text;
        }
    }
    // Two-digit years lie within the hundred years that begin 50 years before this year.
    EXPECT_EQ(dateOf(*parseDate(QStringLiteral("01/01/15"))).year(), expandTwoDigitYear(15, thisYear));
    // With 2026 the window is 1976 to 2075, so 76 gives 1976, 75 gives 2075 and 0 gives 2000.
    EXPECT_EQ(expandTwoDigitYear(76, 2026), 1976);
    EXPECT_EQ(expandTwoDigitYear(75, 2026), 2075);
    EXPECT_EQ(expandTwoDigitYear(0, 2026), 2000);

    struct TimeCase {
        const char* text;
        qint64 ms;  // -1: rejected
    } times[] = {
        {"13:40:01", (13 * 3600 + 40 * 60 + 1) * 1000LL},
        {"7:5:9", (7 * 3600 + 5 * 60 + 9) * 1000LL},
        {"13:40", (13 * 3600 + 40 * 60) * 1000LL},
        {"13:40:01.5", (13 * 3600 + 40 * 60 + 1) * 1000LL + 500},
        {"24:00:00", -1},
        {"12:60:00", -1},
        {"12:00:60", -1},
        {"12", -1},
        {"12:00:00 PM", -1},
    };
    for (const TimeCase& c : times) {
        const auto t = parseTime(QString::fromLatin1(c.text));
        ASSERT_EQ(t.has_value(), c.ms >= 0) << c.text;
        if (t) {
            EXPECT_EQ(msOfDayOf(*t), c.ms) << c.text;
        }
    }

    const auto dt = parseDateTime(QStringLiteral("15/10/2015 13:40:01"));
    ASSERT_TRUE(dt);
    EXPECT_EQ(dateText(*dt) + " " + timeText(*dt), "15/10/2015 13:40:01");
    EXPECT_EQ(msOfDayOf(*parseDateTime(QStringLiteral("15/10/2015"))), 0);  // date alone is midnight
    EXPECT_FALSE(parseDateTime(QStringLiteral("15/10/2015 25:00:00")));
    // A date and time joined by "T" is refused, and so is an hour of 25.
    EXPECT_FALSE(parseDateTime(QStringLiteral("15/10/2015T13:40:01")));
}

// Each family and parameter code gives one name per channel, and its units take the first places
// of ChannelUnits. The 30 empty slots stay after them, so the size grows by the number of labels.
// Codes with no labels, like family 2 code 20 or families 0 and 9, add nothing.
TEST_F(StateTest, ChannelLabelsForEveryFamilyAndCode)
{
    struct Case {
        int family;
        int code;
        QStringList captions;
    } cases[] = {
        {1, 0, {"IMPELLER SPEED ;REV/SEC", "VELOCITY ;M/SEC", "PULSES ;", "TIME ;SEC"}},
        {2, 11, {"SPEED ;M/SEC"}},
        {2, 12, {"SPEED ;M/SEC", "PRESSURE ;DBAR"}},
        {2, 13, {"SPEED ;M/SEC", "TEMPERATURE ;C"}},
        {2, 14, {"SPEED ;M/SEC", "PRESSURE ;DBAR", "TEMPERATURE ;C"}},
        {2, 27, {"SPEED ;M/SEC", "DIRECTION ;DEG"}},
        {2, 28, {"SPEED ;M/SEC", "DIRECTION ;DEG", "PRESSURE ;DBAR"}},
        {2, 29, {"SPEED ;M/SEC", "DIRECTION ;DEG", "TEMPERATURE ;C"}},
        {2, 30, {"SPEED ;M/SEC", "DIRECTION ;DEG", "PRESSURE ;DBAR", "TEMPERATURE ;C"}},
        {2, 20, {}},
        {2, 0, {}},
        {3,
         99,
         {"CONDUCTIVITY ;MS/CM", "TEMPERATURE ;C", "PRESSURE ;DBAR", "SALINITY ;PSU", "DENSITY ;KG/M3", "SOS ;M/SEC"}},
        {4, 0, {"SPEED OF SOUND ;M/SEC", "AVERAGE SOS ;M/SEC", "PRESSURE ;DBAR"}},
        {5, 0, {"SPEED ;M/SEC"}},
        {6, 0, {"SPEED X ;M/SEC", "SPEED Y ;M/SEC"}},
        {7, 2, {"SPEED ;M/SEC", "DIRECTION ;DEG"}},
        {7,
         4,
         {"SPEED ;M/SEC", "DIRECTION ;DEG", "PRESSURE ;DBAR", "TEMPERATURE ;C", "CONDUCTIVITY ;MS/CM", "SALINITY ;PSU",
          "DENSITY ;KG/M3", "SOS ;M/SEC"}},
        {7, 7, {"SPEED ;M/SEC", "DIRECTION ;DEG", "PRESSURE ;DBAR"}},
        {7, 8, {"SPEED ;M/SEC", "DIRECTION ;DEG", "TEMPERATURE ;C"}},
        {7, 9, {"SPEED ;M/SEC", "DIRECTION ;DEG", "PRESSURE ;DBAR", "TEMPERATURE ;C"}},
        {7, 11, {}},
        {8, 30, {"FLUOROMETER ;C/PHYLL A", "GAIN ;"}},
        {0, 0, {}},
        {9, 0, {}},
    };
    for (const Case& c : cases) {
        // Each case starts from what the reset leaves, because ApplyChannelLabels adds to both
        // lists and would otherwise build on the previous case.
        state().ChannelNames.clear();  // what the reset leaves
        state().ChannelUnits = QStringList(30);
        state().InstrumentFamily = c.family;
        state().ParameterSet = c.code;
        ApplyChannelLabels();
        QStringList got;
        for (int k = 0; k < state().ChannelNames.size(); ++k)
            got << state().ChannelNames[k] + " ;" + state().ChannelUnits[k];
        EXPECT_EQ(got, c.captions) << c.family << "/" << c.code;
        EXPECT_EQ(state().ChannelUnits.size(), 30 + c.captions.size());
        for (int k = int(c.captions.size()); k < state().ChannelUnits.size(); ++k)
            EXPECT_TRUE(state().ChannelUnits[k].isEmpty());
    }
}
