#include "check_fixtures.h"
#include "timing.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quz;
using namespace quzcheck;

TEST(QuzTiming, SteadyStateTimeIsTheDiagonalCrossingAtLightSpeed)
{
    Project p = cleanProject();
    // 240 x 80 mm: the wave needs hypot(240, 80) / c after the excitation starts.
    EXPECT_NEAR(steadyStateTime(p), 0.843858, 1e-6);
    p.shapes.append(dielectric(5, "D", 200, 210, 0, 10, 4));
    EXPECT_NEAR(steadyStateTime(p), 1.68772, 1e-5);
    // A dielectric with a profile or with plasma does not slow the estimate.
    p.shapes[0].epsProfile.on = true, p.shapes[0].epsProfile.formula = "9";
    EXPECT_NEAR(steadyStateTime(p), 0.843858, 1e-6);
}

TEST(QuzTiming, SteadyStateTimeStartsWithTheLatestSteadyExcitation)
{
    Project p = cleanProject();
    p.ports[0].signal.kind = 2, p.ports[0].signal.center = 10, p.ports[0].signal.dur = 4;
    EXPECT_NEAR(steadyStateTime(p), 8 + 0.843858, 1e-6);
    // The queue decides which ports count, whatever their active flag.
    p.excitation = {2};
    EXPECT_NEAR(steadyStateTime(p), 0.843858, 1e-6);
}

TEST(QuzTiming, PulsesAndSignalFilesGiveNoSteadyState)
{
    Project p = cleanProject();
    p.ports[0].signal.kind = 1;
    EXPECT_EQ(steadyStateTime(p), 0);
    p = cleanProject();
    useSignalFile(p);
    EXPECT_EQ(steadyStateTime(p), 0);
    p = cleanProject();
    p.ports[0].active = false;
    EXPECT_EQ(steadyStateTime(p), 0);
}

TEST(QuzTiming, PatternWindowStretchesToWholePeriods)
{
    Project p = cleanProject();
    p.freqs = {0.3};
    EXPECT_NEAR(patternWindowEnd(100, 110, 0.3), 110, 1e-9);
    EXPECT_TRUE(patternWindowCloses(p, 100, 110));
    EXPECT_NEAR(patternWindowEnd(100, 112, 0.3), 113.333333, 1e-6);
    EXPECT_TRUE(patternWindowCloses(p, 100, 112));
    p.time = 113;
    EXPECT_FALSE(patternWindowCloses(p, 100, 112));
    EXPECT_NEAR(patternWindowSafeEnd(p, 100, 112), 109.66, 1e-9);
    EXPECT_TRUE(patternWindowCloses(p, 100, 109.66));
    // A window that closes keeps its end; empty lists and reversed windows always close.
    EXPECT_DOUBLE_EQ(patternWindowSafeEnd(p, 100, 105), 105);
    EXPECT_TRUE(patternWindowCloses(p, 112, 100));
    p.freqs = {0, -1};
    EXPECT_TRUE(patternWindowCloses(p, 100, 200));
    p.freqs.clear();
    EXPECT_TRUE(patternWindowCloses(p, 100, 200));
    EXPECT_DOUBLE_EQ(patternWindowSafeEnd(p, 100, 200), 200);
}

TEST(QuzTiming, SafeEndCanFallToTheWindowStart)
{
    Project p = cleanProject();
    p.freqs = {0.01};  // one period is 100 ns: no window after 100 ns closes before 115 ns
    p.time = 115;
    EXPECT_FALSE(patternWindowCloses(p, 100, 110));
    EXPECT_LE(patternWindowSafeEnd(p, 100, 110), 100);
}

TEST(QuzTiming, ContourMarginIsTenGridSteps)
{
    Project p = cleanProject();
    p.delta = 0.25;
    EXPECT_DOUBLE_EQ(patternContourMargin(p), 2.5);
}
