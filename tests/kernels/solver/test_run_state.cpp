// Run keys, number formats, warning, console lines and the status texts of the run state.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "run_state.h"
#include "solver_fixture.h"
#include "status_panes.h"

namespace {

// The five results of one parse, gathered so a single call can be checked on several fields at
// once.
struct Flags {
  int ar, batch, demo, time, code;
};

// Set_CommandLine_Flags takes a writable char*, so the line is copied into a std::string and its
// buffer is passed. The flags are then read back through global getters, so they show state built
// up over every earlier parse, not only this one.
Flags Parse(const char* line) {
  std::string copy = line;
  int code = Set_CommandLine_Flags(&copy[0]);
  return {IsAutoRun(), IsBatchRun(), IsDemoRun(), IsTimeReport(), code};
}

TEST(RunState, CommandLineKeys) {
  // The batch flag is never cleared, so the cases that set it come last.
  EXPECT_EQ(Parse("lamvex_x \"/home/u/my -D task/t.quz\"").ar, 0);
  // A key-like "-D" inside a quoted path is not taken as a key, and the return code stays 0.
  EXPECT_EQ(Parse("lamvex_x \"/home/u/my -D task/t.quz\"").code, 0);
  Flags f = Parse("lamvex_x t.quz -ar");
  EXPECT_EQ(f.ar, 1);
  EXPECT_EQ(f.batch, 0);
  EXPECT_EQ(f.code, 3);
  // Extra letters after "-Ar" keep it from matching the auto-run key.
  EXPECT_EQ(Parse("lamvex_x t.quz -Arbx").ar, 0);
  // The test expects "\Time" not to turn the time report on, while "/time" on the next line does.
  EXPECT_EQ(Parse("lamvex_x t.quz \\Time").time, 0);
  EXPECT_EQ(Parse("lamvex_x t.quz /time").time, 1);
  EXPECT_EQ(Parse("lamvex_x /home/u/task.quz").ar, 0);
  f = Parse("lamvex_x t.quz /ARB");
  // Only sums are checked here; after "\d" the sum reaches 3 by counting flags still set from the
  // "/ARB" parse as well as the demo flag.
  EXPECT_EQ(f.ar + f.batch + f.demo, 2);
  f = Parse("lamvex_x t.quz \\d");
  EXPECT_EQ(f.ar + f.batch + f.demo, 3);
}

// Each setter must refuse a format whose conversions do not fit its value and keep the default
// instead, for example "%123g" falls back to "%15.7g" and "%ld" for a block number falls back to
// "%4d".
TEST(RunState, FormatsAcceptOnlyMatchingConversions) {
  struct Case {
    void (*set)(CString);
    const char* (*get)();
    const char* candidate;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {SetdTcurrentFormat, GetdTcurrentFormat, "%12.4lg", "%12.4lg"},
      {SetdTcurrentFormat, GetdTcurrentFormat, "%123g", "%15.7g"},
      {SetdTcurrentFormat, GetdTcurrentFormat, "%12.345g", "%15.7g"},
      {SetdTcurrentFormat, GetdTcurrentFormat, "%d %d", "%15.7g"},
      {SetdTcurrentFormat, GetdTcurrentFormat, "%lld", "%15.7g"},
      {SetdTcurrentFormat, GetdTcurrentFormat, "%12g%", "%15.7g"},
      {SetdTcurrentFormat, GetdTcurrentFormat, "no conversion", "%15.7g"},
      {SetdTcurrentFormat, GetdTcurrentFormat, "%5.2f%%", "%5.2f%%"},
      {SetdTcurrentFormat, GetdTcurrentFormat, "%d", "%15.7g"},     // an integer conversion for a double
      {SetdTcurrentFormat, GetdTcurrentFormat, "%15s", "%15.7g"},   // a text conversion reads a pointer
      {SetdTcurrentFormat, GetdTcurrentFormat, "%n", "%15.7g"},     // writes through a pointer
      {SetdTcurrentFormat, GetdTcurrentFormat, "%*g", "%15.7g"},    // the width would be an argument
      {SetdInpFormat, GetdInpFormat, "%Lg", "%15.7g"},
      {SetnBFormat, GetnBFormat, "%lg", "%4d"},
      {SetnBFormat, GetnBFormat, "%08x", "%08x"},
      {SetnBFormat, GetnBFormat, "%ld", "%4d"},
      {SetnTFormat, GetnTFormat, "%d", "%9d"},     // no leading blank: the row would not be a data row
      {SetnTFormat, GetnTFormat, "%-9d", "%9d"},
      {SetnTFormat, GetnTFormat, "% d", "% d"},
      {SetnTFormat, GetnTFormat, "%12d", "%12d"},
      {SetnTFormat, GetnTFormat, " %d", " %d"},
      {SetdFieldOutFormat, GetdFieldOutFormat, "%g", "%g"},
      {SetdFieldOutFormat, GetdFieldOutFormat, "%d", ""},
      {SetdFieldOutFormat, GetdFieldOutFormat, "", ""},
  };
  // The defaults are reset before every case, so a refused candidate is compared with the default
  // and not with a format left over from the case before.
  for (const Case& c : cases) {
    SetDefaultOutputFormat();
    c.set(c.candidate);
    // The candidate is streamed into the failure message so a failing case names itself.
    EXPECT_STREQ(c.get(), c.expected) << c.candidate;
  }
  // Puts the defaults back so later tests, which depend on the default row widths, do not see a
  // format from this table.
  SetDefaultOutputFormat();
}

TEST(RunState, WarningIsCutAt1023Characters) {
  // A 2000-character warning is cut to its first 1023 characters, and passing null clears it to an
  // empty string.
  SetRunWarning(std::string(2000, 'w').c_str());
  EXPECT_EQ(std::string(GetRunWarning()), std::string(1023, 'w'));
  SetRunWarning(nullptr);
  EXPECT_STREQ(GetRunWarning(), "");
}

// Points the console at a temporary file, runs body, then reads back everything that was written.
// The flush must come before the rewind so buffered output reaches the file. The redirect is
// removed before fclose so no later console write goes to a closed FILE.
std::string ConsoleText(void (*body)()) {
  SolverFolder dir;
  FILE* f = dir.OpenFile("console.txt");
  QorConsoleRedirectForTest(f);
  body();
  std::fflush(f);
  std::rewind(f);
  std::string text;
  char buffer[256];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  QorConsoleRedirectForTest(nullptr);
  std::fclose(f);
  return text;
}

TEST(RunState, ConsoleLinesOnlyInAutomaticRuns) {
  SetAutoRunOff();
  // With auto run off, ConsolePrint returns 0 and writes nothing at all.
  EXPECT_EQ(ConsoleText([] { EXPECT_EQ(ConsolePrint("hello %d", 1), 0); }), "");
  SetAutoRunOn();
  std::string text = ConsoleText([] {
    // The report line follows the exit code set just before it, and each line ends in "\r\n". The
    // code is set back to 0 and auto run is turned off afterwards so the global state does not
    // leak into other tests.
    SetRunExitCode(7);
    ConsoleReportResult();
    SetRunExitCode(0);
    ConsoleReportResult();
  });
  SetAutoRunOff();
  EXPECT_EQ(text,
            "[QOR_Suite] RESULT 7: STOPPED - calculation is not finished\r\n"
            "[QOR_Suite] RESULT 0: OK - all steps are calculated\r\n");
}

// Records every status text with its pane number, in call order.
struct PaneHost : QuietHost {
  std::vector<std::pair<int, std::string>> texts;
  void hostSetStatusText(int pane, const char* text) override { texts.emplace_back(pane, text); }
};

TEST(StatusPanes, PanesMelodiesAndTriangles) {
  PaneHost host;
  QorSetStatusPaneHost(&host);
  PutTrace("trace");
  PutSinchronizFlag(1, 0, 1);
  PutSinchronizFlag(1, 1, 1);
  PutModel();
  QorSetStatusPaneHost(nullptr);
  // Once the host is reset to null, a trace goes nowhere, which is why exactly four texts are
  // expected.
  PutTrace("nowhere");
  ASSERT_EQ(host.texts.size(), 4u);
  EXPECT_EQ(host.texts[0], std::make_pair(0, std::string("trace")));
  EXPECT_EQ(host.texts[1], std::make_pair(2, std::string("Output: Signal")));
  EXPECT_EQ(host.texts[2], std::make_pair(2, std::string("Output: Signal + Topology + Field + Sinchronization")));
  EXPECT_EQ(host.texts[3], std::make_pair(1, std::string("Model: Double")));

  // The interval is clamped to the range 1 to 60000.
  SetMelody1Interval(0);
  EXPECT_EQ(GetMelody1Interval(), 1);
  SetMelody1Interval(70000);
  EXPECT_EQ(GetMelody1Interval(), 60000);
  SetMelody1Interval(3);
  int codes[12] = {0, 4, 7, 13};
  SetMelody1(codes);
  int back[12];
  GetMelody1(back);
  // Of the codes, 13 comes back as 12, and the unset fifth slot also reads 12.
  EXPECT_EQ(std::vector<int>(back, back + 5), (std::vector<int>{0, 4, 7, 12, 12}));
  // Declared static so the lambda, which captures nothing, can still reach it.
  static std::vector<int> notes;
  notes.clear();
  QorSetToneSink([](int f, int ms) { notes.push_back(f * 100000 + ms); });
  ReadSystemType();
  BeepStepEnd(0);
  QorSetToneSink(nullptr);
  EXPECT_EQ(notes, (std::vector<int>{262 * 100000 + 3, 330 * 100000 + 3, 392 * 100000 + 3}));

  EXPECT_EQ(IsPointInTr(0, 0, 4, 0, 0, 4, 2, 2), 1);  // on the hypotenuse
  EXPECT_EQ(IsPointInTr(0, 0, 4, 0, 0, 4, 3, 3), 0);
  // When the three corners lie on one line, only points on that segment count as inside.
  EXPECT_EQ(IsPointInTr(0, 0, 2, 2, 4, 4, 1, 1), 1);  // degenerate: only its segment
  EXPECT_EQ(IsPointInTr(0, 0, 2, 2, 4, 4, 1, 2), 0);
}

}  // namespace

namespace {

// Holds the state that the ops callbacks reach through the untyped document pointer.
struct FakeDocument {
  int reading = 0, running = 0, steps = 0, alls = 0;
};

TEST(WorkerEntries, RunOnlyAnIdleDocument) {
  QorKernelDocumentOps ops;
  ops.isReadData = [](void* d) { return static_cast<FakeDocument*>(d)->reading; };
  ops.isRun = [](void* d) { return static_cast<FakeDocument*>(d)->running; };
  ops.runStep = [](void* d) { ++static_cast<FakeDocument*>(d)->steps; };
  ops.runAll = [](void* d) { ++static_cast<FakeDocument*>(d)->alls; };
  QorSetKernelDocumentOps(ops);
  FakeDocument doc;
  EXPECT_EQ(RunStepGlobal(&doc), 0u);
  EXPECT_EQ(RunAllGlobal(&doc), 0u);
  // A document that is reading or running must not reach runStep or runAll, so both counters keep
  // the 1 from the idle calls.
  doc.reading = 1;
  RunStepGlobal(&doc);
  doc.reading = 0;
  doc.running = 1;
  RunAllGlobal(&doc);
  EXPECT_EQ(doc.steps, 1);
  EXPECT_EQ(doc.alls, 1);
  // Empty ops are set back so no later test calls into the fake document after it is gone.
  QorSetKernelDocumentOps(QorKernelDocumentOps{});
}

}  // namespace
