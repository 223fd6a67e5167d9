#pragma once
#include <QString>
#include <QVector>
#include <optional>

namespace kvr {

class SampleBuffer;

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

// Colour of a series by its title, tested in this order: "PRESSURE" (0,255,0),
// "CONDUCTIVITY" (128,255,255), "TEMPERATURE" (255,255,128); nullopt leaves the chart's own.
std::optional<Rgb> seriesColourRule(const QString& title);

// X of a buffered row as the chart keeps it: seconds since 01/01/1970 of the row's date and
// time of day read as a UTC clock (so no time zone or daylight saving shifts the labels), to
// whole seconds: fractions are dropped just as the date and time texts drop them.
double graphKey(double date, double time);
// X of every buffered row, oldest first.
QVector<double> graphKeys(const SampleBuffer& buffer);

// Y of a value text: the number (decimal point "."), or NaN, a break in the line, when the text
// is not a finite number.
double graphValue(const QString& text);

}  // namespace kvr
