/*
 * Computes the WCAG relative luminance and contrast ratio of sRGB colours, and uses the ratio to
 * pick readable text colours and to shade chart traces until they stand out. It also supplies the
 * fixed series palette and the legend plate colour.
 */
#include "displays/Contrast.h"

#include <algorithm>
#include <cmath>

namespace kvr {

namespace {
double linear(int channel)
{
    const double c = channel / 255.0;
    // Undoes the sRGB gamma curve with a straight segment up to 0.04045 and a power curve above
    // it, so channel 0 gives 0 and channel 255 gives 1.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
}  // namespace

double relativeLuminance(Rgb c) { return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b); }

double contrastRatio(Rgb a, Rgb b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // Putting the lighter colour over the darker keeps the ratio at 1 or more in either argument
    // order; white against black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Rgb readableTextOn(Rgb background, Rgb text)
{
    if (contrastRatio(background, text) >= MinTextContrast) return text;
    const Rgb black{0, 0, 0}, white{255, 255, 255};
    // When black and white stand out equally, black is chosen.
    return contrastRatio(background, black) >= contrastRatio(background, white) ? black : white;
}

Rgb legibleShade(Rgb colour, Rgb background, double ratio)
{
    if (contrastRatio(colour, background) >= ratio) return colour;
    const bool darkBackground = contrastRatio(background, {255, 255, 255}) >= contrastRatio(background, {0, 0, 0});
    const int target = darkBackground ? 255 : 0;
    // Moves a channel step/32 of the way to the target in integers: 64 towards 255 at step 16
    // gives 64 + 191*16/32 = 159, and step 32 lands exactly on the target.
    auto towards = [&](int c, int step) { return c + (target - c) * step / 32; };
    Rgb shade = colour;
    for (int step = 1; step <= 32 && contrastRatio(shade, background) < ratio; ++step)
        shade = Rgb{towards(colour.r, step), towards(colour.g, step), towards(colour.b, step)};
    return shade;
}

const QList<Rgb>& seriesPalette()
{
    static const QList<Rgb> palette{
        {255, 64, 64},   {255, 255, 255}, {255, 160, 0},  {255, 96, 255}, {96, 176, 255},
        {192, 192, 192}, {255, 192, 203}, {160, 255, 96}, {255, 215, 0},  {64, 224, 208},
    };
    return palette;
}

Rgb legendTextPlate() { return {0, 0, 64}; }

}  // namespace kvr
