/*
 * Checks the text helpers that translated logs are written with: numbers rounded from doubles and
 * from scaled integers, the time of day, and the names of logs and their numbered outputs. Each
 * test compares a formatter with a table of expected strings or with a second formatter. The
 * scaled-integer test uses logNumberText as its reference, so the table in the first test is what
 * holds both to the rounding rule.
 */
#include <random>

#include "core/DateTimeFormat.h"
#include "seawater/LogNames.h"
#include "seawater/LogText.h"
#include "support/TestSupport.h"

namespace kvr {
namespace {

// appendScaledLogNumber writes the text of raw / 10^scale into buf and returns the end of what it
// wrote, so end minus buf is the length handed to fromLatin1; the buffer is sized by
// MaxLogNumberChars.
QString scaledText(qint64 raw, int scale)
{
    char buf[MaxLogNumberChars];
    return QString::fromLatin1(buf, appendScaledLogNumber(buf, raw, scale) - buf);
}

// The rule the table pins: round to seven significant digits or to three decimals, whichever is
// coarser, half away from zero, then show three decimals. For example, 12345.6789 has five integer
// digits, so seven digits leave two decimals: 12345.68, shown as 12345.680.
TEST(LogNumber, RoundsToTheCoarserOfSevenDigitsAndThreeDecimals)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {12345.6789, "12345.680"},
        {35.12345, "35.123"},
        {0, "0.000"},
        {-0.0, "0.000"},
        {1, "1.000"},
        {0.0004, "0.000"},
        {-0.0004, "0.000"},  // rounds to zero: no sign
        {0.0005, "0.001"},   // half-way: away from zero
        {-0.0005, "-0.001"},
        {1.0005, "1.001"},  // half-way on the decimal the value denotes
        {2.0045, "2.005"},
        {-12.3455, "-12.346"},
        {12345.675, "12345.680"},
        {12345.665, "12345.670"},
        {-34.5678901, "-34.568"},
        {9999.9995, "10000.000"},
        {99999.995, "100000.000"},
        {123456.789, "123456.800"},
        {-2147483.647, "-2147484.000"},
        {9999999.4, "9999999.000"},
        {9999999.5, "10000000.000"},
        // Ten million and more: still 7 significant digits and 3 decimals.
        {12345678.9, "12345680.000"},
        {-123456789, "-123456800.000"},
        {1e20, "100000000000000000000.000"},
        {1.5e-10, "0.000"},
    };
    for (const auto& c : cases) EXPECT_EQ(logNumberText(c.value), QLatin1String(c.text)) << c.value;
    // The most negative double needs a sign, 309 integer digits, a point and three decimals, so 1
    // + 309 + 4 characters.
    EXPECT_EQ(logNumberText(-1.7976931348623157e308).size(), 1 + 309 + 4);
}

// Raw log values are formatted from their integers; they must read exactly as the doubles do.
TEST(LogNumber, ScaledIntegersMatchTheirDoubles)
{
    // The fixed seed makes a failure repeat with the same raw values.
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<qint64> any(INT32_MIN, INT32_MAX);
    std::uniform_int_distribution<qint64> small(-100000, 100000);
    for (int i = 0; i < 20000; ++i) {
        // Odd rounds draw from the whole 32-bit range, even ones stay within 100000 of zero.
        const qint64 raw = i % 2 ? any(rng) : small(rng);
        for (int scale : {1, 2, 3}) {
            // The reference is the plain double quotient. For example, raw 900 at scale 2 is 9.0,
            // and both paths must show it as 9.000.
            const double value = double(raw) / (scale == 1 ? 10.0 : scale == 2 ? 100.0 : 1000.0);
            ASSERT_EQ(scaledText(raw, scale), logNumberText(value)) << raw << " / 10^" << scale;
        }
    }
    // INT32_MIN / 1000 is -2147483.648, which has seven integer digits and so rounds to -2147484.
    // 12345675 / 1000 is 12345.675, exactly half-way at the seventh digit, so it rounds away from
    // zero to 12345.68.
    EXPECT_EQ(scaledText(INT32_MIN, 3), QLatin1String("-2147484.000"));
    EXPECT_EQ(scaledText(12345675, 3), QLatin1String("12345.680"));
    EXPECT_EQ(scaledText(900, 2), QLatin1String("9.000"));
}

TEST(LogText, TimeOfDayReadsAsTimeText)
{
    char buf[16];
    // Every whole second of a day, compared with timeText of the same milliseconds.
    for (qint64 s = 0; s < 86400; ++s) {
        const qint64 ms = s * 1000;
        const QString fast = QString::fromLatin1(buf, appendTimeOfDay(buf, ms) - buf);
        ASSERT_EQ(fast, timeText(fromMilliseconds(ms))) << s;
    }
}

// logFileName puts the index in front of the part from the first "_" of the file name up to its
// first dot and ends with BIN. The cases cover the edges: without "_" the whole name up to its dot
// follows the index, without a dot only BIN follows it, and a folder part is never used.
TEST(LogNames, NamesFromTheCurrentFileName)
{
    const struct {
        const char* current;
        int index;
        const char* log;
    } cases[] = {
        {"0_KVR_0471_120000.BIN", 0, "0_KVR_0471_120000.BIN"},
        {"0_KVR_0471_120000.BIN", 12, "12_KVR_0471_120000.BIN"},
        {"0_KVR_0471_120000.000", 3, "3_KVR_0471_120000.BIN"},
        {"C:\\Data\\0471\\0_KVR_0471_1.BIN", 1, "1_KVR_0471_1.BIN"},
        {"/home/op/my_logs/0_KVR_0471_1.BIN", 2, "2_KVR_0471_1.BIN"},  // "_" in a folder does not count
        {"0_KVR_0471_1.tar.gz", 0, "0_KVR_0471_1.BIN"},
        {"0_KVR", 0, "0BIN"},
        {"LOG.BIN", 0, "0LOG.BIN"},
        {"", 0, "0BIN"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(logFileName(QString::fromLatin1(c.current), c.index), QLatin1String(c.log)) << c.current;

    // withExtension replaces only the text after the last dot of the file name; a name without a
    // dot is replaced whole, and a dot in a folder name is left alone.
    EXPECT_EQ(withExtension(QStringLiteral("0_KVR_0471_1.BIN"), QStringLiteral("000")),
              QStringLiteral("0_KVR_0471_1.000"));
    EXPECT_EQ(withExtension(QStringLiteral("/a.b/out"), QStringLiteral("001")), QStringLiteral("/a.b/001"));
    EXPECT_EQ(withExtension(QStringLiteral("/a.b/out.txt"), QStringLiteral("001")), QStringLiteral("/a.b/out.001"));
    EXPECT_EQ(fileNameOnly(QStringLiteral("C:\\Data\\x.000")), QStringLiteral("x.000"));

    // Numbers are padded to three digits and take more digits past 999; they are never cut.
    const struct {
        int n;
        const char* ext;
    } extensions[] = {{0, "000"},   {1, "001"},   {9, "009"},     {10, "010"},     {99, "099"},
                      {100, "100"}, {999, "999"}, {1000, "1000"}, {12345, "12345"}};
    for (const auto& e : extensions) EXPECT_EQ(sequenceExtension(e.n), QLatin1String(e.ext));
}

}  // namespace
}  // namespace kvr
