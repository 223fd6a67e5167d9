#pragma once
#include <QString>
#include <QtGlobal>

namespace kvr {

// Text forms of the translated log's values, written straight into a caller's buffer.

// Longest text appendLogNumber can write for a finite double (sign, 309 integer digits, ".",
// 3 decimals) with room to spare.
constexpr int MaxLogNumberChars = 320;

// A value rounded to the coarser of 7 significant digits and 3 decimals (half away from zero,
// on the value's shortest decimal form), printed with exactly 3 decimals, "." as separator,
// no thousands separator, "-" when negative and not rounded to zero:
// 12345.6789 -> "12345.680", 35.12345 -> "35.123", 123456789 -> "123456800.000".
char* appendLogNumber(char* out, double value);
// The same for raw / 10^scale, exactly (scale 0..3), without going through a double.
char* appendScaledLogNumber(char* out, qint64 raw, int scale);
QString logNumberText(double value);

// "HH:mm:ss" of a time of day given in milliseconds (0 <= ms < one day).
char* appendTimeOfDay(char* out, qint64 msOfDay);

}  // namespace kvr
