// The calculation-timing report: durations, rows, the report before and during a run, the file name.
#include <gtest/gtest.h>

#include <string>

#include "rect_node.h"
#include "timing_report.h"

namespace {

// Copies a CString into std::string so EXPECT_EQ can compare and print it.
std::string S(const CString& s) { return s.GetString(); }

// Durations print as hours:minutes:seconds.milliseconds with the milliseconds rounded: 3723.4567 s
// is 1 h 2 min 3.4567 s, shown 1:02:03.457; 0.0004 rounds to zero and 0.0005 up to .001, a
// negative value keeps its sign in front and hours go past 99.
TEST(TimingReport, DurationsAndRows) {
  EXPECT_EQ(S(QorTimingDuration(3723.4567)), "1:02:03.457");
  EXPECT_EQ(S(QorTimingDuration(0.0004)), "0:00:00.000");
  EXPECT_EQ(S(QorTimingDuration(0.0005)), "0:00:00.001");
  EXPECT_EQ(S(QorTimingDuration(-1.25)), "-0:00:01.250");
  EXPECT_EQ(S(QorTimingDuration(100 * 3600.0)), "100:00:00.000");
  // A row holds name, duration, seconds and share of the step total: 0.5 of 2.0 gives 25.00 %;
  // with a total of 0 the share column is dropped.
  EXPECT_EQ(S(QorTimingRow("C2 x", 0.5, 2.0)),
            "   C2 x                                                   0:00:00.500       0.500000   25.00 %\r\n");
  EXPECT_EQ(S(QorTimingRow("C2 x", 0.5, 0.0)),
            "   C2 x                                                   0:00:00.500       0.500000\r\n");
}

TEST(TimingReport, BeforeAnyRun) {
  CQorKVHRectNode kernel;
  const std::string r = S(QorTimingBuildReport(kernel.cTiming));
  const std::string equals(78, '=');
  EXPECT_EQ(r.rfind(equals + "\r\n QOR Suite - calculation time report\r\n" + equals + "\r\n", 0), 0u);
  EXPECT_EQ(r.find("Run started"), std::string::npos);
  EXPECT_NE(r.find(" STEP 0  (not run), started "), std::string::npos);
  EXPECT_NE(r.find(" Compute: CPU\r\n"), std::string::npos);
  EXPECT_NE(r.find(" Distribution files (.eps): not used\r\n"), std::string::npos);
  // Step total 0: no share column, no speed line.
  EXPECT_EQ(r.find(" %\r\n"), std::string::npos);
  EXPECT_EQ(r.find(" Speed:"), std::string::npos);
  // Step 0 still gets its row, with a zero duration.
  EXPECT_NE(r.find("\r\n    0  0:00:00.000"), std::string::npos);
  EXPECT_EQ(r.find("TOTAL CALCULATION TIME"), std::string::npos);
  EXPECT_EQ(r.find("CPU time of the calculation thread"), std::string::npos);
  EXPECT_NE(r.find("RAM                : "), std::string::npos);
  // The closing rule is 78 '=' plus CR LF, 80 bytes, so exactly the last 80 characters are
  // compared.
  EXPECT_EQ(r.substr(r.size() - 80), equals + "\r\n");
  // Every line ends with CR LF.
  for (size_t i = 0; (i = r.find('\n', i)) != std::string::npos; ++i) ASSERT_EQ(r[i - 1], '\r') << i;
}

TEST(TimingReport, DuringARunAndWithNegativeOverhead) {
  CQorKVHRectNode kernel;
  CQorCalcTiming& t = kernel.cTiming;
  // With nFrequency 1000 one counter tick is one millisecond, so the tick counts below read as
  // milliseconds.
  t.nFrequency = 1000;
  t.running = 1;
  t.nRunStart = QorPerfCounter() - 1;
  t.tRunStart.tm_year = 126;
  t.tRunStart.tm_mday = 13;
  QorTimingStep done{};
  done.nStep = 1;
  done.nEndState = 2;
  done.nTdone = 100;
  done.dNodes = 1000;
  done.C1 = 300, done.C4 = 100, done.C2 = 400;  // pure = 0.6 s
  // C8 is the loop total less what was attributed: 0.5 s - 0.7 s = -0.2 s, printed with its minus
  // sign as QorTimingDuration does.
  done.LoopTotal = 500;                          // attributed 0.7 s: C8 = -0.2 s
  std::snprintf(done.szDevice, sizeof done.szDevice, "GPU 0: test card");
  t.list.push_back(done);
  t.cur.nStep = 2;
  t.cur.nEndState = 1;
  // The finished step comes from list and the step in progress from cur, so the report shows both
  // a done step and step 2 running.
  const std::string r = S(QorTimingBuildReport(t));
  EXPECT_NE(r.find("(Run all)  - STILL RUNNING\r\n"), std::string::npos);
  EXPECT_NE(r.find(" (running)\r\n"), std::string::npos);
  EXPECT_NE(r.find(" STEP 2  (running)"), std::string::npos);
  EXPECT_NE(r.find(" Compute: GPU 0: test card\r\n"), std::string::npos);
  EXPECT_NE(r.find("C8 Loop overhead (not attributed)                     -0:00:00.200"), std::string::npos);
  EXPECT_NE(r.find(" PURE CALCULATION TIME (C1+C2+C3) ...... 0:00:00.600  (0.600000 s)\r\n"), std::string::npos);
  // Speed from pure time over node updates: 1000 nodes × 100 steps = 100000 updates in 0.6 s, so
  // 0.6e9 ns / 1e5 = 6000 ns each, and 1e5 / 0.6 ≈ 0.17 million per second.
  EXPECT_NE(r.find(" Speed: 6000.000 ns per node per time step; 0.17 million node-updates per second\r\n"),
            std::string::npos);
}

// The report path is the task path with only its last extension cut, then ".timing_", the letter
// after "Lamvex_" in the title and "_win64.txt": "a.b.quz" keeps "a.b", the dot in the folder
// "run.v2" is not an extension, and "/w/.quz" stays whole.
TEST(TimingReport, FileNameComesFromTheTasksOwnName) {
  struct Case {
    const char* task;
    const char* title;
    const char* report;
  } cases[] = {
      {"/w/horn.quz", "Lamvex_X (qor_kvx.exe)", "/w/horn.timing_X_win64.txt"},
      {"/w/run.v2/horn", "Lamvex_X", "/w/run.v2/horn.timing_X_win64.txt"},
      {"/w/a.b.quz", "Lamvex_H", "/w/a.b.timing_H_win64.txt"},
      {"/w/.quz", "Lamvex_X", "/w/.quz.timing_X_win64.txt"},
      {"horn.quz", "Lamvex_X", "horn.timing_X_win64.txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(QorTimingReportPath(c.task, c.title), c.report) << c.task;
}

}  // namespace
