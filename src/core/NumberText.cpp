#include "core/NumberText.h"

#include <QtGlobal>
#include <charconv>
#include <cmath>

namespace kvr::number_text {

namespace {
// Plain decimals ("-12.470") with at most 15 digits: the digits as an integer, exact in a
// double, divided by an exact power of ten is the correctly rounded value, the same as
// from_chars gives, at a fraction of its cost (files hold millions of values).
// (A bool and the value through a reference: an optional here went through the stack and
// stalled the loads of the caller, on the hottest path of a whole-file read.)
bool plainDecimal(const char* b, const char* e, double& value)
{
    const bool negative = b < e && *b == '-';
    if (negative) ++b;
    const char* const start = b;
    unsigned long long digits = 0;
    for (; b < e && unsigned(*b - '0') < 10; ++b) digits = digits * 10 + unsigned(*b - '0');
    qsizetype count = b - start;
    qsizetype decimals = 0;
    if (b < e && *b == '.') {
        const char* const fraction = ++b;
        for (; b < e && unsigned(*b - '0') < 10; ++b) digits = digits * 10 + unsigned(*b - '0');
        decimals = b - fraction;
        count += decimals;
    }
    // Longer digit strings may overflow or lose exactness: from_chars reads them.
    if (b != e || count == 0 || count > 15) return false;
    const double v = double(digits) / powersOfTen[decimals];
    value = negative ? -v : v;
    return true;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
}  // namespace

std::optional<double> otherNumberFromText(QByteArrayView text)
{
    const char* b = text.data();
    const char* e = b + text.size();
    while (b < e && isBlank(*b)) ++b;
    while (e > b && isBlank(e[-1])) --e;
    // from_chars takes a "-" but no "+".
    if (b < e && *b == '+') {
        ++b;
        if (b < e && (*b == '+' || *b == '-')) return std::nullopt;
    }
    if (b == e) return std::nullopt;
    double v = 0;
    if (shortDecimal(b, e, v) || plainDecimal(b, e, v)) return v;
    const auto [end, ec] = std::from_chars(b, e, v);
    if (ec != std::errc() || end != e || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace kvr::number_text
