/*
 * Turns a step's "#PARM" values into the figures of its statistics dialog. QorStatisticsInputOf
 * gathers the values and unit factors from the parameter model, and QorComputeStatistics derives
 * the figures from them. Each group of figures is guarded by a check against zero, so a missing
 * frequency, delta or time step leaves its figures at 0 instead of dividing by zero.
 */
#include "statistics_figures.h"

#include <cmath>

#include "node_diel.h"

namespace {
const double kPi = 3.141592653589;

// A quantity in the task's units; a step that was not read has no unit factors and shows 0.
double InUnits(double x, double unit) { return unit != 0 ? x / unit : 0; }

// Rounds half up; Round(1.23456, 3) gives 1234.56 + 0.5, cut to 1235, which is 1.235.
double Round(double x, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return (double)(long long)(x * scale + 0.5) / scale;
}
}  // namespace

QorStatisticsFigures QorComputeStatistics(const QorStatisticsInput& in) {
  QorStatisticsFigures f;
  f.blocks = in.blocks;
  f.delta = InUnits(in.delta, in.longUnit);
  f.freq = InUnits(in.freq, in.freqUnit);
  f.dT = InUnits(in.dT, in.timeUnit);
  f.tmin = InUnits(in.tmin, in.timeUnit);
  f.tmax = InUnits(in.tmax, in.timeUnit);
  f.xmin = InUnits(in.xmin, in.longUnit);
  f.xmax = InUnits(in.xmax, in.longUnit);
  f.ymin = InUnits(in.ymin, in.longUnit);
  f.ymax = InUnits(in.ymax, in.longUnit);
  if (std::fabs(in.freq) >= 1e-38 && std::fabs(in.longUnit) >= 1e-38) {
    // The wavelength is the speed of light in metres per second over the frequency. At 1e9 Hz that
    // is about 0.2998 m, so a box 1 m wide spans 3.336 waves.
    const double lambda = 299792458 / in.freq;
    f.xWaves = Round((in.xmax - in.xmin) / lambda, 3);
    f.yWaves = Round((in.ymax - in.ymin) / lambda, 3);
    f.wavelength = InUnits(lambda, in.longUnit);
  }
  if (std::fabs(f.delta) >= 1e-38) {
    // Both values are in the task's length unit, so the ratio has no unit; without a frequency the
    // wavelength is 0 and so is this ratio.
    f.nodesPerWave = f.wavelength / f.delta;
    f.nodes = (double)in.nX * in.nY;
#if QOR_KERNEL_H
    // Bytes per node depend on the kernel build and on whether the field is integrated in memory.
    const double perNode = 32.0 * (in.inMemory ? 3 : 1);
#else
    const double perNode = in.inMemory ? 112.0 : 96.0;
#endif
    // Fixed bytes per block, the bytes the blocks recorded and the node bytes, in units of 1048576
    // bytes.
    f.memoryMB = Round((in.blocks * (double)kQorBlockBytes + in.blockMemory + perNode * f.nodes) / 1048576.0, 3);
  }
  if (std::fabs(in.dT * in.freq) >= 1e-38) {
    f.timeSteps = std::round((in.tmax - in.tmin) / in.dT);
    f.periods = std::round((in.tmax - in.tmin) * in.freq);
    f.stepsPerPeriod = 1 / (in.dT * in.freq);
  }
  const double w = 2 * kPi * in.freq * in.dT;
  // A threshold just above zero keeps acos and the division away from w = 0.
  if (std::fabs(w) >= 1.1754943508222875e-38) {
    // In percent with four decimals, truncated.
    const double x = std::acos(2 * std::cos(w) - 1) / (std::sqrt(2.0) * std::fabs(w)) - 1;
    // x = 0.0123456 gives 12345.6, truncated to 12345, so the result is 1.2345 percent.
    f.phaseErrorPercent = (double)(long long)(x * 1e6) / 1e4;
  }
  return f;
}

QorStatisticsInput QorStatisticsInputOf(const CQorKVH_IndanParam& parm, int blocks, double blockMemory, bool inMemory) {
  QorStatisticsInput in;
  in.delta = parm.dGetDelta();
  in.freq = parm.dGetFreq();
  in.dT = parm.dGetdT();
  in.tmin = parm.dGetTmin();
  in.tmax = parm.dGetTmax();
  // The box bounds come from the model in one call, in the same units as delta.
  parm.GetXYMinMax(in.xmin, in.xmax, in.ymin, in.ymax);
  in.longUnit = parm.rGetLongUnit();
  in.freqUnit = parm.rGetFreqUnit();
  in.timeUnit = parm.rGetTimeUnit();
  in.nX = parm.CalcnX();
  in.nY = parm.CalcnY();
  in.blocks = blocks;
  in.blockMemory = blockMemory;
  in.inMemory = inMemory;
  return in;
}
