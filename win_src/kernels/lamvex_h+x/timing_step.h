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
  int64_t preprocTicks = 0;  // preprocessor before the steps of a Run all
  int64_t nRunStart = 0;
  int64_t nRunWall = 0;
  int running = 0;  // a Run all is in progress: a single step keeps the list
  int runAll = 0;   // the last run was a Run all: the next single step empties the list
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

// Local date and time now.
std::tm QorTimingLocalNow();
// User and system processor seconds of the calling thread; both -1.0 when unknown.
void QorTimingThreadTimes(double& user, double& system);

// Holds the timing holder's lock for a scope.
class QorTimingLock {
 public:
  explicit QorTimingLock(CQorCalcTiming& timing) : cs(&timing.cs) { EnterCriticalSection(cs); }
  ~QorTimingLock() { LeaveCriticalSection(cs); }
  QorTimingLock(const QorTimingLock&) = delete;
  QorTimingLock& operator=(const QorTimingLock&) = delete;

 private:
  CRITICAL_SECTION* cs;
};
