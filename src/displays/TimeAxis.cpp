#include "displays/TimeAxis.h"

#include <algorithm>
#include <cmath>

namespace kvr {

namespace {
// Round steps for the labels between the ends, in seconds: from a second to a year.
constexpr double roundSteps[] = {1,      2,      5,       10,      15,      30,       60,      120,   300,
                                 600,    900,    1800,    3600,    7200,    10800,    21600,   43200, 86400,
                                 172800, 604800, 1209600, 2592000, 7776000, 15552000, 31536000};
}  // namespace

QVector<double> timeAxisTicks(double lower, double upper, int pixels, int labelPixels)
{
    QVector<double> ticks;
    if (!std::isfinite(lower) || !std::isfinite(upper) || upper < lower || pixels <= 0 || labelPixels <= 0)
        return ticks;
    const double slot = labelPixels + TimeAxisLabelGap;
    const double span = upper - lower;
    // Two labels need a slot between their centres and two seconds between them: whole-second
    // labels of closer times would read the same.
    if (pixels < slot || span < 1) {
        if (pixels >= labelPixels) ticks.append(lower);
        return ticks;
    }
    const double pixelsPerSecond = pixels / span;
    ticks.append(lower);
    double step = 0;
    for (double s : roundSteps) {
        if (s * pixelsPerSecond >= slot) {
            step = s;
            break;
        }
    }
    if (step > 0) {
        // Round times, each at least a slot away from both ends.
        const double margin = slot / pixelsPerSecond;
        for (double t = std::ceil((lower + margin) / step) * step; t <= upper - margin; t += step) ticks.append(t);
    }
    ticks.append(upper);
    return ticks;
}

double roundTickStep(double lower, double upper, int steps)
{
    const double span = upper - lower;
    if (!(span > 0) || !std::isfinite(span)) return 0;
    const double least = span / std::max(1, steps);
    double power = std::pow(10.0, std::floor(std::log10(least)));
    constexpr double mantissas[] = {1.0, 2.0, 2.5, 5.0};
    int m = 0;
    while (m < 4 && mantissas[m] * power < least * (1 - 1e-9)) ++m;
    if (m == 4) {
        m = 0;
        power *= 10;
    }
    auto multiplesIn = [&](double step) {
        return std::floor(upper / step + 1e-9) - std::ceil(lower / step - 1e-9) + 1;
    };
    for (int finer = 0; finer < 8 && multiplesIn(mantissas[m] * power) < 2; ++finer) {
        if (--m < 0) {
            m = 3;
            power /= 10;
        }
    }
    return mantissas[m] * power;
}

}  // namespace kvr
