// The sweep threads of a step: bands and barrier of the pool, the thread count, and X-mode steps
// whose outputs do not depend on the number of threads.
#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "status_panes.h"
#include "sweep_pool.h"
#include "thread_runs.h"

namespace {

TEST(SweepPool, BandsCoverEveryRowOnce) {
  struct Case {
    int64_t first, last;
    unsigned bands;
  } cases[] = {{1, 13, 1}, {1, 13, 5}, {1, 4, 7}, {1, 1999, 7}, {0, 0, 3}};
  for (const Case& c : cases) {
    int64_t next = c.first, widest = 0, narrowest = c.last - c.first;
    for (unsigned b = 0; b < c.bands; ++b) {
      int64_t from, to;
      CQorSweepPool::Band(c.first, c.last, b, c.bands, from, to);
      EXPECT_EQ(from, next) << c.last << "/" << c.bands;
      EXPECT_LE(from, to);
      widest = std::max(widest, to - from);
      narrowest = std::min(narrowest, to - from);
      next = to;
    }
    EXPECT_EQ(next, c.last);
    EXPECT_LE(widest - narrowest, 1);  // near-equal bands
  }
}

// Many runs in a row, as the phases of a step: every band once per run, each on its own thread
// (band 0 on the caller), and every band's writes seen by the caller after the run.
TEST(SweepPool, EveryRunGivesEachBandToOneThreadAndWaitsForAll) {
  CQorSweepPool pool(5);
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<long> cells(5, 0);
  for (int run = 0; run < 300; ++run) {
    std::vector<std::thread::id> who(5);
    std::atomic<int> calls{0};
    auto body = [&](unsigned band, unsigned bands) {
      ASSERT_EQ(bands, 5u);
      who[band] = std::this_thread::get_id();
      cells[band] += band + 1;  // plain writes: the barrier publishes them
      ++calls;
    };
    pool.Run(body);
    ASSERT_EQ(calls.load(), 5);
    EXPECT_EQ(who[0], caller);
    for (unsigned b = 1; b < 5; ++b)
      for (unsigned c = 0; c < b; ++c) EXPECT_NE(who[b], who[c]);
    if (run == 150) std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the workers go to sleep
  }
  for (unsigned b = 0; b < 5; ++b) EXPECT_EQ(cells[b], 300L * (b + 1));
}

TEST(SweepPool, OneThreadRunsOnTheCaller) {
  CQorSweepPool pool(1);
  std::thread::id who;
  auto body = [&](unsigned band, unsigned bands) {
    EXPECT_EQ(band, 0u);
    EXPECT_EQ(bands, 1u);
    who = std::this_thread::get_id();
  };
  pool.Run(body);
  EXPECT_EQ(who, std::this_thread::get_id());
}

// An exception on the calculation thread's band leaves the run only after the other bands.
TEST(SweepPool, AnExceptionOfTheCallersBandWaitsForTheOthers) {
  CQorSweepPool pool(3);
  std::atomic<int> done{0};
  auto body = [&](unsigned band, unsigned) {
    if (band == 0) throw std::bad_alloc();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ++done;
  };
  EXPECT_THROW(pool.Run(body), std::bad_alloc);
  EXPECT_EQ(done.load(), 2);
  auto quiet = [&](unsigned, unsigned) { ++done; };
  pool.Run(quiet);  // the pool is still whole
  EXPECT_EQ(done.load(), 5);
}

// The thread count follows QOR_EPS_THREADS and never exceeds the processors this thread may use.
TEST(SweepPool, ThreadCountIsBoundByTheAffinityMask) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  setenv("QOR_EPS_THREADS", "3", 1);
  EXPECT_EQ(QorSweepThreads(), std::min(3, CPU_COUNT(&saved)) > 0 ? (unsigned)std::min(3, CPU_COUNT(&saved)) : 1u);
  setenv("QOR_EPS_THREADS", "64", 1);
  EXPECT_LE(QorSweepThreads(), (unsigned)CPU_COUNT(&saved));
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &saved)) {
      CPU_SET(c, &one);
      break;
    }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(QorSweepThreads(), 1u);
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
  unsetenv("QOR_EPS_THREADS");
}

std::string GuideParm(const char* tmax) {
  return std::string("LONG_UNIT mm;\nX_MIN 0;\nX_MAX 60;\nY_MIN 0;\nY_MAX 30;\nDELTA 1;\nTIME_UNIT ns;\nTIME 0; ") +
         tmax + ";\nFREQ_UNIT GHz;\nFREQ 22;\n";
}

const char* const kWallsAndPorts =
    "BLOCK 1;\nRECT_STAT METAL; 0; 60; 0; 0.4;\nEND_B\n"
    "BLOCK 2;\nRECT_STAT METAL; 0; 60; 0; 0.4;\nEND_B\n"
    "BLOCK 3;\nINPUT_X ; -100; 100; 0; 1e6; 1; 0; 0;\nEND_B\n"
    "BLOCK 4;\nINPUT_X ; -100; 100; 0; 1e6; 0; 0; 0;\nEND_B\n";
const char* const kWallAndPortLinks = "T 1; 0; 2;\nT 2; 0; 25;\nT 3; 10; 0;\nT 4; 50; 0;\n";
// The port signals, the S-matrix, the last field frame, the topology frame and a field
// distribution of every step.
const char* const kAllOutputs =
    "FILE g;\nSMATRIX g; 22; 0.15; 0.3;\nFIELDS;\nTOPOLOGY;\nFIELD_DISTRIBUTION_M dist; 22; 0.1; 0.25;\n";
const std::vector<std::string> kAllFiles = {"g.t", "g.s", "g.ex", "g.tt", "dist.AMP", "dist.FAZ"};

TEST(SweepThreads, GuideOutputsDoNotDependOnTheThreadCount) {
  ExpectSameForAllThreadCounts(OneStep(GuideParm("0.3"), kWallsAndPorts, kWallAndPortLinks, kAllOutputs), kAllFiles);
}

TEST(SweepThreads, DielectricSlabOutputsDoNotDependOnTheThreadCount) {
  ExpectSameForAllThreadCounts(
      OneStep(GuideParm("0.3"), std::string(kWallsAndPorts) + "BLOCK 5;\nRECT_STAT 2.5; 0; 8; 0; 10;\nEND_B\n",
              std::string(kWallAndPortLinks) + "T 5; 25; 2;\n", kAllOutputs),
      kAllFiles);
}

TEST(SweepThreads, MagnetisedPlasmaOutputsDoNotDependOnTheThreadCount) {
  ExpectSameForAllThreadCounts(
      OneStep(GuideParm("0.3"),
              std::string(kWallsAndPorts) +
                  "BLOCK 5;\nRECT_STAT_N 1e18; 0; 8; 0; 10;\nEND_B\nBLOCK 6;\nRECT_STAT_B 0.5; 0; 8; 0; 10;\nEND_B\n"
                  "BLOCK 7;\nRECT_STAT_Y 0.1; 0; 8; 0; 10;\nEND_B\n",
              std::string(kWallAndPortLinks) + "T 5; 25; 2;\nT 6; 25; 2;\nT 7; 25; 2;\n", kAllOutputs),
      kAllFiles);
}

// A grid of more than one part of 100000 nodes: the node coefficients are shared out too.
TEST(SweepThreads, LargeGridCoefficientsAndFramesDoNotDependOnTheThreadCount) {
  const std::string parm =
      "LONG_UNIT mm;\nX_MIN 0;\nX_MAX 400;\nY_MIN 0;\nY_MAX 300;\nDELTA 1;\nTIME_UNIT ns;\nTIME 0; 0.02;\n"
      "FREQ_UNIT GHz;\nFREQ 10;\n";
  ExpectSameForAllThreadCounts(
      OneStep(parm,
              "BLOCK 1;\nRECT_STAT 2.5; 0; 150; 0; 100;\nEND_B\nBLOCK 2;\nRECT_STAT_N 1e17; 0; 100; 0; 250;\nEND_B\n"
              "BLOCK 3;\nRECT_STAT_B 0.3; 0; 100; 0; 250;\nEND_B\nBLOCK 4;\nINPUT_X ; -100; 100; 0; 1e6; 1; 0; 0;\nEND_B\n",
              "T 1; 20; 20;\nT 2; 250; 20;\nT 3; 250; 20;\nT 4; 10; 0;\n", "FILE big;\nFIELDS;\nTOPOLOGY;\n"),
      {"big.t", "big.ex", "big.tt"});
}

// Stops at the first progress line of the time loop.
struct StopAtProgress : QuietHost {
  CQorKVHRectNode* kernel = nullptr;
  void hostSetStatusText(int pane, const char* text) override {
    if (pane == 1 && std::strncmp(text, "nT:", 3) == 0 && kernel) kernel->Stop();
  }
};

// RunStep makes its own threads; a stop between passes ends them, and the continued step ends
// with the node values of a run that was never stopped.
TEST(SweepThreads, StopAndContinueOnSeveralThreadsEndsAsAnUnstoppedRun) {
  SolverFolder dir;
  const std::string task = dir.Write(
      "s.quz", OneStep(GuideParm("0.5"), std::string(kWallsAndPorts) + "BLOCK 5;\nRECT_STAT 2.5; 0; 8; 0; 10;\nEND_B\n",
                       std::string(kWallAndPortLinks) + "T 5; 25; 2;\n", "FILE s;\n"));
  const ThreadRun straight = RunWithThreads(dir, task, 1);
  ASSERT_EQ(straight.message, "Error:no");

  setenv("QOR_SWEEP_SMALL", "0", 1);
  setenv("QOR_EPS_THREADS", "3", 1);
  CQorKVHRectNode kernel;
  StopAtProgress host;
  host.kernel = &kernel;
  QorSetStatusPaneHost(&host);
  EXPECT_EQ(RunTask(kernel, task), "Error:no");
  QorSetStatusPaneHost(nullptr);
  EXPECT_EQ(kernel.nT, 100);
  EXPECT_EQ(kernel.GetStepThreads(), 1u);  // the step's threads ended with it
  kernel.RunStep();
  unsetenv("QOR_SWEEP_SMALL");
  unsetenv("QOR_EPS_THREADS");
  EXPECT_GE(kernel.nT, kernel.nTmax);
  ASSERT_FALSE(kernel.IsError()) << kernel.GetErrorMessage();
  std::vector<double> nodes(kernel.pdNode, kernel.pdNode + 6 * kernel.nNumNode);
  EXPECT_TRUE(nodes == straight.nodes);
}

// Stops when the node coefficients begin.
struct StopAtCoefficients : QuietHost {
  CQorKVHRectNode* kernel = nullptr;
  int seen = 0;
  void hostSetStatusText(int pane, const char* text) override {
    if (pane == 0 && std::strcmp(text, "Set node admitance") == 0 && kernel) {
      ++seen;
      kernel->Stop();
    }
  }
};

// A stop while the threads turn a grid of five parts into coefficients: every thread ends at
// the end of its part and the half-made grid is dropped, as on one thread.
TEST(SweepThreads, StopDuringTheCoefficientsDropsTheGrid) {
  SolverFolder dir;
  const std::string task = dir.Write(
      "c.quz", OneStep("LONG_UNIT mm;\nX_MIN 0;\nX_MAX 698;\nY_MIN 0;\nY_MAX 698;\nDELTA 1;\nTIME_UNIT ns;\n"
                       "TIME 0; 1;\nFREQ_UNIT GHz;\nFREQ 1;\n",
                       "BLOCK 1;\nINPUT_X ; -10000; 10000; 0; 1e6; 1; 0; 0;\nEND_B\n", "T 1; 10; 0;\n", "FILE c;\n"));
  for (unsigned threads : {1u, 3u}) {
    CQorKVHRectNode kernel;
    StopAtCoefficients host;
    host.kernel = &kernel;
    kernel.BeginStepThreads(threads);
    QorSetStatusPaneHost(&host);
    EXPECT_EQ(RunTask(kernel, task), "Error:no");
    QorSetStatusPaneHost(nullptr);
    kernel.EndStepThreads();
    EXPECT_EQ(host.seen, 1) << threads;
    EXPECT_EQ(kernel.nT, 0) << threads;
    EXPECT_FALSE(kernel.IsDataInit()) << threads;
    EXPECT_EQ(kernel.pdNode, nullptr) << threads;
    ASSERT_EQ(kernel.cTiming.list.size(), 1u);
    EXPECT_EQ(kernel.cTiming.list[0].nEndState, 3) << threads;
  }
}

}  // namespace
