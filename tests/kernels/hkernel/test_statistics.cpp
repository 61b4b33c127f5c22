// The statistics figures of the H kernel: its memory per block and per node, the grid against
// the wavelength and the phase error of the time step.
#include <gtest/gtest.h>

#include <cmath>

#include "statistics_figures.h"

namespace {

TEST(HStatistics, MemoryCountsTheTwoValueNode) {
  QorStatisticsInput in;
  in.delta = 1e-3;
  in.freq = 1e10;
  in.dT = 1e-12;
  in.tmax = 1e-9;
  in.xmax = 1.0;
  in.ymax = 0.5;
  in.longUnit = 1e-3;
  in.freqUnit = 1e9;
  in.timeUnit = 1e-9;
  in.nX = 1000;
  in.nY = 500;
  in.blocks = 10;
  in.blockMemory = 1048576;
  QorStatisticsFigures f = QorComputeStatistics(in);
  EXPECT_DOUBLE_EQ(f.memoryMB, 16.262);  // (3360 + 1048576 + 32 * 500000) / 2^20
  in.inMemory = true;                    // three arrays of the integrator besides the grid
  EXPECT_DOUBLE_EQ(QorComputeStatistics(in).memoryMB, std::round((3360 + 1048576 + 48e6) / 1048576 * 1000) / 1000);
  EXPECT_DOUBLE_EQ(f.wavelength, 29.9792458);
  EXPECT_DOUBLE_EQ(f.xWaves, 33.356);
  EXPECT_NEAR(f.nodesPerWave, 29.9792458, 1e-12);
  EXPECT_EQ(f.timeSteps, 1000);
  EXPECT_EQ(f.periods, 10);
  EXPECT_NEAR(f.stepsPerPeriod, 100, 1e-9);
  EXPECT_DOUBLE_EQ(f.delta, 1.0);
  EXPECT_DOUBLE_EQ(f.freq, 10.0);
}

// The grid's phase error along an axis: acos(2 cos w - 1) is the phase a node step advances
// (w = omega dT, Delta = c dT sqrt 2), against the vacuum's sqrt(2) w.
TEST(HStatistics, PhaseErrorOfTheGrid) {
  QorStatisticsInput in;
  in.freq = 1e10;
  in.dT = 2.358654e-12;
  const double w = 2 * 3.141592653589 * in.freq * in.dT;
  const double expected = (std::acos(2 * std::cos(w) - 1) / (std::sqrt(2.0) * w) - 1) * 100;
  const double got = QorComputeStatistics(in).phaseErrorPercent;
  EXPECT_GT(got, 0.0);  // the grid is slower than the vacuum
  EXPECT_NEAR(got, expected, 1e-4);
  EXPECT_EQ(got, std::trunc(got * 1e4) / 1e4);
  in.freq = 0;
  EXPECT_EQ(QorComputeStatistics(in).phaseErrorPercent, 0.0);
  EXPECT_EQ(QorComputeStatistics(in).wavelength, 0.0);
}

}  // namespace
