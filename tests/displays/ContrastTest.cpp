#include <gtest/gtest.h>

#include "displays/Contrast.h"
#include "displays/GraphData.h"

using namespace kvr;

TEST(Contrast, LuminanceAndRatiosAsWcagGivesThem)
{
    const struct {
        Rgb a, b;
        double ratio;
    } cases[] = {
        {{0, 0, 0}, {255, 255, 255}, 21.0},       {{255, 255, 255}, {255, 255, 255}, 1.0},
        {{119, 119, 119}, {255, 255, 255}, 4.48},  // the grey that just fails
        {{118, 118, 118}, {255, 255, 255}, 4.54}, {{255, 0, 0}, {255, 255, 255}, 4.0},
        {{0, 0, 255}, {0, 0, 0}, 2.44},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(contrastRatio(c.a, c.b), c.ratio, 0.01) << c.a.r << "," << c.a.g << "," << c.a.b;
        EXPECT_DOUBLE_EQ(contrastRatio(c.a, c.b), contrastRatio(c.b, c.a));
    }
    EXPECT_NEAR(relativeLuminance({192, 192, 192}), 0.527, 0.001);
}

TEST(Contrast, EveryLegendTextCanBeRead)
{
    // Every colour a series can have: the chart's palette and the colours set by title.
    QList<Rgb> colours = seriesPalette();
    for (const char* title : {"PRESSURE;DBAR", "CONDUCTIVITY;MS/CM", "TEMPERATURE;DEG C"})
        colours.append(*seriesColourRule(title));
    for (const Rgb& c : colours)
        EXPECT_GE(contrastRatio(c, legendTextPlate()), MinTextContrast) << c.r << "," << c.g << "," << c.b;
    // The silver legend on its own would not do, which is why the text has its plate.
    EXPECT_LT(contrastRatio(Rgb{255, 255, 255}, Rgb{192, 192, 192}), MinTextContrast);
}

TEST(Contrast, TextOnAChosenBackgroundStaysReadable)
{
    const struct {
        Rgb background, text, shown;
    } cases[] = {
        {{0, 0, 64}, {0, 0, 0}, {255, 255, 255}},       // black on navy becomes white
        {{255, 255, 255}, {0, 0, 0}, {0, 0, 0}},        // readable: kept
        {{255, 255, 0}, {255, 255, 255}, {0, 0, 0}},    // white on yellow becomes black
        {{0, 0, 0}, {255, 128, 0}, {255, 128, 0}},      // an orange the operator chose, kept
        {{128, 128, 128}, {120, 120, 120}, {0, 0, 0}},  // grey on grey: the better of the two
    };
    for (const auto& c : cases) EXPECT_EQ(readableTextOn(c.background, c.text), c.shown);
}

TEST(Contrast, ATraceTooDarkForItsBackgroundGetsALegibleShadeOfItsHue)
{
    const Rgb navy{0, 0, 64}, white{255, 255, 255};
    const struct {
        Rgb colour, background;
        bool kept;
    } cases[] = {
        {{255, 64, 64}, navy, true},    // the palette's red on the chart body
        {{192, 192, 192}, navy, true},  // silver
        {{0, 0, 160}, navy, false},     // a dark blue: lighter
        {{0, 0, 0}, navy, false},       // black: a grey
        {{128, 0, 0}, navy, false},     // a dark red: lighter, still red
        {{255, 255, 0}, white, false},  // yellow on white: darker
        {{0, 0, 64}, navy, false},      // the background itself
    };
    for (const auto& c : cases) {
        const Rgb shade = legibleShade(c.colour, c.background);
        SCOPED_TRACE(testing::Message() << c.colour.r << "," << c.colour.g << "," << c.colour.b);
        EXPECT_GE(contrastRatio(shade, c.background), MinGraphicContrast);
        EXPECT_EQ(shade == c.colour, c.kept);
        // The hue stays: the strongest channel of the colour stays the strongest.
        if (c.colour.r > c.colour.g && c.colour.r > c.colour.b) {
            EXPECT_GE(shade.r, shade.g);
            EXPECT_GE(shade.r, shade.b);
        }
    }
}
