#include <gtest/gtest.h>
#include <cmath>

#include "core/DateTimeFormat.h"
#include "datafiles/DeploymentData.h"

using namespace kvr;

// Each part rounded half away from zero to whole days and milliseconds, as std::llround does,
// also for halves, the double just below a half, dates before 1899 and times of day past 1.
TEST(DeploymentTime, DaysAndMillisecondsRoundAsLlround)
{
    const double dates[] = {0,  45078,   45078.5, 45077.5, 45078.49999999999,
                            -1, -693593, -2.5,    2958465, 0.49999999999999994};
    const double times[] = {0,
                            0.5,
                            0.5 / double(MsPerDay),
                            1.5 / double(MsPerDay),
                            2.5 / double(MsPerDay),
                            0.49999999999999994 / double(MsPerDay),
                            (43200000.0 + 0.5) / double(MsPerDay),
                            -0.5 / double(MsPerDay),
                            -1.5 / double(MsPerDay),
                            0.999999999,
                            1.25,
                            std::nextafter(0.5 / double(MsPerDay), 0.0)};
    for (const double date : dates)
        for (const double time : times) {
            const qint64 ms = (std::llround(date) - 25569) * MsPerDay + std::llround(time * double(MsPerDay));
            EXPECT_EQ(deploymentTime(date, time), double(ms) / 1000.0) << date << ' ' << time;
        }
}
