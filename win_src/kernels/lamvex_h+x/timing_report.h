// The calculation-timing report: a plain English text (CR LF line ends) with the machine facts,
// one block per calculated step with its phase table, a summary over all steps and the totals.
// It reads a snapshot of the timing holder taken under the holder's lock, so it can be built from
// any thread, also while a run goes on.
#pragma once

#include <string>

#include "core_types.h"
#include "timing_step.h"

// The whole report of the holder.
CString QorTimingBuildReport(CQorCalcTiming& timing);
// The block of one step, starting with `separator` (none: empty).
CString QorTimingStepReport(const QorTimingStep& step, int64_t frequency, const char* separator);
// One phase row; the share column only when stepSeconds > 0.
CString QorTimingRow(const char* name, double seconds, double stepSeconds);
// "h:mm:ss.mmm" with a leading "-" for a negative duration; milliseconds rounded half up.
CString QorTimingDuration(double seconds);

// Machine facts of the report header, read from the running system.
struct QorMachineFacts {
  std::string computer;   // "?" when unknown
  std::string cpu;        // "?" when unknown
  unsigned logicalProcessors = 0;
  double ramTotalGb = 0, ramFreeGb = 0;
  double peakMemoryMb = -1;  // < 0: not readable
};
QorMachineFacts QorReadMachineFacts();

// Name of the report file of a task: the task's folder, its file name without the last extension,
// ".timing_", "X_" or "H_" by the program title, and "win64.txt".
std::string QorTimingReportPath(const std::string& taskPath, const char* programTitle);
// Builds the report and writes it to that file (binary, replacing it); false when it cannot be written.
bool QorWriteTimingReport(CQorCalcTiming& timing, const std::string& taskPath);
