// Expression blocks saved as grids by one step and read back by FILE blocks in the next give the
// same node media, as the kernel itself shows them in its topology frames.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../solver/solver_fixture.h"
#include "media_fixture.h"

namespace {

const char* const kParm =
    "LONG_UNIT mm;\nX_MIN 0;\nX_MAX 40;\nY_MIN 0;\nY_MAX 30;\nDELTA 1;\nTIME_UNIT ns;\nTIME 0; 0.01;\n"
    "FREQ_UNIT GHz;\nFREQ 10;\n";

// One block of the test: the kind and expression that write the grid, the FILE kind that reads
// it back, the rest of the block line (its rectangle) and its link point.
struct GridBlock {
  const char* kind;
  const char* expr;
  const char* fileKind;
  const char* rect;
  const char* link;
};

// The four grids of a topology frame: permittivity, concentration, loss, magnetic field.
struct Topology {
  int nX = 0, nY = 0;
  std::vector<double> grid[4];
};

bool ParseTopology(const std::string& data, Topology& t) {
  size_t at = data.find("#QORGROFLD_nX ");
  if (data.compare(0, 41, "#QOR_TopologyOutputFile FormVer2.0 2000\r\n") != 0 || at == std::string::npos) return false;
  if (std::sscanf(data.c_str() + at, "#QORGROFLD_nX %d\r\n#QORGROFLD_nY %d", &t.nX, &t.nY) != 2) return false;
  size_t pos = data.find("\r\n", data.find("#QORGROFLD_nY ", at));
  const size_t row = 2 + 8 * (size_t)t.nX;
  if (pos == std::string::npos || data.size() - pos != 4 * (size_t)t.nY * row) return false;
  for (int g = 0; g < 4; ++g) {
    t.grid[g].resize((size_t)t.nX * t.nY);
    for (int j = 0; j < t.nY; ++j, pos += row) {
      if (data.compare(pos, 2, "\r\n") != 0) return false;
      std::memcpy(&t.grid[g][(size_t)j * t.nX], data.data() + pos + 2, 8 * (size_t)t.nX);
    }
  }
  return true;
}

// A task of two steps: the first places the expression blocks and saves each as a grid, the
// second places FILE blocks reading those grids. `common` blocks stay as they are in both.
std::string TwoSteps(const std::vector<GridBlock>& blocks, const std::vector<GridBlock>& common) {
  std::string text;
  for (int step = 0; step < 2; ++step) {
    std::string topology, links;
    int n = 1;
    for (const GridBlock& b : blocks) {
      std::string name = "g" + std::to_string(n);
      std::string line = step == 0 ? std::string(b.kind) + " [" + name + "]" + b.expr + "; " + b.rect + ";"
                                   : std::string(b.fileKind) + " " + name + ";";
      topology += "BLOCK " + std::to_string(n) + ";\n" + line + "\nEND_B\n";
      links += "T " + std::to_string(n) + "; " + b.link + ";\n";
      ++n;
    }
    for (const GridBlock& b : common) {
      topology += "BLOCK " + std::to_string(n) + ";\n" + b.kind + " " + b.expr + "; " + b.rect + ";\nEND_B\n";
      links += "T " + std::to_string(n) + "; " + b.link + ";\n";
      ++n;
    }
    std::string output = "FILE step" + std::to_string(step + 1) + ";\nTOPOLOGY;\n";
    text += "#STEP\n#PARM\n" + std::string(kParm) + "#END_PARM\n#TOPOLOGY\n" + topology + "#END_TOPOLOGY\n#LINK_LIST\n" +
            links + "#END_LINK\n#OUTPUT\n" + output + "#END_OUTPUT\n#END_STEP\n";
  }
  return text + "#EOF\n";
}

// Runs both steps of the task with one kernel each; the topology of each step.
void RunBothSteps(const SolverFolder& dir, const std::string& task, Topology (&t)[2], int grids) {
  for (int step = 1; step <= 2; ++step) {
    CQorKVHRectNode kernel;
    kernel.ReadData(task.c_str(), step);
    ASSERT_FALSE(kernel.IsError()) << kernel.GetErrorMessage();
    kernel.RunStep();
    ASSERT_STREQ(kernel.GetErrorMessage(), "Error:no") << "step " << step;
    ASSERT_EQ(kernel.cTiming.list.size(), 1u);
    EXPECT_EQ(kernel.cTiming.list[0].nEpsWritten, step == 1 ? grids : 0);
    EXPECT_EQ(kernel.cTiming.list[0].nEpsRead, step == 2 ? grids : 0);
    const std::string tt = dir.Path("step" + std::to_string(step) + ".tt");
    ASSERT_TRUE(ParseTopology(SolverFolder::Read(tt), t[step - 1])) << tt;
  }
}

// Every value of every grid of the two topologies; the nodes where grid g differs from the
// vacuum are counted in `media[g]`.
void ExpectSameMedia(const Topology (&t)[2], int (&media)[4]) {
  ASSERT_EQ(t[0].nX, t[1].nX);
  ASSERT_EQ(t[0].nY, t[1].nY);
  const char* names[4] = {"permittivity", "concentration", "loss", "field"};
  for (int g = 0; g < 4; ++g) {
    media[g] = 0;
    for (size_t n = 0; n < t[0].grid[g].size(); ++n) {
      if (t[0].grid[g][n] != (g == 0 ? 1.0 : 0.0)) ++media[g];
      EXPECT_EQ(t[1].grid[g][n], t[0].grid[g][n])
          << names[g] << " at column " << n % t[0].nX << ", row " << n / t[0].nX;
    }
  }
}

// Permittivity, a magnetised plasma (concentration and induction on the same nodes) and loss,
// with a conductivity expression block that stays in both steps over part of the loss grid.
TEST(GridTopology, ExpressionGridsReadBackByFileBlocksGiveTheSameNodeMedia) {
  const std::vector<GridBlock> blocks = {
      {"RECT_STAT", "1+x/8+y*y/40", "FILE", "0; 8; 0; 6", "3; 4"},
      {"RECT_STAT_N", "1e17*(2+x/5-y/9)", "FILE_N", "-4; 5; 0; 7", "20; 5"},
      {"RECT_STAT_B", "0.05+0.01*x*x+0.002*y", "FILE_B", "-4; 5; 0; 7", "20; 5"},
      {"RECT_STAT_Y", "0.2+0.03*x+0.01*y", "FILE_Y", "0; 10; -3; 6", "8; 18"},
      // Off the nodes: the link point and the sides fall between them.
      {"RECT_STAT", "2-x/7+y/11", "FILE", "0.2; 5.3; -1.6; 2.7", "30.4; 21.3"},
  };
  const std::vector<GridBlock> common = {{"RECT_STAT_S", "0.5+0.1*y", "", "0; 4; 0; 4", "12; 20"}};
  for (const char* fast : {"1", "0"}) {
    ScopedEnv env("QOR_EPS_FAST", fast);
    ScopedEnv small("QOR_EPS_SMALL", "10");  // even these small blocks go through the pool of workers
    SolverFolder dir;
    const std::string task = dir.Write("t.quz", TwoSteps(blocks, common));
    Topology t[2];
    RunBothSteps(dir, task, t, 5);
    if (HasFatalFailure()) return;
    int media[4];
    ExpectSameMedia(t, media);
    // Each grid saw its blocks: 9 x 7 and 6 x 5 permittivity nodes (x 31 ... 36, y 20 ... 24),
    // 10 x 8 plasma nodes, 11 x 10 lossy ones.
    EXPECT_EQ(media[0], 9 * 7 + 6 * 5 + 10 * 8) << fast;  // a plasma lowers the permittivity too
    EXPECT_EQ(media[1], 10 * 8) << fast;
    EXPECT_EQ(media[2], 11 * 10) << fast;
    EXPECT_EQ(media[3], 10 * 8) << fast;
  }
}

// A conductivity grid is no quantity a FILE block can place: the second step stops with the
// reason instead of placing it as permittivity.
TEST(GridTopology, AConductivityGridIsRefusedByTheNextStep) {
  SolverFolder dir;
  const std::string task = dir.Write(
      "t.quz", TwoSteps({{"RECT_STAT_S", "0.5+0.1*y", "FILE", "0; 4; 0; 4", "12; 20"}}, {}));
  CQorKVHRectNode writer;
  writer.ReadData(task.c_str(), 1);
  writer.RunStep();
  ASSERT_STREQ(writer.GetErrorMessage(), "Error:no");
  CQorKVHRectNode reader;
  reader.ReadData(task.c_str(), 2);
  ASSERT_FALSE(reader.IsError()) << reader.GetErrorMessage();
  reader.RunStep();
  const std::string message = reader.GetErrorMessage();
  EXPECT_NE(message.find("it holds {RECT_STAT_S }, the block needs {RECT_STAT } or {RECT_STAT }"), std::string::npos)
      << message;
}

}  // namespace
