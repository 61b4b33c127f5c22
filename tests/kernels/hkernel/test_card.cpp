// The H card back end: its choice between card and processor, and card runs that give the
// processor's node values and output files bit for bit (PoCL stands in for a video card).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../solver/guide_fixture.h"
#include "gpu_stepping.h"
#include "h_gpu_stepping.h"

namespace {

struct CardRequest {
  explicit CardRequest(const char* minNodes = "0") {
    setenv("QOR_OPENCL_DEVICE_TYPES", "all", 1);
    if (minNodes)
      setenv("QOR_GPU_MIN_NODES", minNodes, 1);
    else
      unsetenv("QOR_GPU_MIN_NODES");
    unsetenv("QOR_GPU");
    QorGpuXSetCommandLine("lamvex_h task.quz -gpu");
  }
  ~CardRequest() {
    unsetenv("QOR_OPENCL_DEVICE_TYPES");
    unsetenv("QOR_GPU_MIN_NODES");
    QorGpuXSetCommandLine(nullptr);
  }
};

bool HaveCard() {
  setenv("QOR_OPENCL_DEVICE_TYPES", "all", 1);
  QorOcl ocl;
  if (!ocl.Load()) return false;
  for (const QorOclDevice& d : QorOclListGpus(ocl))
    if (d.doublePrecision) return true;
  return false;
}

// A guide with every kind of block the card handles: metal walls, a dielectric, an absorber,
// a magnetic wall, a metal post and two ports, one of them a plane-wave port.
std::string MixedTask() {
  return OneStep(
      "LONG_UNIT mm;\nX_MIN 0;\nX_MAX 60;\nY_MIN 0;\nY_MAX 13;\nDELTA 1;\nTIME_UNIT ns;\nTIME 0; 0.4;\n"
      "FREQ_UNIT GHz;\nFREQ 22;\n",
      "BLOCK 1;\nRECT_STAT METAL; 0; 60; 0; 0.4;\nEND_B\n"
      "BLOCK 2;\nRECT_STAT METAL; 0; 60; 0; 0.4;\nEND_B\n"
      "BLOCK 3;\nINPUT_X ; -100; 100; 0; 1e6; 1; 0; 0;\nEND_B\n"
      "BLOCK 4;\nRECT_STAT 1.5; 0; 8; 0; 10;\nEND_B\n"
      "BLOCK 5;\nRECT_STAT ABSORBER; 0; 12; -2; 16;\nEND_B\n"
      "BLOCK 6;\nCIRCLE_STAT METAL; 0; 1.5; 0; 6.28;\nEND_B\n"
      "BLOCK 7;\nRECT_STAT MAGNETIC; 0; 3; 0; 3;\nEND_B\n"
      "BLOCK 8;\nINPUT_X MAGNETIC; -100; 100; 0; 1e6; 0; 0; 0;\nEND_B\n",
      "T 1; 0; 2;\nT 2; 0; 12;\nT 3; 8; 0;\nT 4; 20; 2;\nT 5; 46; 0;\nT 6; 32; 7;\nT 7; 38; 5;\nT 8; 42; 0;\n",
      "FILE m;\nSMATRIX m; 22; 0.2; 0.4;\n");
}

struct MixedRun {
  std::string message, device, t, s;
  std::vector<double> nodes;
};

// Both runs write into the same folder: the files name themselves (`name`.t, `name`.s).
MixedRun RunMixed(const SolverFolder& dir, bool card, const std::string& text = MixedTask(), const std::string& name = "m") {
  std::string task = dir.Write(name + ".quz", text);
  CQorKVHRectNode kernel;
  MixedRun r;
  if (card) {
    CardRequest request;
    r.message = RunTask(kernel, task);
  } else {
    QorGpuXSetCommandLine("lamvex_h task.quz");
    r.message = RunTask(kernel, task);
    QorGpuXSetCommandLine(nullptr);
  }
  r.device = kernel.cTiming.list.empty() ? "" : kernel.cTiming.list[0].szDevice;
  r.t = SolverFolder::Read(dir.Path(name + ".t"));
  r.s = SolverFolder::Read(dir.Path(name + ".s"));
  if (kernel.pdNode) r.nodes.assign(kernel.pdNode, kernel.pdNode + 2 * kernel.nNumNode);
  return r;
}

// The mixed guide, a channel step between plane-wave ports of different widths, an L bend
// whose walls are pieces that meet at its corners, magnetic-wall channels into every border
// and closed by a rectangle, and a ring of sectors and a septum inside a channel.
TEST(HCard, CardRunEqualsProcessorRunBitForBit) {
  if (!HaveCard()) GTEST_SKIP() << "no OpenCL device with double precision";
  struct Task {
    std::string text, name, label;  // the task, its file name, what it shows
  };
  std::vector<Task> tasks = {
      {MixedTask(), "m", "mixed guide"},
      {LineStepTask(), "st", "channel step"},
      {WallChannelTask({{{0, 10}, {30, 10}}, {{30, 10}, {30, 40}}, {{0, 20}, {20, 20}}, {{20, 20}, {20, 40}}}, true), "w",
       "bend of pieces"}};
  for (const auto& [label, text] : WallChannelTasks()) tasks.push_back({text, "w", label});
  for (const auto& [label, text] : MidChannelTasks()) tasks.push_back({text, "w", label});
  for (const auto& [text, name, label] : tasks) {
    SCOPED_TRACE(label);
    SolverFolder dir;
    MixedRun cpu = RunMixed(dir, false, text, name);
    MixedRun gpu = RunMixed(dir, true, text, name);
    ASSERT_EQ(cpu.message, "Error:no");
    ASSERT_EQ(gpu.message, "Error:no");
    EXPECT_EQ(cpu.device, "CPU");
    EXPECT_EQ(gpu.device.rfind("GPU 0: ", 0), 0u) << gpu.device;
    ASSERT_FALSE(cpu.nodes.empty());
    ASSERT_EQ(cpu.nodes.size(), gpu.nodes.size());
    EXPECT_EQ(std::memcmp(cpu.nodes.data(), gpu.nodes.data(), cpu.nodes.size() * sizeof(double)), 0);
    double energy = 0;
    for (double v : cpu.nodes) energy += v * v;
    EXPECT_GT(energy, 0.0);
    EXPECT_FALSE(cpu.t.empty());
    EXPECT_TRUE(cpu.t == gpu.t) << "port-signal files differ";
    EXPECT_FALSE(cpu.s.empty());
    EXPECT_TRUE(cpu.s == gpu.s) << "S-matrix files differ";
  }
}

// The H kernel keeps small grids on the processor up to 150000 nodes unless told otherwise.
TEST(HCard, GridsBelowTheThresholdStayOnTheProcessor) {
  CardRequest request(nullptr);
  std::vector<double> values(2 * 150000 + 32, 0.0), coefficients(values.size(), 0.5);
  EXPECT_FALSE(g_cGpuH.Begin(values.data(), coefficients.data(), 1000, 149, nullptr, 0));
  EXPECT_STREQ(g_cGpuH.status,
               "CPU (grid of 149000 nodes is below the GPU threshold 150000; QOR_GPU_MIN_NODES=0 forces the card)");
  if (!HaveCard()) GTEST_SKIP() << "no OpenCL device with double precision";
  EXPECT_TRUE(g_cGpuH.Begin(values.data(), coefficients.data(), 1000, 150, nullptr, 0)) << g_cGpuH.status.GetString();
  g_cGpuH.End(values.data(), nullptr);
  EXPECT_FALSE(g_cGpuH.active);
}

TEST(HCard, KeysChooseTheProcessor) {
  CardRequest request;
  std::vector<double> values(64, 0.0), coefficients(64, 0.5);
  QorGpuXSetCommandLine("lamvex_h task.quz -gpu /cpu");
  EXPECT_FALSE(g_cGpuH.Begin(values.data(), coefficients.data(), 5, 5, nullptr, 0));
  EXPECT_STREQ(g_cGpuH.status, "CPU (key /CPU)");
  QorGpuXSetCommandLine("lamvex_h task.quz");
  EXPECT_FALSE(g_cGpuH.Begin(values.data(), coefficients.data(), 5, 5, nullptr, 0));
  EXPECT_STREQ(g_cGpuH.status, "CPU");
}

// Two documents calculate side by side: while one thread's step runs on the card, another
// thread's step calculates on the processor and leaves the card run alone.
TEST(HCard, ASecondCalculationThreadUsesTheProcessor) {
  if (!HaveCard()) GTEST_SKIP() << "no OpenCL device with double precision";
  CardRequest request;
  std::vector<double> values(2 * 64, 0.0), coefficients(values.size(), 0.5);
  ASSERT_TRUE(g_cGpuH.Begin(values.data(), coefficients.data(), 8, 8, nullptr, 0)) << g_cGpuH.status.GetString();
  bool other = true, owns = true;
  std::thread([&] {
    std::vector<double> v(2 * 64, 0.0), c(v.size(), 0.5);
    other = g_cGpuH.Begin(v.data(), c.data(), 8, 8, nullptr, 0);
    owns = g_cGpuH.IsOwnRun();
    g_cGpuH.End(v.data(), nullptr);  // not its run: nothing happens
  }).join();
  EXPECT_FALSE(other);
  EXPECT_FALSE(owns);
  EXPECT_STREQ(g_cGpuH.status, "CPU (the video card is busy with another calculation)");
  EXPECT_TRUE(g_cGpuH.IsOwnRun());
  g_cGpuH.End(values.data(), nullptr);
  EXPECT_FALSE(g_cGpuH.active);
}

}  // namespace
