#pragma once
#include <QByteArrayView>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>

namespace kvr {

namespace number_text {
// The word-at-a-time reading takes the first byte as the lowest.
static_assert(std::endian::native == std::endian::little);

inline constexpr double powersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The n bytes (1 to 8) from b as one word, the first in the lowest byte, zeros above.
inline std::uint64_t loadWord(const char* b, size_t n)
{
    if (n >= 4) {
        std::uint32_t first, last;
        std::memcpy(&first, b, 4);
        std::memcpy(&last, b + n - 4, 4);
        return std::uint64_t(first) | (std::uint64_t(last) << (8 * (n - 4)));
    }
    const auto byte = [&](size_t i) { return std::uint64_t(static_cast<unsigned char>(b[i])) << (8 * i); };
    return byte(0) | byte(n / 2) | byte(n - 1);
}

// Short plain decimals ("-12.470": at most 8 characters after the sign), the usual value text,
// read 8 characters at a time without a branch per character: the dot taken out, the digits
// padded with leading zeros and converted together. The digits as an integer divided by an
// exact power of ten is the correctly rounded value, as from_chars gives it. Inline: a
// whole-file read takes millions of them, and a call costs as much as the conversion.
Q_ALWAYS_INLINE bool shortDecimal(const char* b, const char* e, double& value)
{
    constexpr std::uint64_t ones = 0x0101010101010101;
    if (b == e) return false;
    const bool negative = *b == '-';
    b += negative ? 1 : 0;
    const size_t n = size_t(e - b);
    if (n == 0 || n > 8) return false;
    std::uint64_t digits = loadWord(b, n);
    const std::uint64_t dots = digits ^ (ones * '.');
    const std::uint64_t firstDot = (dots - ones) & ~dots & (ones * 0x80);
    size_t count = n;
    size_t decimals = 0;
    if (firstDot != 0) {
        const size_t at = size_t(std::countr_zero(firstDot)) / 8;
        const std::uint64_t below = at == 0 ? 0 : digits & (~std::uint64_t(0) >> (64 - 8 * at));
        digits = below | ((digits >> (8 * at) >> 8) << (8 * at));
        count = n - 1;
        decimals = n - 1 - at;
    }
    if (count == 0) return false;
    digits = (digits << (8 * (8 - count))) | ((ones * '0') >> (4 * count) >> (4 * count));
    // Every byte a digit: its high half 3, and adding 6 keeps it so.
    if (((digits & (ones * 0xF0)) | (((digits + ones * 6) & (ones * 0xF0)) >> 4)) != ones * 0x33) return false;
    digits -= ones * '0';
    digits = digits * 10 + (digits >> 8);
    digits = (((digits & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
              (((digits >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >>
             32;
    const double v = double(std::uint32_t(digits)) / powersOfTen[decimals];
    value = negative ? -v : v;
    return true;
}

std::optional<double> otherNumberFromText(QByteArrayView text);
}  // namespace number_text

// A value text as a number: blanks around it ignored, "." as the decimal point, one optional
// leading "+" or "-"; nullopt when the text is not a finite number. Correctly rounded, so a
// text such as "12.470" gives the double nearest to 12.47 and nothing else.
Q_ALWAYS_INLINE std::optional<double> numberFromText(QByteArrayView text)
{
    double v;
    if (number_text::shortDecimal(text.begin(), text.end(), v)) return v;
    return number_text::otherNumberFromText(text);
}

}  // namespace kvr
