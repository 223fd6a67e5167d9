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

}  // namespace kvr
