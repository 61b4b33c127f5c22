// The self-test of one video card: a double-precision stencil run on the card and on the
// processor must agree bit for bit; a card that passes is timed against the processor.
#pragma once

#include "device_inventory.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace qorcompute {

struct SelfTestResult {
  bool found = false;   // the card number named a double-precision card
  bool passed = false;  // equal results and no simulated failure
  int card = 0;
  QString name;
  QString driver;
  bool contextOk = false;
  bool programOk = false;
  bool bitExact = false;
  double maxDiff = 0.0;
  QString message;   // why it failed; empty when passed
  QString buildLog;  // at most 4000 characters
  bool speedValid = false;
  int gridSide = 0;
  double gpuNsPerNodeStep = 0.0;
  double cpuNsPerNodeStep = 0.0;
  int cpuThreads = 0;
  double bandwidthGBs = 0.0;
  double elapsedMs = 0.0;
};

struct CheckReport {
  Inventory inventory;
  QList<SelfTestResult> tests;
  QDateTime time;

  // The first result whose card was found under that number.
  std::optional<SelfTestResult> testFor(int card) const;
};

// Never throws for OpenCL failures: they end up in the result's message.
SelfTestResult selfTest(int card, bool measureSpeed);

// One stencil pass over the rows rowBegin <= y < rowEnd, interior columns only:
// d = y1 * (left + right + below + above + s * y0) - d, in this order of operations.
void cpuPassRows(double* d, const double* s, const double* y0, const double* y1, int nX, int rowBegin, int rowEnd);
// One pass over all interior rows on `threads` threads (started and joined here).
void cpuPass(double* d, const double* s, const double* y0, const double* y1, int nX, int nY, int threads);

// The processor threads of the speed figure: h - ceil(h/8) of h hardware threads, at least 1.
int speedThreads(int hardwareThreads);

// The OpenCL C text of the test program.
extern const char* const kSelfTestProgram;

}  // namespace qorcompute
