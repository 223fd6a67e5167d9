/*
 * Checks the seawater formulas against the UNESCO 1983 check values and their guards for zero or
 * negative input. It then checks ComputeDerivedQuantities, which reads pressure, temperature and
 * conductivity from LogRecord slots 2 to 4 and fills salinity, sound speed and density anomaly
 * into slots 5 to 7, each step using the salinity of the step before. Once the channel flags are
 * set, a step whose result is not finite stops the chain and puts "Calculation Error" in status
 * field 0.
 */
#include <cmath>
#include <limits>

#include "core/AppState.h"
#include "seawater/CALCULATIONS.h"
#include "support/TestSupport.h"

namespace kvr {
namespace {

constexpr double Its90 = 1.00024;  // IPTS-68 per ITS-90 degree

// The UNESCO 1983 check values, with the temperature given on ITS-90 so that t comes out exact.
TEST(Seawater, UnescoCheckValuesAndGuards)
{
    struct Case {
        const char* what;
        double got;
        double want;
        double tolerance;
    } cases[] = {
        {"salinity, R 1.888091, t 40, P 10000", PracticalSalinity(40 / Its90, 10000, 1.888091 * 42.914), 40.0000, 5e-5},
        {"salinity, R 1, t 15, P 0", PracticalSalinity(15 / Its90, 0, 42.914), 35.0, 1e-6},
        {"salinity, C 0 at t 15", PracticalSalinity(15 / Its90, 0, 0), 0.008, 1e-12},
        {"salinity, C below 0 at t 15", PracticalSalinity(15 / Its90, 500, -3), 0.008, 1e-12},
        {"salinity, C 0 at t 0", PracticalSalinity(0, 0, 0), 0.008 - 15 / (1 - 0.0162 * 15) * 0.0005, 1e-12},
        {"density, S 35, t 25, P 10000", DensityAnomaly(25 / Its90, 10000, 35), 62.53817, 5e-6},
        {"density, S 35, t 5, P 0", DensityAnomaly(5 / Its90, 0, 35), 27.67547, 5e-6},
        {"density, S 0, t 5, P 0 (pure water)", DensityAnomaly(5 / Its90, 0, 0), -0.03325, 5e-5},
        {"density, S below 0", DensityAnomaly(5 / Its90, 0, -0.001), -0.0340, 5e-4},
        {"sound speed, S 40, t 40, P 10000", SoundSpeed(40 / Its90, 10000, 40), 1731.995, 5e-4},
        {"sound speed, S 0", SoundSpeed(10, 100, 0), 0, 0},
        {"sound speed, S below 0", SoundSpeed(10, 100, -1), 0, 0},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.got, c.want, c.tolerance) << c.what;
}

// Routes status texts to a recording host. 1.0, 2.0 and 3.0 in the result slots show whether a
// step wrote them.
class DerivedQuantities : public test::HomeTest {
protected:
    void SetUp() override
    {
        HomeTest::SetUp();
        setHost(&host_);
        auto& r = state().LogRecord;
        r = {0, 0, 10.5, 14.996, 42.914, 1.0, 2.0, 3.0};
    }
    test::RecordingHost host_;
};

TEST_F(DerivedQuantities, ComputesInOrderWhenConductivityIsLogged)
{
    ComputeDerivedQuantities();
    EXPECT_EQ(state().LogRecord[5], 1.0) << "without the conductivity flag nothing changes";

    // 14.996 on ITS-90 is about 15.000 on the older scale; with C 42.914 and P 10.5 this gives a
    // salinity just under 35.
    state().LogChannels = {1, 1, 1, 1, 1};
    ComputeDerivedQuantities();
    const auto& r = state().LogRecord;
    EXPECT_NEAR(r[5], 34.99608, 1e-5);
    // Sound speed and density take the salinity just written into slot 5.
    EXPECT_DOUBLE_EQ(r[6], SoundSpeed(14.996, 10.5, r[5]));
    EXPECT_DOUBLE_EQ(r[7], DensityAnomaly(14.996, 10.5, r[5]));
    // Success leaves status field 0 empty.
    EXPECT_TRUE(host_.statusLog[0].isEmpty());
}

// A step whose result is not finite stops there; later results keep their values.
TEST_F(DerivedQuantities, NonFiniteStepStopsWithCalculationError)
{
    state().LogChannels = {0, 0, 1, 1, 1};
    auto& r = state().LogRecord;
    struct Case {
        const char* what;
        double P, T, C;
        bool salinityChanges;
    } cases[] = {
        {"NaN temperature: salinity fails", 10, std::numeric_limits<double>::quiet_NaN(), 40, false},
        {"overflowing salinity", 0, 15, 1e300, false},
        // Salinity near 1e200 is finite; its square in the sound speed is not.
        {"sound speed overflows", 0, 15, 42.914 * 1e80, true},
    };
    for (const Case& c : cases) {
        host_.statusLog[0].clear();
        // A prior status text shows that the error message replaces it.
        host_.setStatus(0, QStringLiteral("123"));
        r = {0, 0, c.P, c.T, c.C, 1.0, 2.0, 3.0};
        ComputeDerivedQuantities();
        EXPECT_EQ(host_.status(0), QStringLiteral("Calculation Error")) << c.what;
        EXPECT_EQ(r[5] != 1.0, c.salinityChanges) << c.what;
        if (c.salinityChanges) {
            EXPECT_TRUE(std::isfinite(r[5])) << c.what;
        }
        // Neither later slot changes, so a failing sound speed also stops the density step.
        EXPECT_EQ(r[6], 2.0) << c.what;
        EXPECT_EQ(r[7], 3.0) << c.what;
    }
}

}  // namespace
}  // namespace kvr
