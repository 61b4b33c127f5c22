// Timing records of calculated steps: the driver fills one record per step (phase durations in
// performance-counter counts, grid size, time steps, device, end state); the timing report and
// its dialog read the list under the holder's critical section.
#pragma once

#include <cstdint>
#include <ctime>
#include <vector>

#include "core_types.h"
#include "win_thread.h"

struct QorTimingStep {
  int nStep;
  int nX, nY;
  double dNodes;
  int nBlocks;
  int nEpsWritten, nEpsRead;
  int nTmax;
  int nTdone;
  double dT;
  double dDelta;
  int nEndState;  // 0 not run, 1 running, 2 finished, 3 stopped by the user, 4 error
  int64_t A1, A2, A3;
  int64_t B1, B2, B3, B4, B5, B5a, B6, B7;
  int64_t C1, C2, C3, C4, C5, C6, C7;
  int64_t LoopTotal;
  int64_t D1, D2;
  int64_t E1;
  int64_t RunStepWall;
  std::tm tStart;
  char szDevice[200];
};

struct CQorCalcTiming {
  int64_t nFrequency = 1;
  QorTimingStep cur{};
  int64_t nReserved = 0;
  int64_t nRunStart = 0;
  int64_t nRunWall = 0;
  int bRunAll = 0;
  int bResetList = 0;
  double dUserSeconds = -1.0;
  double dKernelSeconds = -1.0;
  std::tm tRunStart{};
  CString csTaskFile;
  CString csTitle;
  CRITICAL_SECTION cs;
  std::vector<QorTimingStep> list;
};

// Performance counter and its frequency (counts per second).
int64_t QorPerfCounter();
int64_t QorPerfFrequency();
