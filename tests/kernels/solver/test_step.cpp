// The ".t" file of a step, its open-file table, and how steps end: stops, errors, non-finite
// values and two documents calculating at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <cstring>
#include <fstream>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "status_panes.h"

#include "solver_fixture.h"
#include "tfile.h"

namespace {

// A 30 x 14 mm grid at 1 mm spacing and 22 GHz; only the end time, in ns, changes from test to
// test.
std::string Parm(const char* time) {
  return std::string("LONG_UNIT mm;\nX_MIN 0;\nX_MAX 29;\nY_MIN 0;\nY_MAX 13;\nDELTA 1;\nTIME_UNIT ns;\nTIME 0; ") + time +
         ";\nFREQ_UNIT GHz;\nFREQ 22;\n";
}

// Two metal walls and two ports that differ in a single field, 1 for block 3 and 0 for block 4;
// the header test shows block 3 carrying a sine and block 4 staying at zero.
const char* const kTwoPorts =
    "BLOCK 1;\nRECT_STAT METAL; 0; 30; 0; 0.4;\nEND_B\n"
    "BLOCK 2;\nRECT_STAT METAL; 0; 30; 0; 0.4;\nEND_B\n"
    "BLOCK 3;\nINPUT_X ; -100; 100; 0; 1e6; 1; 0; 0;\nEND_B\n"
    "BLOCK 4;\nINPUT_X ; -100; 100; 0; 1e6; 0; 0; 0;\nEND_B\n";
// The walls are linked at y 2 and y 12, and the ports at x 5 and x 25.
const char* const kTwoPortLinks = "T 1; 0; 2;\nT 2; 0; 12;\nT 3; 5; 0;\nT 4; 25; 0;\n";

// Reads the two-port guide over `time` ns into the kernel; false on a reading error.
bool ReadTwoPorts(CQorKVHRectNode& kernel, const SolverFolder& dir, const char* time) {
  std::string task = dir.Write("t.quz", OneStep(Parm(time), kTwoPorts, kTwoPortLinks, "FILE res;\n"));
  kernel.ReadData(task.c_str(), 1);
  // ReadData's outcome is read from the kernel's error state.
  return !kernel.IsError();
}

// Splits on "\r\n" only. The part after the last separator is always kept, even when it is empty,
// so the line counts below include it.
std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  for (;;) {
    size_t e = text.find("\r\n", pos);
    if (e == std::string::npos) {
      lines.push_back(text.substr(pos));
      return lines;
    }
    lines.push_back(text.substr(pos, e - pos));
    pos = e + 2;
  }
}

TEST(PortSignalFile, HeaderPortLinesAndRows) {
  SolverFolder dir;
  std::string task = dir.Write("t.quz", OneStep(Parm("0.025"), kTwoPorts, kTwoPortLinks, "FILE res;\n"));
  CQorKVHRectNode kernel;
  ASSERT_EQ(RunTask(kernel, task), "Error:no");
  EXPECT_EQ(kernel.nTmax, 10);
  // The run goes in passes of four steps, so nTmax 10 is rounded up to 12 steps, giving 12 rows.
  EXPECT_EQ(kernel.nT, 12);  // passes of four time steps
  std::string text = SolverFolder::Read(dir.Path("res.t"));
  // The first newline must belong to a CRLF pair, so there is no bare LF in the header.
  EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);
  std::vector<std::string> lines = SplitCrLf(text);
  ASSERT_EQ(lines.size(), 8u + 12u);
  EXPECT_EQ(lines[0], "#QOR_GraphicsOutputSignalFile FormVer2.0 2000 ");
  EXPECT_EQ(lines[1], "!File name " + dir.Path("res.t"));
  EXPECT_EQ(lines[2], "#QOR_GROTS_Freq 2.2e+10");
  EXPECT_EQ(lines[3], "#QOR_GROTS_InpNum -2");
  EXPECT_EQ(lines[4], "!nT\tnBlock\tUp\tUo");
  EXPECT_EQ(lines[5], "#QOR_GROTS_Wideband 0");
  EXPECT_EQ(lines[6], "#QOR_GROTS_Port 3 0.001 0.01 2.2e+10 0");
  EXPECT_EQ(lines[7], "#QOR_GROTS_Port 4 0.001 0.01 2.2e+10 0");
  for (int i = 0; i < 12; ++i) {
    const std::string& row = lines[8 + i];
    // With the default formats, a row is 9 (step) + 15 (time) + 2 × (4 block + 15 + 15) = 92
    // characters.
    ASSERT_EQ(row.size(), 9u + 15u + 2 * (4 + 15 + 15)) << row;
    EXPECT_EQ(row[0], ' ');
    std::istringstream in(row);
    int nT, b1, b2;
    double t, up1, uo1, up2, uo2;
    in >> nT >> t >> b1 >> up1 >> uo1 >> b2 >> up2 >> uo2;
    EXPECT_EQ(nT, i);
    EXPECT_EQ(b1, 3);
    EXPECT_EQ(b2, 4);
    EXPECT_NEAR(t, i * 1e-3 * 2.358654336633344e-9, 1e-17);  // seven digits
    // Block 3 carries a 22 GHz sine, checked against the time printed in the same row.
    EXPECT_NEAR(up1, std::sin(2 * 3.141592653589 * 22e9 * t), 1e-6);
    EXPECT_EQ(up2, 0.0);
  }
}

TEST(PortSignalFile, WithoutPortsRowsHoldStepAndTime) {
  SolverFolder dir;
  std::string task = dir.Write("t.quz", OneStep(Parm("0.005"), "BLOCK 1;\nRECT_STAT METAL; 0; 30; 0; 0.4;\nEND_B\n",
                                                "T 1; 0; 2;\n", "FILE res;\n"));
  CQorKVHRectNode kernel;
  ASSERT_EQ(RunTask(kernel, task), "Error:no");
  std::vector<std::string> lines = SplitCrLf(SolverFolder::Read(dir.Path("res.t")));
  ASSERT_EQ(lines.size(), 5u + 4u);
  EXPECT_EQ(lines[4], "!nT\tnBlock\tUp\tUo");
  EXPECT_EQ(lines[5], "        0              0");
}

TEST(PortSignalFile, OpenTableLimitsAndMessages) {
  SolverFolder dir;
  std::vector<std::string> names;
  CString text;
  // The table holds 16 open files; the 17th open is refused with a message and not queued.
  for (int i = 0; i < 16; ++i) {
    names.push_back(dir.Path("f" + std::to_string(i) + ".t"));
    ASSERT_NE(QorOutTOpen(names.back().c_str(), "w", text), nullptr);
  }
  std::string extra = dir.Path("extra.t");
  EXPECT_EQ(QorOutTOpen(extra.c_str(), "w", text), nullptr);
  EXPECT_EQ(std::string(text), "Can't open file " + extra + ": too many calculations at once");
  for (const std::string& n : names) QorOutTClose(n.c_str());
  // Closing a file removes it from the table, so a lookup by its name returns null afterwards.
  EXPECT_EQ(QorOutTGet(names[0].c_str()), nullptr);

  // A file open in the table refuses a second writer until the time limit.
  QorOutTSetWaitLimitForTest(50);
  ASSERT_NE(QorOutTOpen(names[0].c_str(), "w", text), nullptr);
  int code = 0;
  // A file held in the table makes the waiting open return null, and the code it reports gives the
  // "used by another program" text.
  EXPECT_EQ(QorFopenWait(names[0].c_str(), "a", 1, &code), nullptr);
  EXPECT_EQ(std::string(QorOpenFailText(names[0].c_str(), code)),
            "Can't open file " + names[0] +
                ": the file is used by another program (another calculation with the same FILE?) or is read-only");
  QorOutTClose(names[0].c_str());
  QorOutTSetWaitLimitForTest(20000);

  // A file with a second name elsewhere or a protected file is no file in use: refused at once,
  // with its cause, and left as it was.
  const std::string hard = dir.Path("hard.t"), elsewhere = dir.Path("elsewhere.txt"), locked = dir.Path("locked.t");
  { std::ofstream(elsewhere) << "kept"; }
  { std::ofstream(locked) << "kept"; }
  // The link makes hard.t a second name of elsewhere.txt, and the chmod makes locked.t read-only.
  ASSERT_EQ(::link(elsewhere.c_str(), hard.c_str()), 0);
  ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
  const struct {
    std::string path, cause;
  } refused[] = {
      {hard, "a hard link (one of 2 names of the file): a file written in place would change under its other names "
       "too; remove the other names, or copy the folder without hard links (cp -r, not cp -al)"},
      {locked, "the file is read-only"},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(QorOutTOpen(c.path.c_str(), "w", text), nullptr);
    EXPECT_EQ(std::string(text), "Can't open file " + c.path + ": " + c.cause);
  }
  // Both files still read "kept", so neither refusal truncated them, which a "w" open would have
  // done.
  EXPECT_EQ(SolverFolder::Read(elsewhere), "kept");
  EXPECT_EQ(SolverFolder::Read(locked), "kept");

  std::string longPath = "/" + std::string(299, 'a');
  // The same code 2 gives the length text for a 300-character path but the folder text for a short
  // one, so the length is checked first.
  EXPECT_EQ(std::string(QorOpenFailText(longPath.c_str(), 2)),
            "Can't open file " + longPath + ": the path is 300 characters long, at most 259 are supported");
  EXPECT_EQ(std::string(QorOpenFailText("/no/such/x.t", 2)), "Can't open file /no/such/x.t: no such folder");
}

// Stops the kernel when the time loop reports its first progress (after 100 time steps).
struct StopAtProgress : QuietHost {
  // Stays null until the test sets it, and until then the host ignores every text.
  CQorKVHRectNode* kernel = nullptr;
  void hostSetStatusText(int pane, const char* text) override {
    // Pane 1 texts starting with "nT:" are the time loop's progress; Stop is called inside this
    // callback on the calculation thread.
    if (pane == 1 && std::strncmp(text, "nT:", 3) == 0 && kernel) kernel->Stop();
  }
};

TEST(StepLifecycle, StopAndContinueKeepsOneRecordAndAppendsRows) {
  SolverFolder dir;
  CQorKVHRectNode kernel;
  ASSERT_TRUE(ReadTwoPorts(kernel, dir, "0.5"));
  StopAtProgress host;
  host.kernel = &kernel;
  QorSetStatusPaneHost(&host);
  kernel.RunStep();
  QorSetStatusPaneHost(nullptr);
  // The stop lands at step 100 and is recorded as end state 3.
  EXPECT_EQ(kernel.nT, 100);
  ASSERT_EQ(kernel.cTiming.list.size(), 1u);
  EXPECT_EQ(kernel.cTiming.list[0].nEndState, 3);
  // The continued run reaches 212 steps, and the single timing record is rewritten with end state
  // 2 instead of a second record being added.
  kernel.RunStep();  // continues from the stored grid and time
  EXPECT_EQ(kernel.nT, 212);
  ASSERT_EQ(kernel.cTiming.list.size(), 1u);
  EXPECT_EQ(kernel.cTiming.list[0].nEndState, 2);
  std::vector<std::string> lines = SplitCrLf(SolverFolder::Read(dir.Path("res.t")));
  ASSERT_EQ(lines.size(), 8u + 212u);  // one header, then the rows of both runs in order
  // The rows run 0 to 211 without a gap or a repeat, so the second run appended to the file and
  // did not write a new header.
  for (int i = 0; i < 212; ++i) EXPECT_EQ(std::atoi(lines[8 + i].c_str()), i);
}

TEST(StepLifecycle, StepNumberAboveTheTaskIsRefused) {
  SolverFolder dir;
  std::string task = dir.Write("t.quz", OneStep(Parm("0.05"), kTwoPorts, kTwoPortLinks, "FILE res;\n"));
  CQorKVHRectNode kernel;
  // The task has one step, so asking for step 5 fails at reading.
  kernel.ReadData(task.c_str(), 5);
  EXPECT_STREQ(kernel.GetErrorMessage(), "Error: very big step number");
}

TEST(StepLifecycle, NonFiniteNodeValuesEndTheStepAsAnError) {
  SolverFolder dir;
  // A block value of 1e308 drives the node values out of the finite range.
  std::string topo = std::string(kTwoPorts) + "BLOCK 5;\nRECT_STAT 1e308; 0; 3; 0; 3;\nEND_B\n";
  std::string links = std::string(kTwoPortLinks) + "T 5; 12; 5;\n";
  std::string task = dir.Write("t.quz", OneStep(Parm("0.05"), topo, links, "FILE res;\n"));
  CQorKVHRectNode kernel;
  std::string message = RunTask(kernel, task);
  // rfind with position 0 checks that the message starts with this text.
  EXPECT_EQ(message.rfind("Calculation error: the node values are no longer finite", 0), 0u) << message;
  ASSERT_FALSE(kernel.cTiming.list.empty());
  // The failed step is recorded with end state 4.
  EXPECT_EQ(kernel.cTiming.list.back().nEndState, 4);
}

TEST(StepLifecycle, TwoDocumentsCalculateAtOnceWithoutSharingState) {
  SolverFolder a, b, solo;
  std::string ta = a.Write("t.quz", OneStep(Parm("0.2"), kTwoPorts, kTwoPortLinks, "FILE res;\n"));
  std::string tb = b.Write("t.quz", OneStep(Parm("0.2"), kTwoPorts, kTwoPortLinks, "FILE res;\n"));
  std::string ts = solo.Write("t.quz", OneStep(Parm("0.2"), kTwoPorts, kTwoPortLinks, "FILE res;\n"));
  {
    CQorKVHRectNode k;
    // A lone run first gives the reference rows.
    ASSERT_EQ(RunTask(k, ts), "Error:no");
  }
  std::string ra, rb;
  std::thread first([&] {
    CQorKVHRectNode k;
    // Each thread owns its kernel and folder, so any difference from the lone run would come from
    // state that the kernels share.
    ra = RunTask(k, ta);
  });
  std::thread second([&] {
    CQorKVHRectNode k;
    rb = RunTask(k, tb);
  });
  first.join();
  second.join();
  EXPECT_EQ(ra, "Error:no");
  EXPECT_EQ(rb, "Error:no");
  auto rows = [](const std::string& path) {
    std::string t = SolverFolder::Read(path);
    // Compares from the first data row onward, because rows start with a blank and the header
    // holds the folder's own file name.
    return t.substr(t.find("\r\n "));
  };
  EXPECT_EQ(rows(a.Path("res.t")), rows(solo.Path("res.t")));
  EXPECT_EQ(rows(b.Path("res.t")), rows(solo.Path("res.t")));
}

}  // namespace

namespace {

TEST(StepLifecycle, GridTooLargeForMemoryEndsAsNotEnoughMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's operator new ends the program on such a request instead of failing it";
#endif
  SolverFolder dir;
  // A 1000 mm side at 0.001 mm spacing gives about 10^6 points per side, near 10^12 nodes, too
  // many to allocate.
  std::string parm =
      "LONG_UNIT mm;\nX_MIN 0;\nX_MAX 1000;\nY_MIN 0;\nY_MAX 1000;\nDELTA 0.001;\nTIME_UNIT ns;\nTIME 0; 0.01;\n"
      "FREQ_UNIT GHz;\nFREQ 1;\n";
  std::string task = dir.Write("t.quz", OneStep(parm, "BLOCK 1;\nRECT_STAT METAL; 0; 30; 0; 0.4;\nEND_B\n",
                                                "T 1; 0; 2;\n", "FILE res;\n"));
  CQorKVHRectNode kernel;
  EXPECT_EQ(RunTask(kernel, task), "Not enough memory");
  // The failed allocation ends the step with state 4 and leaves no data initialised.
  EXPECT_EQ(kernel.cTiming.list.back().nEndState, 4);
  EXPECT_FALSE(kernel.IsDataInit());
}

}  // namespace

namespace {

TEST(PortSignalFile, SignalFilePortMarksTheFileWideband) {
  SolverFolder dir;
  dir.Write("pulse.sig", "! a ramp\r\n#FREQ 20 22\r\n0 0\r\n0.01 1\r\n0.02 0\r\n");
  std::string topo = std::string(kTwoPorts);
  // The 13 characters of "1e6; 1; 0; 0;" are replaced so that block 3 takes its signal from
  // pulse.sig.
  topo.replace(topo.find("1e6; 1; 0; 0;"), 13, "1e6; [pulse]; 0; 0;");
  std::string task = dir.Write("t.quz", OneStep(Parm("0.025"), topo, kTwoPortLinks, "FILE res;\n"));
  CQorKVHRectNode kernel;
  ASSERT_EQ(RunTask(kernel, task), "Error:no");
  std::vector<std::string> lines = SplitCrLf(SolverFolder::Read(dir.Path("res.t")));
  EXPECT_EQ(lines[5], "#QOR_GROTS_Wideband 1");
  EXPECT_EQ(lines[6], "#QOR_GROTS_SigFreq  2e+10 2.2e+10");
  EXPECT_EQ(lines[7], "#QOR_GROTS_Port 3 0.001 0.01 2.2e+10 1");
  for (int i = 0; i < 12; ++i) {
    std::istringstream in(lines[9 + i]);
    int nT, b1;
    double t, up;
    in >> nT >> t >> b1 >> up;
    double tau = t * 1e9;  // ns, the task's time unit
    // Linear interpolation of the ramp; for example, tau 0.005 gives 0.5 and tau 0.015 gives 0.5.
    double expected = tau <= 0.01 ? tau / 0.01 : tau <= 0.02 ? (0.02 - tau) / 0.01 : 0.0;
    EXPECT_NEAR(up, expected, 1e-5) << lines[9 + i];
  }
}

TEST(PortSignalFile, BadSignalFilesAreRefused) {
  SolverFolder dir;
  dir.Write("one.sig", "0 1\n");
  dir.Write("back.sig", "0 1\n2 1\n1 0\n");
  struct Case {
    const char* vx;
    std::string expected;
  };
  // "[one]" without an extension still finds one.sig. The file back.sig goes back in time at its
  // third line (time 1 after 2).
  for (const Case& c : std::vector<Case>{
           {"[one]", "signal file {" + dir.Path("one.sig") + "} for block 3 has less than 2 points"},
           {"[back.sig]", "time is not increasing in signal file {" + dir.Path("back.sig") + "} at line 3"},
       }) {
    std::string topo = std::string(kTwoPorts);
    topo.replace(topo.find("1e6; 1; 0; 0;"), 13, std::string("1e6; ") + c.vx + "; 0; 0;");
    std::string task = dir.Write("t.quz", OneStep(Parm("0.025"), topo, kTwoPortLinks, "FILE res;\n"));
    CQorKVHRectNode kernel;
    EXPECT_EQ(RunTask(kernel, task), c.expected) << c.vx;
  }
}

}  // namespace

namespace {

// Tells, from the calculation thread, that the time loop has reported its progress.
struct ProgressSeen : QuietHost {
  // Atomic because it is written on the calculation thread and polled on the test thread.
  std::atomic<bool> seen{false};
  void hostSetStatusText(int pane, const char* text) override {
    if (pane == 1 && std::strncmp(text, "nT:", 3) == 0) seen = true;
  }
};

TEST(StepLifecycle, StopFromAnotherThreadEndsBetweenPasses) {
  // The stop comes once the time loop runs, however long a loaded machine takes to set the grid
  // up; the run would take hundreds of thousands of steps more.
  SolverFolder dir;
  CQorKVHRectNode kernel;
  ASSERT_TRUE(ReadTwoPorts(kernel, dir, "1000"));
  ProgressSeen host;
  QorSetStatusPaneHost(&host);
  std::thread worker([&] { kernel.RunStep(); });
  // Waits up to 60000 × 1 ms for the first progress text, so the stop comes inside the time loop.
  for (int i = 0; i < 60000 && !host.seen; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  kernel.Stop();
  worker.join();
  QorSetStatusPaneHost(nullptr);
  EXPECT_FALSE(kernel.IsError());
  EXPECT_GT(kernel.nT, 0);
  EXPECT_LT(kernel.nT, kernel.nTmax);
  // A stop from another thread takes effect only between passes, so the step count stays a
  // multiple of four.
  EXPECT_EQ(kernel.nT % 4, 0);
  EXPECT_EQ(kernel.cTiming.list.back().nEndState, 3);
}

}  // namespace
