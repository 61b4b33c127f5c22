// The figures of the statistics dialog of a step, computed from the step's "#PARM" values, its
// block count and block memory: sizes in the task's units, the grid against the wavelength, the
// memory of the kernel (its own per-block and per-node bytes) and the grid's phase error.
#pragma once

#include "indan_param.h"

struct QorStatisticsInput {
  double delta = 0, freq = 0, dT = 0, tmin = 0, tmax = 0;  // metres, hertz, seconds
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  double longUnit = 1, freqUnit = 1, timeUnit = 1;          // the task's unit factors
  int nX = 0, nY = 0;
  int blocks = 0;
  double blockMemory = 0;  // the bytes the block models recorded
  bool inMemory = false;   // the field distribution is integrated in memory
};

struct QorStatisticsFigures {
  int blocks = 0;
  double delta = 0, freq = 0, dT = 0, tmin = 0, tmax = 0, xmin = 0, xmax = 0, ymin = 0, ymax = 0;  // in units
  double wavelength = 0;             // in length units
  double xWaves = 0, yWaves = 0;     // box size in wavelengths, 3 decimals
  double nodesPerWave = 0;
  double nodes = 0;
  double memoryMB = 0;               // 3 decimals
  double timeSteps = 0, periods = 0, stepsPerPeriod = 0;
  double phaseErrorPercent = 0;      // 4 decimals, truncated
};

QorStatisticsFigures QorComputeStatistics(const QorStatisticsInput& in);
// The input of a step from its "#PARM" model.
QorStatisticsInput QorStatisticsInputOf(const CQorKVH_IndanParam& parm, int blocks, double blockMemory, bool inMemory);
