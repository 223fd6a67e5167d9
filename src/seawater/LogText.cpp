#include "seawater/LogText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace kvr {

namespace {

constexpr int SignificantDigits = 7;
constexpr int Decimals = 3;

// Writes the decimal number 0.d1d2...dn x 10^pointPos (digits without leading zeros, n >= 1)
// rounded and printed as described in the header.
char* appendRounded(char* out, bool negative, const char* digits, int n, int pointPos)
{
    // pointPos = count of integer digits; keep the coarser of 7 significant and 3 decimals.
    const int keepDecimals = std::min(Decimals, SignificantDigits - pointPos);
    int keep = pointPos + keepDecimals;  // digits kept from the first one
    char kept[MaxLogNumberChars];
    int k = 0;
    if (keep >= n) {
        std::memcpy(kept, digits, size_t(n));
        k = n;
        while (k < keep) kept[k++] = '0';
    } else if (keep >= 0) {
        std::memcpy(kept, digits, size_t(keep));
        k = keep;
        if (digits[keep] >= '5') {
            int i = k - 1;
            while (i >= 0 && kept[i] == '9') kept[i--] = '0';
            if (i >= 0) {
                ++kept[i];
            } else {
                // Carry into a new leading digit.
                std::memmove(kept + 1, kept, size_t(k));
                kept[0] = '1';
                ++k;
                ++pointPos;
            }
        }
    }
    // kept[0..k) is the rounded value in units of 10^-keepDecimals; print it with 3 decimals.
    int lead = 0;
    while (lead < k && kept[lead] == '0') ++lead;
    const bool zero = lead == k;
    if (negative && !zero) *out++ = '-';
    const int trailingZeros = Decimals - keepDecimals;  // keepDecimals <= 3
    // Integer digits of the printed value = k + trailingZeros - 3 (at least one "0").
    const int total = k + trailingZeros;
    const int intDigits = total - Decimals;
    auto digitAt = [&](int i) { return i < k ? kept[i] : '0'; };
    if (intDigits <= 0 || zero) {
        *out++ = '0';
    } else {
        int i = 0;
        while (i < intDigits && digitAt(i) == '0') ++i;  // never a leading zero
        if (i == intDigits) *out++ = '0';
        for (; i < intDigits; ++i) *out++ = digitAt(i);
    }
    *out++ = '.';
    for (int i = intDigits; i < total; ++i) *out++ = (i < 0 || zero) ? '0' : digitAt(i);
    return out;
}

char* put(char* out, const char* text)
{
    const size_t n = std::strlen(text);
    std::memcpy(out, text, n);
    return out + n;
}

// Digits of a nonzero unsigned number, most significant first; returns their count.
int toDigits(quint64 v, char* buf)
{
    char tmp[24];
    int n = 0;
    while (v) {
        tmp[n++] = char('0' + v % 10);
        v /= 10;
    }
    for (int i = 0; i < n; ++i) buf[i] = tmp[n - 1 - i];
    return n;
}

}  // namespace

char* appendLogNumber(char* out, double value)
{
    if (std::isnan(value)) return put(out, "NAN");
    if (std::isinf(value)) return put(out, value < 0 ? "-INF" : "INF");
    if (value == 0) return put(out, "0.000");
    // The shortest decimal form that reads back as the same double: d.ddddde+XX.
    char sci[40];
    const auto res = std::to_chars(sci, sci + sizeof sci, std::fabs(value), std::chars_format::scientific);
    const char* end = res.ptr;
    char digits[24];
    int n = 0;
    const char* p = sci;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.') digits[n++] = *p;
    int exponent = 0;
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, exponent);
    while (n > 1 && digits[n - 1] == '0') --n;
    return appendRounded(out, value < 0, digits, n, exponent + 1);
}

char* appendScaledLogNumber(char* out, qint64 raw, int scale)
{
    if (raw == 0) return put(out, "0.000");
    const bool negative = raw < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(raw) : quint64(raw);
    char digits[24];
    const int n = toDigits(magnitude, digits);
    return appendRounded(out, negative, digits, n, n - scale);
}

QString logNumberText(double value)
{
    char buf[MaxLogNumberChars];
    return QString::fromLatin1(buf, appendLogNumber(buf, value) - buf);
}

char* appendTimeOfDay(char* out, qint64 msOfDay)
{
    const int s = int(msOfDay / 1000);
    const int parts[3] = {s / 3600, s / 60 % 60, s % 60};
    for (int i = 0; i < 3; ++i) {
        if (i) *out++ = ':';
        *out++ = char('0' + parts[i] / 10);
        *out++ = char('0' + parts[i] % 10);
    }
    return out;
}

}  // namespace kvr
