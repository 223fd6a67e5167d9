#pragma once
#include <QList>

#include "displays/GraphData.h"

namespace kvr {

// Relative luminance of an sRGB colour, 0 (black) to 1 (white), as WCAG defines it.
double relativeLuminance(Rgb c);
// (lighter + 0.05) / (darker + 0.05): 1 for equal colours, 21 for black on white. Text needs
// 4.5 to be read comfortably.
double contrastRatio(Rgb a, Rgb b);
constexpr double MinTextContrast = 4.5;
// Lines and other graphics need 3 to be told from what they are drawn on.
constexpr double MinGraphicContrast = 3.0;

// text when it can be read on background, else black or white, whichever stands out more.
Rgb readableTextOn(Rgb background, Rgb text);

// colour when it stands out from background by ratio, else the nearest shade of it towards
// white (on a dark background) or black (on a light one) that does: a trace keeps its hue.
Rgb legibleShade(Rgb colour, Rgb background, double ratio = MinGraphicContrast);

// The colours the chart hands to new series, in order, before the title rules of
// seriesColourRule apply.
const QList<Rgb>& seriesPalette();
// What a legend entry's text is drawn on: a dark plate inside the silver legend, since no one
// background lets both the light and the saturated series colours be read.
Rgb legendTextPlate();

}  // namespace kvr
