// How the windows show quality flags, without a window: the words of the readout, the colours
// of a flagged scroll cell, and the flags of a file that grows while it is shown.
#include <gtest/gtest.h>
#include <QRandomGenerator>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <limits>

#include "datafiles/DeploymentData.h"
#include "displays/Contrast.h"
#include "displays/DeploymentFlags.h"
#include "displays/QcDisplay.h"

namespace kvr {
namespace {

using namespace kvr::qc;
const double nan = std::numeric_limits<double>::quiet_NaN();

// Every flag on the grid colours an operator may choose: the text of a flagged cell is read
// comfortably, the cell stands out from the grid, and suspect, fail and missing differ.
TEST(QcDisplay, FlaggedCellsKeepTheirTextReadableOnAnyGrid)
{
    const struct {
        const char* name;
        Rgb grid, text;
    } grids[] = {
        {"default: black on white", {255, 255, 255}, {0, 0, 0}},
        {"white on navy", {0, 0, 128}, {255, 255, 255}},
        {"yellow on black", {0, 0, 0}, {255, 255, 0}},
        {"grey on mid grey", {128, 128, 128}, {200, 200, 200}},
        {"black on the suspect amber", {255, 224, 120}, {0, 0, 0}},
        {"white on the fail red", {150, 24, 24}, {255, 255, 255}},
        {"red on pink", {255, 192, 203}, {255, 0, 0}},
    };
    for (const auto& g : grids) {
        SCOPED_TRACE(g.name);
        QList<Rgb> seen;
        for (const quint8 flag : {Suspect, Fail, Missing}) {
            const std::optional<CellColours> c = flagCellColours(flag, g.grid, g.text);
            ASSERT_TRUE(c.has_value()) << int(flag);
            EXPECT_GE(contrastRatio(c->background, c->text), MinTextContrast) << int(flag);
            EXPECT_GE(contrastRatio(c->background, g.grid), MinCellContrast) << int(flag);
            EXPECT_FALSE(seen.contains(c->background)) << int(flag);
            seen.append(c->background);
            // The operator's text colour stays where it can be read.
            if (contrastRatio(c->background, g.text) >= MinTextContrast) {
                EXPECT_EQ(c->text, g.text) << int(flag);
            }
        }
        for (const quint8 plain : {Pass, NotEvaluated}) EXPECT_FALSE(flagCellColours(plain, g.grid, g.text));
    }
}

TEST(QcDisplay, MarksStandOutFromThePlottingArea)
{
    for (const Rgb plot : {Rgb{0, 0, 64}, Rgb{255, 255, 255}, Rgb{255, 40, 40}}) {
        EXPECT_GE(contrastRatio(flagMarkColour(Fail, plot), plot), MinGraphicContrast);
        EXPECT_GE(contrastRatio(flagMarkColour(Suspect, plot), plot), MinGraphicContrast);
    }
    EXPECT_NE(flagMarkColour(Fail, {0, 0, 64}), flagMarkColour(Suspect, {0, 0, 64}));
}

TEST(QcDisplay, TheReadoutNamesTheFlagAndTheTestsThatGaveIt)
{
    ChannelFlags f;
    // Rows: a gross range failure that is also a spike; a suspect spike and rate of change; a
    // pass; a missing value; a suspect aggregate that no test gave (set by hand).
    f.tests[size_t(qc::Test::GrossRange)] = {Fail, Pass, Pass, Missing, Pass};
    f.tests[size_t(qc::Test::Spike)] = {Fail, Suspect, Pass, Missing, Pass};
    f.tests[size_t(qc::Test::RateOfChange)] = {Suspect, Suspect, Pass, Missing, Pass};
    f.tests[size_t(qc::Test::FlatLine)] = {NotEvaluated, NotEvaluated, NotEvaluated, Missing, NotEvaluated};
    f.aggregate = {Fail, Suspect, Pass, Missing, Suspect};
    const QString want[] = {"fail: gross range, spike", "suspect: spike, rate of change", "", "", "suspect", ""};
    for (size_t row = 0; row < 6; ++row) EXPECT_EQ(flagText(f, row), want[row]) << row;

    Override o;
    o.flag = Fail;
    o.reason = QStringLiteral("fouled by weed");
    EXPECT_EQ(overrideText(o), QStringLiteral("bad (operator: fouled by weed)"));
}

// A channel with noise, a spike, a gross range failure, a gap, a flat stretch and steps, with
// every test on, and overrides over two stretches.
DeploymentData series(size_t rows, quint32 seed)
{
    DeploymentData d;
    d.fileName = QStringLiteral("/nowhere/0_KVR_0473_000000.000");
    d.captions = {QStringLiteral("TEMPERATURE"), QStringLiteral("SPEED")};
    d.units = {QStringLiteral("C"), QStringLiteral("M/SEC")};
    d.values.resize(2);
    QRandomGenerator rng(seed);
    double t = 1.7e9;
    for (size_t i = 0; i < rows; ++i) {
        // Mostly a second apart, now and then the same time or a long pause.
        const int step = int(rng.bounded(40));
        t += step == 0 ? 0.0 : step == 1 ? 120.0 : 1.0;
        d.times.push_back(t);
        double temp = 12.0 + rng.bounded(100) / 1000.0;
        if (i % 97 == 50) temp += 1.0;    // spike
        if (i % 331 == 200) temp = 45.0;  // gross range fail
        if (i % 211 > 200) temp = nan;    // gap
        if (i % 503 > 450) temp = 12.5;   // flat line
        d.values[0].push_back(temp);
        // The speed silent for a long stretch: its rate of change reaches back over it.
        d.values[1].push_back(i % 53 == 7 || (i > 3000 && i < 4400) ? nan : rng.bounded(1500) / 1000.0);
    }
    return d;
}

std::vector<ChannelThresholds> limits()
{
    Thresholds t;
    t.grossRange = {-5.0, 40.0, -2.0, 35.0};
    t.spike = {0.5, 2.0};
    t.rateOfChange = 0.8;
    t.flatLine = {20.0, 40.0, 0.001};
    Thresholds s;
    s.spike = {0.5, 1.2};
    s.rateOfChange = 1.0;
    s.flatLine = {5.0, std::nullopt, 0.01};
    return {{t, {}}, {s, {}}};
}

std::vector<Override> overrides(double t0)
{
    Override bad;
    bad.flag = Fail;
    bad.from = t0 + 100;
    bad.to = t0 + 300;
    bad.channels = {QStringLiteral("temperature")};
    bad.reason = QStringLiteral("fouled");
    Override good = bad;
    good.flag = Pass;
    good.from = t0 + 250;
    good.to = t0 + 2000;
    good.channels = {QStringLiteral("TEMPERATURE"), QStringLiteral("SPEED")};
    good.reason = QStringLiteral("checked against the CTD");
    return {bad, good};
}

// Rows that come a few at a time are flagged as the whole file is: every test, the aggregate,
// the override that set a row and the worst flag of any stretch, whatever the steps.
TEST(QcDisplay, AGrowingFileIsFlaggedAsTheWholeFile)
{
    const DeploymentData whole = series(6000, 17);
    DeploymentFlags all;
    all.compute(whole, limits(), overrides(whole.times.front()));
    // The fixture reaches every flag of every test, and both overrides.
    for (int c = 0; c < 2; ++c) {
        const FlagCounts n = countFlags(all.aggregate(c));
        EXPECT_GT(n.fail, 0) << c;
        EXPECT_GT(n.suspect, 0) << c;
        EXPECT_GT(n.missing, 0) << c;
    }
    auto gave = [&](qc::Test t, quint8 flag) {
        for (size_t i = 0; i < whole.times.size(); ++i)
            if (all.aggregate(0)[i] == flag && (all.tests(0)[i] & (1u << int(t)))) return true;
        return false;
    };
    EXPECT_TRUE(gave(qc::Test::FlatLine, Fail));
    EXPECT_TRUE(gave(qc::Test::RateOfChange, Suspect));
    EXPECT_TRUE(gave(qc::Test::GrossRange, Fail));
    const double t0 = whole.times.front();
    const auto inBad = std::find_if(whole.times.begin(), whole.times.end(), [&](double t) { return t > t0 + 150; });
    ASSERT_LT(*inBad, t0 + 250);
    size_t row = size_t(inBad - whole.times.begin());
    while (std::isnan(whole.values[0][row])) ++row;
    EXPECT_EQ(all.text(0, row).toStdString(), "bad (operator: fouled)");
    EXPECT_EQ(all.overrideAt(1, row), -1) << "the override names the temperature alone";

    for (const quint32 seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        QRandomGenerator rng(seed);
        DeploymentData growing = whole.facts();
        growing.values.resize(2);
        DeploymentFlags grown;
        grown.compute(growing, limits(), overrides(whole.times.front()));
        while (growing.times.size() < whole.times.size()) {
            const size_t from = growing.times.size();
            const size_t to = std::min(whole.times.size(), from + 1 + rng.bounded(seed == 1 ? 3u : 400u));
            growing.times.insert(growing.times.end(), whole.times.begin() + long(from), whole.times.begin() + long(to));
            for (int c = 0; c < 2; ++c)
                growing.values[size_t(c)].insert(growing.values[size_t(c)].end(),
                                                 whole.values[size_t(c)].begin() + long(from),
                                                 whole.values[size_t(c)].begin() + long(to));
            grown.grow(growing);
        }
        ASSERT_EQ(grown.rows(), whole.times.size());
        for (int c = 0; c < 2; ++c) {
            EXPECT_EQ(grown.tests(c), all.tests(c)) << c;
            EXPECT_EQ(grown.aggregate(c), all.aggregate(c)) << c;
            for (size_t i = 0; i < whole.times.size(); ++i)
                ASSERT_EQ(grown.overrideAt(c, i), all.overrideAt(c, i)) << i;
            for (size_t a = 0; a < whole.times.size(); a += 137) {
                const WorstFlag g = grown.levels(c).worst(a, a + 500), w = all.levels(c).worst(a, a + 500);
                ASSERT_EQ(g.flag, w.flag) << a;
                ASSERT_EQ(g.row, w.row) << a;
            }
        }
    }
}

}  // namespace
}  // namespace kvr
