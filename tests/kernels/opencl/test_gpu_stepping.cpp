// The card back end of the X-mode time loop: its refusals, and card passes that agree bit
// for bit with the processor's node update and whole steps with byte-identical outputs.
#include "gpu_stepping.h"
#include "node_diel.h"
#include "rect_node.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../solver/guide_fixture.h"

namespace {

// The processor driver serves as the card; the command line asks for card 0.
struct CardRequest {
  CardRequest() {
    setenv("QOR_OPENCL_DEVICE_TYPES", "all", 1);
    setenv("QOR_GPU_MIN_NODES", "0", 1);
    unsetenv("QOR_GPU");
    QorGpuXSetCommandLine("lamvex_x task.quz -gpu");
  }
  ~CardRequest() {
    unsetenv("QOR_OPENCL_DEVICE_TYPES");
    unsetenv("QOR_GPU_MIN_NODES");
    unsetenv("QOR_GPU");
    QorGpuXSetCommandLine(nullptr);
    QorOclSetLibraryNamesForTests({});
  }
};

int doubleCards() {
  QorOcl ocl;
  if (!ocl.Load()) return 0;
  int n = 0;
  for (const QorOclDevice& d : QorOclListGpus(ocl)) n += d.doublePrecision ? 1 : 0;
  return n;
}

#define REQUIRE_CARD()   \
  CardRequest request;   \
  if (doubleCards() == 0) GTEST_SKIP() << "no OpenCL device with double precision"

void setRecord(sDielNode& r, long long node, int code, double load, double state) {
  std::memset(&r, 0, sizeof r);
  r.nNode = node;
  r.nType = code;
  r.dWeight = load;
  r.dState[0] = state;
}

QorGpuBlock view(CQorKVHNodeDiel& d) {
  QorGpuBlock v;
  v.type = d.nType;
  v.count = d.nNumNode;
  v.records = reinterpret_cast<double*>(d.pNode);
  return v;
}

// A grid with random state and media, a metal block and an absorber and a magnetic wall with
// every side code, a repeated node, and records outside the neighbour test.
struct Scene {
  int nX, nY;
  std::vector<double> state, coef;
  std::unique_ptr<CQorKVHNodeDiel[]> blocks;
  int blockCount = 3;

  Scene(int x, int y, unsigned seed) : nX(x), nY(y), state(6 * size_t(x) * y), coef(6 * size_t(x) * y) {
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (double& v : state) v = u(gen);
    const long long nodes = (long long)x * y;
    for (long long n = 0; n < nodes; ++n) {
      double* c = &coef[6 * n];
      c[0] = 0.25 + 0.2 * u(gen);
      c[1] = 2 * u(gen);
      c[2] = 0.1 * (u(gen) + 1);
      c[3] = n % 3 == 0 ? 0.3 * u(gen) : 0.0;
      c[4] = n % 3 == 0 ? 1.5 * u(gen) : -2.0;
      c[5] = c[4] * c[3] / 4;
    }
    blocks.reset(new CQorKVHNodeDiel[3]);
    // Metal: a column, with one node listed twice.
    CQorKVHNodeDiel& metal = blocks[0];
    metal.nType = 101;
    metal.nNumNode = y + 1;
    metal.pNode = new sDielNode[size_t(metal.nNumNode)];
    for (int r = 0; r < y; ++r) setRecord(metal.pNode[r], (long long)r * x + x / 2, 101, 1, 0);
    setRecord(metal.pNode[y], x / 2, 101, 1, 0);
    // Absorber and magnetic wall: every code over the grid, with loads and states.
    const int codes[] = {3, 6, 7, 9, 11, 12, 13, 14, 15, 16, 21, 22, 23, 24, 0, 17, -1};
    for (int b = 1; b <= 2; ++b) {
      CQorKVHNodeDiel& wall = blocks[b];
      wall.nType = b == 1 ? 100 : 107;
      std::vector<sDielNode> recs;
      for (long long n = b; n < nodes; n += 5) {
        sDielNode r;
        const int code = codes[size_t(n / 5 + b) % (sizeof codes / sizeof codes[0])];
        setRecord(r, n, code, b == 1 ? 0.5 + 0.4 * u(gen) : 0.0, u(gen));
        recs.push_back(r);
        coef[6 * n + 3] = 0;  // no magnetised plasma under a wall
        coef[6 * n + 5] = 0;
      }
      sDielNode bad;  // an invalid code in the first row is never looked at
      setRecord(bad, 0, 5, 0.5, 0.25);
      recs.push_back(bad);
      if (recs.size() > 4) recs.push_back(recs[3]), recs.back().nType = 13, recs.back().dState[0] = 0.75;
      wall.nNumNode = (long long)recs.size();
      wall.pNode = new sDielNode[recs.size()];
      std::memcpy(wall.pNode, recs.data(), recs.size() * sizeof(sDielNode));
    }
  }

  std::vector<QorGpuBlock> views() {
    std::vector<QorGpuBlock> v;
    for (int b = 0; b < blockCount; ++b) v.push_back(view(blocks[b]));
    return v;
  }

  // One time step on the processor, as the kernel's pass runs it (no ports here).
  void cpuStep(int k) {
    void (*row)(double*, const double*, int, int) =
        k == 0   ? CQorKVHRectNode::RunScatteringNode1line
        : k == 1 ? CQorKVHRectNode::RunScatteringNode1line1
        : k == 2 ? CQorKVHRectNode::RunScatteringNode1line2
                 : CQorKVHRectNode::RunScatteringNode1line3;
    if (nX >= 3 && nY >= 3)
      for (int j = 1; j <= nY - 2; ++j) {
        const long long first = (long long)j * nX + 1;
        row(&state[6 * first], &coef[6 * first], nX - 2, 6 * nX);
      }
    for (int b = 0; b < blockCount; ++b) {
      blocks[b].RunBlockNodePhase(state.data(), coef.data(), nX, (int64_t)state.size(), k);
      ASSERT_FALSE(blocks[b].GetError()->IsError()) << blocks[b].GetError()->GetErrorMessage();
    }
  }

  std::vector<double> recordStates() const {
    std::vector<double> s;
    for (int b = 0; b < blockCount; ++b)
      for (long long i = 0; i < blocks[b].nNumNode; ++i) s.push_back(blocks[b].pNode[i].dState[0]);
    return s;
  }
};

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

}  // namespace

TEST(GpuKeys, ProcessorAndCardKeysOfTheCommandLine) {
  const struct {
    const char* line;
    bool cpu;
    bool gpu;
    int card;
  } table[] = {
      {"lamvex_x task.quz /cpu", true, false, 0},
      {"lamvex_x task.quz -CPU -gpu", true, true, 0},
      {"lamvex_x \"my /CPU task.quz\"", false, false, 0},
      {"lamvex_x task.quz /CPUX", false, false, 0},
      {"lamvex_x x/CPU", false, false, 0},
      {"lamvex_x\t-Gpu", false, true, 0},
      {"lamvex_x -gpu=1", false, true, 1},
      {"lamvex_x -GPU: 12x", false, true, 12},
      {"lamvex_x -gpu:-2", false, true, -2},
      {"lamvex_x -gpu:abc", false, true, 0},
      {"lamvex_x -gpux -gpu=3", false, true, 3},
      {"lamvex_x", false, false, 0},
  };
  for (const auto& row : table) {
    EXPECT_EQ(QorGpuXHasCpuKey(row.line), row.cpu) << row.line;
    int card = -99;
    EXPECT_EQ(QorGpuXGpuKey(row.line, &card), row.gpu) << row.line;
    if (row.gpu) {
      EXPECT_EQ(card, row.card) << row.line;
    }
  }
}

TEST(GpuBegin, RefusalsEndOnTheProcessorWithTheirTexts) {
  CardRequest request;
  std::vector<double> state(6 * 200 * 200), coef(6 * 200 * 200);
  CQorGpuX gpu;
  QorGpuXSetCommandLine("lamvex_x task.quz");
  EXPECT_FALSE(gpu.BeginBlocks(state.data(), coef.data(), 10, 10, {}));
  EXPECT_STREQ(gpu.status, "CPU");
  setenv("QOR_GPU", "0", 1);
  EXPECT_FALSE(gpu.BeginBlocks(state.data(), coef.data(), 10, 10, {}));
  EXPECT_STREQ(gpu.status, "CPU");
  setenv("QOR_GPU", "1", 1);
  QorGpuXSetCommandLine("lamvex_x task.quz /cpu");
  EXPECT_FALSE(gpu.BeginBlocks(state.data(), coef.data(), 10, 10, {}));
  EXPECT_STREQ(gpu.status, "CPU (key /CPU)");
  QorGpuXSetCommandLine("lamvex_x task.quz");
  unsetenv("QOR_GPU_MIN_NODES");
  EXPECT_FALSE(gpu.BeginBlocks(state.data(), coef.data(), 200, 200, {}));
  EXPECT_STREQ(gpu.status,
               "CPU (grid of 40000 nodes is below the GPU threshold 60000; QOR_GPU_MIN_NODES=0 forces the card)");
  setenv("QOR_GPU_MIN_NODES", "0", 1);
  QorOclSetLibraryNamesForTests({"libqor-no-such-opencl.so.1"});
  EXPECT_FALSE(gpu.BeginBlocks(state.data(), coef.data(), 10, 10, {}));
  EXPECT_STREQ(gpu.status, "CPU (GPU requested, but OpenCL.dll was not found)");
  EXPECT_FALSE(gpu.active);
  EXPECT_TRUE(gpu.error.IsEmpty());
}

TEST(GpuBegin, CardChoiceAndBlockChecks) {
  REQUIRE_CARD();
  const int cards = doubleCards();
  std::vector<double> state(6 * 100), coef(6 * 100);
  CQorGpuX gpu;
  QorGpuXSetCommandLine(("lamvex_x -gpu=" + std::to_string(cards)).c_str());
  EXPECT_FALSE(gpu.BeginBlocks(state.data(), coef.data(), 10, 10, {}));
  EXPECT_EQ(std::string(gpu.status), "CPU (GPU card " + std::to_string(cards) + " not found: " +
                                         std::to_string(cards) + " card(s) with double precision, numbered from 0)");
  QorGpuXSetCommandLine("lamvex_x -gpu");

  sDielNode recs[2];
  setRecord(recs[0], 55, 7, 0, 0);
  setRecord(recs[1], 100, 7, 0, 0);
  const struct {
    QorGpuBlock block;
    const char* text;
  } table[] = {
      {{101, 1, nullptr, false, false}, "CPU (a block has no nodes)"},
      {{102, 2, reinterpret_cast<double*>(recs), false, false}, "CPU (a port node is outside the grid)"},
      {{101, 2, reinterpret_cast<double*>(recs), false, false}, "CPU (a block node is outside the grid)"},
      {{100, 1, reinterpret_cast<double*>(recs), false, true},
       "CPU (a magnetized plasma at an absorber or a MAGNETIC wall)"},
  };
  for (const auto& row : table) {
    EXPECT_FALSE(gpu.BeginBlocks(state.data(), coef.data(), 10, 10, {row.block}));
    EXPECT_STREQ(gpu.status, row.text);
  }
  setRecord(recs[0], 55, 5, 0, 0);  // invalid code with all four neighbours
  EXPECT_FALSE(gpu.BeginBlocks(state.data(), coef.data(), 10, 10, {{107, 1, reinterpret_cast<double*>(recs)}}));
  EXPECT_STREQ(gpu.status, "CPU (bad absorber node type - the CPU reports it)");
  setRecord(recs[0], 5, 5, 0, 0);  // the same in the first row is left to the update
  ASSERT_TRUE(gpu.BeginBlocks(state.data(), coef.data(), 10, 10, {{107, 1, reinterpret_cast<double*>(recs)}}))
      << gpu.status;
  EXPECT_EQ(std::string(gpu.status).rfind("GPU 0: ", 0), 0u) << gpu.status;
  // A port in the corner: its neighbourhood and the corner block are gathered once.
  cl_context context = gpu.context;
  setRecord(recs[1], 11, 102, 0, 0);
  ASSERT_TRUE(gpu.BeginBlocks(state.data(), coef.data(), 10, 10, {{102, 1, reinterpret_cast<double*>(recs + 1)}}));
  EXPECT_EQ(gpu.gatherCount, 6 * 6);
  EXPECT_EQ(gpu.portCount, 1);
  EXPECT_EQ(gpu.context, context);  // the context of the same card is kept between steps
  gpu.EndBlocks(state.data(), {});
  EXPECT_FALSE(gpu.active);
}

TEST(GpuBegin, MemoryEstimateAndStartFailureOnAScriptedDriver) {
  CardRequest request;
  CQorGpuX gpu;
  ASSERT_TRUE(gpu.ocl.LoadFrom(QOR_FAKE_OPENCL));
  reinterpret_cast<void (*)(int)>(dlsym(gpu.ocl.module, "fakecl_set_scenario"))(3);
  // 96 bytes a node: 23552 x 1024 nodes need exactly 0.92 of the Edge Card's memory.
  EXPECT_FALSE(gpu.BeginBlocks(nullptr, nullptr, 23552, 1024, {}));
  EXPECT_STREQ(gpu.status, "CPU (OpenCL start on Edge Card failed: CL_DEVICE_NOT_FOUND)");
  EXPECT_EQ(gpu.context, nullptr);
  EXPECT_FALSE(gpu.BeginBlocks(nullptr, nullptr, 23552, 1025, {}));
  EXPECT_STREQ(gpu.status, "CPU (the grid needs 2.16 GB, card Edge Card has 2.34 GB)");
  // A single node array larger than the card's largest buffer, whatever its memory.
  QorGpuXSetCommandLine("lamvex_x -gpu:1");
  EXPECT_FALSE(gpu.BeginBlocks(nullptr, nullptr, 4096, 4096, {}));
  EXPECT_STREQ(gpu.status, "CPU (the grid needs 1.50 GB, card Narrow Card has 64.00 GB)");
  EXPECT_FALSE(gpu.active);
}

TEST(GpuBegin, ASecondCalculationThreadLeavesTheCardRunAlone) {
  REQUIRE_CARD();
  Scene scene(20, 20, 5);
  CQorGpuX gpu;
  ASSERT_TRUE(gpu.BeginBlocks(scene.state.data(), scene.coef.data(), 20, 20, scene.views())) << gpu.status;
  bool other = true;
  std::string text;
  std::thread([&] {
    std::vector<double> state(6 * 400), coef(6 * 400);
    other = gpu.BeginBlocks(state.data(), coef.data(), 20, 20, {});
    text = gpu.status.GetString();
    gpu.EndBlocks(state.data(), {});  // not its run: nothing happens
  }).join();
  EXPECT_FALSE(other);
  EXPECT_EQ(text, "CPU (the video card is busy with another calculation)");
  EXPECT_TRUE(gpu.active);
  EXPECT_EQ(gpu.nX, 20);
  ASSERT_TRUE(gpu.UpdateNodes(0)) << gpu.error;
  gpu.EndBlocks(scene.state.data(), scene.views());
  EXPECT_FALSE(gpu.active);
}

// A step that falls back to the processor while another thread's card run is active ends
// without touching that run and without taking its error as its own. No card needed: the
// other run is stood in for by the back end's state.
TEST(GpuStep, AProcessorStepDoesNotInheritAnotherThreadsCardRun) {
  CardRequest request;
  QorGpuXSetCommandLine("lamvex_x");
  SolverFolder dir;
  const std::string parm =
      "LONG_UNIT mm;\nX_MIN 0;\nX_MAX 20;\nY_MIN 0;\nY_MAX 10;\nDELTA 1;\nTIME_UNIT ns;\nTIME 0; 0.01;\n"
      "FREQ_UNIT GHz;\nFREQ 10;\n";
  const std::string task = dir.Write("other.quz", OneStep(parm, "BLOCK 1;\nRECT_STAT 2.5; 0; 8; 0; 6;\nEND_B\n", "T 1; 5; 4;\n", "FILE other;\n"));
  g_cGpuX.active = true;  // owned by no thread of this test
  g_cGpuX.error = "GPU update of the nodes: CL_OUT_OF_RESOURCES";
  CQorKVHRectNode kernel;
  const std::string result = RunTask(kernel, task);
  const bool stillActive = g_cGpuX.active;
  g_cGpuX.active = false;
  g_cGpuX.error = "";
  EXPECT_EQ(result, "Error:no");
  EXPECT_TRUE(stillActive);
}

TEST(GpuPass, NodeUpdateAgreesBitForBitWithTheProcessor) {
  REQUIRE_CARD();
  const int sizes[][2] = {{3, 3}, {70, 9}, {131, 67}};
  for (const auto& size : sizes) {
    Scene cpu(size[0], size[1], 11), card(size[0], size[1], 11);
    CQorGpuX gpu;
    ASSERT_TRUE(gpu.BeginBlocks(card.state.data(), card.coef.data(), card.nX, card.nY, card.views())) << gpu.status;
    for (int step = 0; step < 8; ++step) {
      cpu.cpuStep(step % 4);
      ASSERT_TRUE(gpu.UpdateNodes(step % 4)) << gpu.error;
    }
    gpu.EndBlocks(card.state.data(), card.views());
    EXPECT_TRUE(gpu.error.IsEmpty()) << gpu.error;
    EXPECT_TRUE(sameBits(cpu.state, card.state)) << size[0] << "x" << size[1];
    EXPECT_TRUE(sameBits(cpu.recordStates(), card.recordStates())) << size[0] << "x" << size[1];
  }
}

TEST(GpuPass, PortNeighbourhoodsTravelBothWays) {
  REQUIRE_CARD();
  Scene scene(40, 30, 3);
  sDielNode port;
  setRecord(port, 12 * 40 + 20, 102, 0, 0);
  std::vector<QorGpuBlock> blocks = {{102, 1, reinterpret_cast<double*>(&port), true, false}};
  CQorGpuX gpu;
  std::vector<double> original = scene.state;
  ASSERT_TRUE(gpu.BeginBlocks(scene.state.data(), scene.coef.data(), 40, 30, blocks)) << gpu.status;
  EXPECT_EQ(gpu.gatherCount, 81 + 25);
  EXPECT_EQ(gpu.planeCount, 1);
  std::vector<double> host(scene.state.size(), 0.0);
  ASSERT_TRUE(gpu.GatherPorts(host.data()));
  const long long n = 12 * 40 + 20;
  EXPECT_EQ(std::memcmp(&host[6 * n], &original[6 * n], 48), 0);
  EXPECT_EQ(std::memcmp(&host[6 * (n + 4 * 40 + 4)], &original[6 * (n + 4 * 40 + 4)], 48), 0);
  EXPECT_EQ(host[6 * (n + 5)], 0.0);  // outside the neighbourhood: not gathered
  host[6 * n + 2] = 42.0;
  ASSERT_TRUE(gpu.ScatterPorts(host.data()));
  ASSERT_TRUE(gpu.UpdateNodes(2));  // the port node keeps the excited value through the update
  ASSERT_TRUE(gpu.Download(host.data()));
  EXPECT_EQ(host[6 * n + 2], 42.0);
  gpu.EndBlocks(scene.state.data(), blocks);
}

// A metal guide with a dielectric and an absorber, and magnetic-wall channels into every border
// of the box and closed by a rectangle, a ring of sectors and a septum inside a channel.
TEST(GpuStep, WholeStepOnTheCardWritesTheSameFilesAsTheProcessor) {
  REQUIRE_CARD();
  const std::string parm =
      "LONG_UNIT mm;\nX_MIN 0;\nX_MAX 60;\nY_MIN 0;\nY_MAX 13;\nDELTA 1;\nTIME_UNIT ns;\nTIME 0; 0.3;\n"
      "FREQ_UNIT GHz;\nFREQ 22;\n";
  const std::string topo =
      "BLOCK 1;\nRECT_STAT METAL; 0; 60; 0; 0.4;\nEND_B\n"
      "BLOCK 2;\nRECT_STAT METAL; 0; 60; 0; 0.4;\nEND_B\n"
      "BLOCK 3;\nINPUT_X ; -100; 100; 0; 1e6; 1; 0; 0;\nEND_B\n"
      "BLOCK 4;\nINPUT_X ; -100; 100; 0; 1e6; 0; 0; 0;\nEND_B\n"
      "BLOCK 5;\nRECT_STAT 2.5; 0; 8; 0; 6;\nEND_B\n"
      "BLOCK 6;\nRECT_STAT ABSORBER; 0; 6; 0; 8;\nEND_B\n";
  const std::string links = "T 1; 0; 2;\nT 2; 0; 12;\nT 3; 10; 0;\nT 4; 50; 0;\nT 5; 25; 4;\nT 6; 52; 3;\n";
  struct Task {
    std::string label, name, text;  // what it shows, its file name, the task
  };
  std::vector<Task> tasks = {
      {"guide", "guide", OneStep(parm, topo, links, "FILE guide;\nSMATRIX guide; 22; 0.15; 0.3;\n")}};
  for (const auto& [label, text] : WallChannelTasks()) tasks.push_back({label, "w", text});
  for (const auto& [label, text] : MidChannelTasks()) tasks.push_back({label, "w", text});
  for (const auto& [label, name, text] : tasks) {
    SCOPED_TRACE(label);
    SolverFolder dir;
    std::string results[2][2];
    std::string devices[2];
    // The same task in the same folder twice, so that even the names inside the files agree.
    const std::string task = dir.Write(name + ".quz", text);
    for (int run = 0; run < 2; ++run) {
      QorGpuXSetCommandLine(run ? "lamvex_x -gpu" : "lamvex_x");
      CQorKVHRectNode kernel;
      ASSERT_EQ(RunTask(kernel, task), "Error:no");
      devices[run] = kernel.cTiming.list.empty() ? std::string() : kernel.cTiming.list.back().szDevice;
      results[run][0] = SolverFolder::Read(dir.Path(name + ".t"));
      results[run][1] = SolverFolder::Read(dir.Path(name + ".s"));
    }
    EXPECT_EQ(devices[0], "CPU");
    EXPECT_EQ(devices[1].rfind("GPU 0: ", 0), 0u) << devices[1];
    ASSERT_GT(results[0][0].size(), 1000u);
    EXPECT_TRUE(results[0][0] == results[1][0]) << "port signals differ";  // too long to print
    ASSERT_FALSE(results[0][1].empty());
    EXPECT_EQ(results[0][1], results[1][1]);
  }
}
