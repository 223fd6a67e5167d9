#include <gtest/gtest.h>
#include <QByteArray>
#include <QRandomGenerator>
#include <QString>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

#include "core/NumberText.h"

using namespace kvr;

namespace {
// The rule in its plainest form: blanks around the text dropped, then one "+" that is not
// followed by a sign, then std::from_chars over all that is left; only finite numbers.
std::optional<double> plainRule(QByteArrayView text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    const char* b = text.begin();
    const char* e = text.end();
    while (b < e && blank(*b)) ++b;
    while (e > b && blank(e[-1])) --e;
    if (b < e && *b == '+') {
        ++b;
        if (b < e && (*b == '+' || *b == '-')) return std::nullopt;
    }
    double v = 0;
    const auto [end, ec] = std::from_chars(b, e, v);
    if (b == e || ec != std::errc() || end != e || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Equal to the bit, so that -0 is not 0.
bool same(std::optional<double> a, std::optional<double> b)
{
    if (!a || !b) return !a && !b;
    return std::memcmp(&*a, &*b, sizeof(double)) == 0;
}

QString shown(std::optional<double> v) { return v ? QString::number(*v, 'g', 17) : QStringLiteral("none"); }

// The text placed in a longer buffer between digits, so that a reader that looks past either
// end of its view gives itself away.
std::optional<double> readAmongDigits(const QByteArray& text)
{
    const QByteArray buffer = "98765432" + text + "12345678";
    return numberFromText(QByteArrayView(buffer.constData() + 8, text.size()));
}
}  // namespace

TEST(NumberText, OddTextsReadAsTheRuleSays)
{
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"12.470", 12.47},
        {"-0.5", -0.5},
        {"+1.5", 1.5},
        {" 12.5 ", 12.5},
        {"\t-3\r", -3},
        {".5", 0.5},
        {"5.", 5},
        {"-.5", -0.5},
        {"+.5", 0.5},
        {"-5.", -5},
        {"-0", -0.0},
        {"+0", 0},
        {"00012.500", 12.5},
        {"12345678", 12345678},
        {"-1234567.8", -1234567.8},
        {"0.0000001", 1e-7},
        {"123456789", 123456789},
        {"12345678.9", 12345678.9},
        {"0.000000001", 1e-9},
        {"9007199254740993", 9007199254740992.0},
        {"1234567890123456789", 1234567890123456789.0},
        {"1e3", 1000},
        {"1E3", 1000},
        {"1e+3", 1000},
        {"-1.5e-3", -0.0015},
        {"1.e5", 1e5},
        {".1e5", 1e4},
        {"4.9e-324", 4.9e-324},
        {"1.7976931348623157e308", 1.7976931348623157e308},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {".", std::nullopt},
        {"-.", std::nullopt},
        {"+.", std::nullopt},
        {"1e400", std::nullopt},
        {"-1e400", std::nullopt},
        {"nan", std::nullopt},
        {"NaN", std::nullopt},
        {"-nan", std::nullopt},
        {"inf", std::nullopt},
        {"-inf", std::nullopt},
        {"+inf", std::nullopt},
        {"infinity", std::nullopt},
        {"1,5", std::nullopt},
        {"1.2.3", std::nullopt},
        {"..5", std::nullopt},
        {"+-1", std::nullopt},
        {"-+1", std::nullopt},
        {"--1", std::nullopt},
        {"++1", std::nullopt},
        {"12 5", std::nullopt},
        {"- 5", std::nullopt},
        {"0x1A", std::nullopt},
        {"1_000", std::nullopt},
        {"5e", std::nullopt},
        {"e5", std::nullopt},
        {".e5", std::nullopt},
        {"12abc", std::nullopt},
        {"1/2", std::nullopt},
        {"12:5", std::nullopt},
        {"\xB2", std::nullopt},
        {"1\xB2", std::nullopt},
        {"--", std::nullopt},
    };
    for (const Case& c : cases) {
        const QByteArray text(c.text);
        EXPECT_TRUE(same(numberFromText(text), c.value))
            << c.text << " gave " << shown(numberFromText(text)).toStdString();
        EXPECT_TRUE(same(readAmongDigits(text), c.value)) << c.text << " among digits";
        EXPECT_TRUE(same(plainRule(text), c.value)) << c.text << " by the plain rule";
    }
}

// Texts of every length made of what value texts are made of, and the usual decimals of the
// data files: the reader gives what the plain rule gives, to the bit.
TEST(NumberText, EveryTextReadsAsThePlainRule)
{
    QRandomGenerator rng(7);
    const char alphabet[] = "0123456789012345678901234567890123456789..--+e ";
    for (int k = 0; k < 300000; ++k) {
        QByteArray text;
        const int length = int(rng.bounded(1, 14));
        for (int i = 0; i < length; ++i) text += alphabet[rng.bounded(int(sizeof alphabet) - 1)];
        ASSERT_TRUE(same(readAmongDigits(text), plainRule(text)))
            << '"' << text.constData() << "\" gave " << shown(readAmongDigits(text)).toStdString();
    }
    for (int k = 0; k < 300000; ++k) {
        const int decimals = int(rng.bounded(0, 9));
        const double v = (rng.generateDouble() - 0.3) * std::pow(10.0, rng.bounded(0, 9) - 1);
        const QByteArray text = QByteArray::number(v, 'f', decimals);
        ASSERT_TRUE(same(readAmongDigits(text), plainRule(text))) << text.constData();
    }
}
