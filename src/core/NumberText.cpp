#include "core/NumberText.h"

#include <charconv>
#include <cmath>

namespace kvr {

namespace {
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
}  // namespace

std::optional<double> numberFromText(QByteArrayView text)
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
    const auto [end, ec] = std::from_chars(b, e, v);
    if (ec != std::errc() || end != e || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace kvr
