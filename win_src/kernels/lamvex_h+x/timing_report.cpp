/*
 * Builds the plain-text timing report from a CQorCalcTiming. QorTimingBuildReport copies the
 * holder under QorTimingLock and adds a header of machine facts read from /proc and gethostname.
 * It then adds one QorTimingStepReport block per step, a summary table and the run totals. Every
 * counter value becomes seconds by dividing by the counter frequency. Sums groups a step's phases
 * the same way for the step block and the summary, so the two agree. QorWriteTimingReport names
 * the file with QorTimingReportPath and writes the text whole.
 */
#include "timing_report.h"

#include <unistd.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <vector>

#include "user_file.h"

namespace {

void Appf(std::string& out, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// Formats into a 1024-byte stack buffer first. A longer result is formatted again into a heap
// buffer of n+1 bytes, which needs a fresh va_start because the first pass consumed the arguments.
// A negative n, a format error, appends nothing.
void Appf(std::string& out, const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return;
  if (n < (int)sizeof buffer) {
    out.append(buffer, n);
    return;
  }
  std::vector<char> big(n + 1);
  va_start(args, format);
  std::vsnprintf(big.data(), big.size(), format, args);
  va_end(args);
  out.append(big.data(), n);
}

const std::string kEquals(78, '=');
const std::string kDashes(78, '-');

std::string Duration(double seconds) {
  const char* sign = seconds < 0 ? "-" : "";
  // Milliseconds are rounded half up on the absolute value, and the sign is written separately.
  // For 3725.0005 s this gives 3725001 ms, printed "1:02:05.001"; -1.5 s is printed
  // "-0:00:01.500". Hours have no upper width.
  long long ms = (long long)std::floor(1000.0 * std::fabs(seconds) + 0.5);
  std::string out;
  Appf(out, "%s%lld:%02d:%02d.%03d", sign, ms / 3600000, (int)(ms / 60000 % 60), (int)(ms / 1000 % 60),
       (int)(ms % 1000));
  return out;
}

std::string DurationWithSeconds(double seconds) {
  std::string out;
  Appf(out, "%s  (%.6f s)", Duration(seconds).c_str(), seconds);
  return out;
}

const char* StateText(int state) {
  switch (state) {
    case 1: return "running";
    case 2: return "finished";
    case 3: return "stopped by user";
    case 4: return "error";
    default: return "not run";
  }
}

// The sums of one step in seconds.
struct StepSums {
  double a, b, loop, d, e, total, pure, disk;
};

// f is counts per second. Total is A+B+loop+D+E. Pure subtracts C4 because the code counts the
// port-signal writes inside C1; the C1 row in the step block also shows C1-C4. Disk adds B5
// although B5 is part of B4.
StepSums Sums(const QorTimingStep& s, double f) {
  StepSums r;
  r.a = (s.A1 + s.A2 + s.A3) / f;
  r.b = (s.B1 + s.B2 + s.B3 + s.B4 + s.B6 + s.B7) / f;
  r.loop = s.LoopTotal / f;
  r.d = (s.D1 + s.D2) / f;
  r.e = s.E1 / f;
  r.total = r.a + r.b + r.loop + r.d + r.e;
  r.pure = (s.C1 + s.C2 + s.C3 - s.C4) / f;
  r.disk = (s.B1 + s.B2 + s.B5 + s.B7 + s.C4 + s.C5) / f;
  return r;
}

// Value of "key : value" in a /proc text file, empty when absent.
std::string ProcValue(const char* path, const char* key) {
  // Lines are matched by prefix, and the first matching line that holds a colon wins. An
  // unreadable file gives an empty result. For "model name\t: X" the result is "X", with the
  // blanks after the colon trimmed.
  std::ifstream in(path);
  std::string line;
  size_t n = std::strlen(key);
  while (std::getline(in, line)) {
    if (line.compare(0, n, key) != 0) continue;
    size_t colon = line.find(':', n);
    if (colon == std::string::npos) continue;
    std::string rest = line.substr(colon + 1);
    size_t b = rest.find_first_not_of(" \t");
    return b == std::string::npos ? std::string() : rest.substr(b);
  }
  return std::string();
}

// The /proc values used here are in kB; strtod stops at the " kB" unit. -1 marks an absent key, so
// callers can tell it from a real value.
double ProcKb(const char* path, const char* key) {
  std::string v = ProcValue(path, key);
  if (v.empty()) return -1;
  return std::strtod(v.c_str(), nullptr);
}

// A zero-initialised std::tm, which tRunStart{} is, has day 0, and no real date has that. It means
// no run has set the start time.
bool NoRunYet(const std::tm& t) { return t.tm_mday == 0 && t.tm_year == 0 && t.tm_mon == 0; }

}  // namespace

CString QorTimingDuration(double seconds) { return CString(Duration(seconds).c_str()); }

// The share column is the phase's percentage of stepSeconds. It is omitted when stepSeconds is
// zero or negative, which avoids a division by zero.
CString QorTimingRow(const char* name, double seconds, double stepSeconds) {
  std::string out;
  if (stepSeconds > 0)
    Appf(out, "   %-50s %15s %14.6f  %6.2f %%\r\n", name, Duration(seconds).c_str(), seconds,
         100.0 * seconds / stepSeconds);
  else
    Appf(out, "   %-50s %15s %14.6f\r\n", name, Duration(seconds).c_str(), seconds);
  return CString(out.c_str());
}

CString QorTimingStepReport(const QorTimingStep& s, int64_t frequency, const char* separator) {
  // A frequency of zero or less falls back to 1, so the counts are printed as if they were seconds
  // rather than dividing by zero.
  double f = frequency > 0 ? (double)frequency : 1.0;
  StepSums sum = Sums(s, f);
  std::string out = separator ? separator : "";
  Appf(out, " STEP %d  (%s), started %02d:%02d:%02d\r\n", s.nStep, StateText(s.nEndState), s.tStart.tm_hour,
       s.tStart.tm_min, s.tStart.tm_sec);
  Appf(out, " Grid: nX = %d, nY = %d, nodes = %.0f; blocks = %d\r\n", s.nX, s.nY, s.dNodes, s.nBlocks);
  Appf(out, " Time steps: %d of %d done; dt = %.6g s; delta = %.6g m\r\n", s.nTdone, s.nTmax, s.dT, s.dDelta);
  Appf(out, " Compute: %s\r\n", s.szDevice[0] ? s.szDevice : "CPU");
  if (s.nEpsWritten == 0 && s.nEpsRead == 0)
    out += " Distribution files (.eps): not used\r\n";
  else
    Appf(out, " Distribution files (.eps): written by %d block(s), read by %d block(s)\r\n", s.nEpsWritten,
         s.nEpsRead);
  out += "\r\n";
  Appf(out, "   %-50s %15s %14s  %8s\r\n", "Phase", "h:mm:ss.mmm", "seconds", "% of step");
  // Each row's share is taken against the step total A+B+loop+D+E, so shares of rows that overlap,
  // such as B5 inside B4, can add up to more than 100 %.
  auto row = [&](const char* name, double seconds) { out += QorTimingRow(name, seconds, sum.total).GetString(); };
  out += " A. PREPROCESSOR AND INPUT\r\n";
  row("A1 Release of data of the previous step", s.A1 / f);
  row("A2 Preprocessor: macro expansion of .quz", s.A2 / f);
  row("A3 Reading #PARM/#TOPOLOGY/#LINK_LIST/#OUTPUT", s.A3 / f);
  out += " B. PREPARATION FOR THE CALCULATION\r\n";
  row("B1 Output files: delete old, create signal file", s.B1 / f);
  row("B2 FIELD_DISTRIBUTION: create files", s.B2 / f);
  row("B3 Grid memory: allocation and zeroing", s.B3 / f);
  row("B4 Blocks on the grid (eps, metal, ports), total", s.B4 / f);
  row("B5   incl. writing eps-distribution file(s)", s.B5 / f);
  row("B5a  incl. FILE blocks (distribution from file)", s.B5a / f);
  row("B6 eps -> node admittance", s.B6 / f);
  row("B7 Writing TOPOLOGY file", s.B7 / f);
  out += " C. TIME LOOP\r\n";
  row("C1 Port excitation (calculation)", (s.C1 - s.C4) / f);
  row("C2 Scattering in the grid nodes (calculation)", s.C2 / f);
  row("C3 Block nodes: metal/absorber/ports (calc.)", s.C3 / f);
  row("C4 Writing nT and port signals to file (disk)", s.C4 / f);
  row("C5 Writing FIELDS file (disk)", s.C5 / f);
  row("C6 FIELD_DISTRIBUTION accumulation", s.C6 / f);
  row("C7 Status bar updates", s.C7 / f);
  // C4 is not subtracted here because it is already inside C1. What remains is loop time not
  // covered by any measured part.
  row("C8 Loop overhead (not attributed)", (s.LoopTotal - (s.C1 + s.C2 + s.C3 + s.C5 + s.C6 + s.C7)) / f);
  row("   Time loop, total (wall)", sum.loop);
  out += " D. POSTPROCESSOR\r\n";
  row("D1 FIELD_DISTRIBUTION: .AMP/.FAZ/.DAT, dir. pattern", s.D1 / f);
  row("D2 S-matrix (.s)", s.D2 / f);
  out += " E. OTHER\r\n";
  row("E1 Sound signal at the end of the step", s.E1 / f);
  out += "\r\n";
  Appf(out, " PURE CALCULATION TIME (C1+C2+C3) ...... %s\r\n", DurationWithSeconds(sum.pure).c_str());
  Appf(out, " Disk writes (B1+B2+B5+B7+C4+C5) ....... %s\r\n", DurationWithSeconds(sum.disk).c_str());
  Appf(out, " TOTAL STEP TIME (A+B+C+D+E) ........... %s\r\n", DurationWithSeconds(sum.total).c_str());
  double wall = s.RunStepWall / f;
  Appf(out, " RunStep wall time (B+C+D+E, check) .... %s; not attributed %.6f s\r\n",
       DurationWithSeconds(wall).c_str(), wall - (sum.loop + sum.b + sum.d + sum.e));
  // For example, pure 2 s, 1000 time steps and 1e6 nodes give 2 ns per node per step and 500
  // million node-updates per second. The guard keeps both divisions away from zero.
  if (s.nTdone > 0 && s.dNodes > 0 && sum.pure > 0)
    Appf(out, " Speed: %.3f ns per node per time step; %.2f million node-updates per second\r\n",
         1e9 * sum.pure / (s.nTdone * s.dNodes), s.nTdone * s.dNodes / sum.pure / 1e6);
  if (sum.total > 0) Appf(out, " Share of pure calculation in the step: %.2f %%\r\n", 100.0 * sum.pure / sum.total);
  out += "\r\n";
  return CString(out.c_str());
}

QorMachineFacts QorReadMachineFacts() {
  QorMachineFacts facts;
  char host[256] = "";
  // The buffer starts zero-filled and gethostname may fill only size-1 bytes, so a truncated name
  // still ends in a zero.
  if (gethostname(host, sizeof host - 1) == 0 && host[0])
    facts.computer = host;
  else
    facts.computer = "?";
  facts.cpu = ProcValue("/proc/cpuinfo", "model name");
  if (facts.cpu.empty()) facts.cpu = "?";
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  facts.logicalProcessors = n > 0 ? (unsigned)n : 1;
  double total = ProcKb("/proc/meminfo", "MemTotal"), avail = ProcKb("/proc/meminfo", "MemAvailable");
  // /proc/meminfo lists kB, so dividing by 1024 twice gives GB. A missing value leaves 0.
  const double kbPerGb = 1024.0 * 1024.0;
  facts.ramTotalGb = total > 0 ? total / kbPerGb : 0;
  facts.ramFreeGb = avail > 0 ? avail / kbPerGb : 0;
  double peak = ProcKb("/proc/self/status", "VmHWM");
  // VmHWM is the peak resident size in kB. It is -1 when it cannot be read, and the header then
  // omits the line.
  facts.peakMemoryMb = peak >= 0 ? peak / 1024.0 : -1;
  return facts;
}

CString QorTimingBuildReport(CQorCalcTiming& timing) {
  // Snapshot under the lock; everything below works on the copies.
  std::vector<QorTimingStep> steps;
  QorTimingStep current;
  int64_t frequency, preproc, runStart, runWall;
  int running, runAll;
  double user, system;
  std::tm runStarted;
  std::string taskPath, title;
  {
    // The copies are taken in one locked scope so the step list, the current step and the run
    // state belong to the same moment, even while a run updates them.
    QorTimingLock lock(timing);
    steps = timing.list;
    current = timing.cur;
    frequency = timing.nFrequency > 0 ? timing.nFrequency : 1;
    preproc = timing.preprocTicks;
    runStart = timing.nRunStart;
    runWall = timing.nRunWall;
    running = timing.running;
    runAll = timing.runAll;
    user = timing.dUserSeconds;
    system = timing.dKernelSeconds;
    runStarted = timing.tRunStart;
    taskPath = timing.csTaskFile.GetString();
    title = timing.csTitle.GetString();
  }

  const double f = (double)frequency;
  // While a run goes on, the wall time is measured up to now; afterwards the stored run wall is
  // used.
  int64_t wallTicks = running ? QorPerfCounter() - runStart : runWall;
  // The current step is reported while it is running (state 1). When no step has finished yet it
  // is reported too, so the report always has at least one step block.
  if (current.nEndState == 1 || steps.empty()) steps.push_back(current);

  std::string out;
  out += kEquals + "\r\n QOR Suite - calculation time report\r\n" + kEquals + "\r\n";
  Appf(out, "Kernel             : %s, platform %s, build %s\r\n", title.c_str(), "win64", __DATE__);
  Appf(out, "Project (.quz)     : %s\r\n", taskPath.c_str());
  const std::tm local = QorTimingLocalNow();
  Appf(out, "Report created     : %04d-%02d-%02d %02d:%02d:%02d\r\n", local.tm_year + 1900, local.tm_mon + 1,
       local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  if (!NoRunYet(runStarted))
    Appf(out, "Run started        : %04d-%02d-%02d %02d:%02d:%02d (%s)%s\r\n", runStarted.tm_year + 1900,
         runStarted.tm_mon + 1, runStarted.tm_mday, runStarted.tm_hour, runStarted.tm_min, runStarted.tm_sec,
         runAll || running ? "Run all" : "Run step", running ? "  - STILL RUNNING" : "");
  QorMachineFacts facts = QorReadMachineFacts();
  Appf(out, "Computer           : %s\r\n", facts.computer.c_str());
  Appf(out, "CPU                : %s; logical processors: %u\r\n", facts.cpu.c_str(), facts.logicalProcessors);
  Appf(out, "RAM                : %.1f GB installed, %.1f GB free at report time\r\n", facts.ramTotalGb,
       facts.ramFreeGb);
  Appf(out, "Timer              : QueryPerformanceCounter, %lld Hz (resolution %.3f us)\r\n", (long long)frequency,
       1e6 / f);
  if (facts.peakMemoryMb >= 0)
    Appf(out, "Peak memory        : %.1f MB (peak working set of the process)\r\n", facts.peakMemoryMb);
  out += "\r\n";

  const std::string separator = kDashes + "\r\n";
  for (const QorTimingStep& s : steps) out += QorTimingStepReport(s, frequency, separator.c_str()).GetString();

  out += kDashes + "\r\n SUMMARY FOR ALL STEPS (h:mm:ss.mmm)\r\n" + kDashes + "\r\n";
  out += " Step  Prepr+input  Preparation    Time loop   Pure calc.   Disk write    Postproc.        Sound   Step "
         "total  State\r\n";
  StepSums all{0, 0, 0, 0, 0, 0, 0, 0};
  for (const QorTimingStep& s : steps) {
    StepSums r = Sums(s, f);
    Appf(out, " %4d %12s %12s %12s %12s %12s %12s %12s %12s  %s\r\n", s.nStep, Duration(r.a).c_str(),
         Duration(r.b).c_str(), Duration(r.loop).c_str(), Duration(r.pure).c_str(), Duration(r.disk).c_str(),
         Duration(r.d).c_str(), Duration(r.e).c_str(), Duration(r.total).c_str(), StateText(s.nEndState));
    all.a += r.a, all.b += r.b, all.loop += r.loop, all.pure += r.pure, all.disk += r.disk, all.d += r.d,
        all.e += r.e, all.total += r.total;
  }
  Appf(out, " ALL  %12s %12s %12s %12s %12s %12s %12s %12s\r\n", Duration(all.a).c_str(), Duration(all.b).c_str(),
       Duration(all.loop).c_str(), Duration(all.pure).c_str(), Duration(all.disk).c_str(), Duration(all.d).c_str(),
       Duration(all.e).c_str(), Duration(all.total).c_str());
  out += "\r\n";

  // The preprocessor time before the steps belongs to no step, so it is added to the phase total
  // only here.
  double preSeconds = preproc / f, wall = wallTicks / f;
  Appf(out, " Preprocessor before the steps (Run all, count of steps) : %s\r\n", DurationWithSeconds(preSeconds).c_str());
  Appf(out, " PURE CALCULATION TIME, all steps                          : %s\r\n", DurationWithSeconds(all.pure).c_str());
  Appf(out, " Total of all phases, all steps                            : %s\r\n",
       DurationWithSeconds(all.total + preSeconds).c_str());
  if (wallTicks > 0)
    Appf(out, " TOTAL CALCULATION TIME (wall, from Run to the end)       : %s%s\r\n", DurationWithSeconds(wall).c_str(),
         running ? " (running)" : "");
  // The thread times are -1 when unknown, and the CPU lines are skipped then. The ratio also needs
  // at least one wall tick to divide by.
  if (user >= 0) {
    Appf(out, " CPU time of the calculation thread (reference, ~16 ms accuracy):\r\n   user %s, system %s\r\n",
         DurationWithSeconds(user).c_str(), DurationWithSeconds(system).c_str());
    if (wallTicks >= 1)
      Appf(out, "   CPU / wall = %.1f %% (the rest - waiting: disk, swap, sound signal, window messages)\r\n",
           100.0 * (user + system) / wall);
  }
  out += "\r\n";
  out += " Notes:\r\n";
  out += "  Pure calculation = C1 + C2 + C3 (port excitation, scattering in the grid,\r\n";
  out += "  block nodes) without disk writes, preprocessor, preparation, FIELDS,\r\n";
  out += "  FIELD_DISTRIBUTION and postprocessor.\r\n";
  out += "  Disk write = B1 + B2 + B5 + B7 + C4 + C5 (FIELD_DISTRIBUTION is shown in C6).\r\n";
  out += "  B5 and B5a are parts of B4; both are zero when the project does not use\r\n";
  out += "  distribution files (.eps: eps or plasma N/B/Y).\r\n";
  out += "  The old 'ElapsTime' in the status bar is measured as before (whole seconds).\r\n";
  out += kEquals + "\r\n";
  return CString(out.c_str());
}

std::string QorTimingReportPath(const std::string& taskPath, const char* programTitle) {
  // Named from the task's own file name, in the task's folder: a dot in a folder name never
  // moves the report elsewhere.
  size_t slash = taskPath.find_last_of('/');
  // Only "/" separates folders here. For "/data/run.v2/task.quz" the folder is "/data/run.v2/" and
  // the name is "task".
  std::string folder = slash == std::string::npos ? std::string() : taskPath.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? taskPath : taskPath.substr(slash + 1);
  size_t dot = name.find_last_of('.');
  // A dot at position 0 is kept, so ".quz" is treated as a name without an extension and gives
  // ".quz.timing_H_win64.txt".
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  // Any "_X" in the title selects "X_"; a missing title selects "H_".
  bool x = programTitle && std::strstr(programTitle, "_X");
  return folder + name + ".timing_" + (x ? "X_" : "H_") + "win64.txt";
}

bool QorWriteTimingReport(CQorCalcTiming& timing, const std::string& taskPath) {
  std::string title;
  {
    // The title is read under its own short lock. QorTimingBuildReport then takes its own
    // snapshot, so the two may come from different moments.
    QorTimingLock lock(timing);
    title = timing.csTitle.GetString();
  }
  CString text = QorTimingBuildReport(timing);
  return QorWriteUserFile(QorTimingReportPath(taskPath, title.c_str()).c_str(), text.GetString(), std::strlen(text));
}
