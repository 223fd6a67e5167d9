#pragma once
#include <QVector>

namespace kvr {

// Where the labels of a chart's date-time axis go. The axis shows [lower, upper] (seconds)
// across `pixels`; every label is `labelPixels` wide, centred on its tick, and to whole seconds.
// Labels never come closer than a small gap: with room for two or more, the first and last
// time of the range are labelled and round times between them where they fit; with room for
// one, the start of the range; with none (or an empty or broken range), no label.
QVector<double> timeAxisTicks(double lower, double upper, int pixels, int labelPixels);

// The smallest gap in pixels between two labels.
constexpr int TimeAxisLabelGap = 12;

// The step of a value axis showing [lower, upper]: the smallest round step (1, 2, 2.5 or 5
// times a power of ten) that divides the range into at most `steps` steps, so that a low axis
// never gets more labels than it has room for; a finer one where that would leave fewer than two
// multiples of the step in the range (a scale needs two labels). 0 for an empty or broken range.
double roundTickStep(double lower, double upper, int steps);

}  // namespace kvr
