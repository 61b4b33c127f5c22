// The H kernel's frames: the topology frame is one grid of relative permittivity turned back
// from the stub admittances, the field frame the node value of the last time step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "../fieldout/fieldout_files.h"
#include "hkernel_fixture.h"

namespace {

// A dielectric of addition 4 (eps 5, stub 16.016) and a plasma of addition -1 at 10 GHz, with a
// plane-wave port that lights the box.
std::string MediaTask(const char* output) {
  return OneStep(SmallParm(),
                 "BLOCK 1;\nRECT_STAT 4; 0; 4; 0; 4;\nEND_B\nBLOCK 2;\nRECT_STAT -1; 0; 2; 0; 2;\nEND_B\n"
                 "BLOCK 3;\nINPUT_X MAGNETIC; -100; 100; 0; 1e6; 1; 0; 0;\nEND_B\n",
                 "T 1; 8; 3;\nT 2; 14; 4;\nT 3; 3; 0;\n", output);
}

TEST(HOutputs, TopologyFrameIsOneGridOfPermittivity) {
  SolverFolder dir;
  CQorKVHRectNode kernel;
  ASSERT_EQ(RunTask(kernel, dir.Write("t.quz", MediaTask("FILE res;\nTOPOLOGY;\n"))), "Error:no");
  const std::string tt = SolverFolder::Read(dir.Path("res.tt"));
  ASSERT_EQ(tt.compare(0, 41, "#QOR_TopologyOutputFile FormVer2.0 2000\r\n"), 0);
  size_t pos = tt.find("\r\n", tt.find("#QORGROFLD_nY "));
  const int nX = kernel.nX, nY = kernel.nY;
  ASSERT_EQ(tt.size() - pos, (size_t)nY * (2 + 8 * (size_t)nX));  // one grid of raw doubles
  auto at = [&](int x, int y) {
    double v;
    std::memcpy(&v, tt.data() + pos + 2 + (size_t)y * (2 + 8 * (size_t)nX) + 8 * (size_t)x, 8);
    return v;
  };
  EXPECT_EQ(at(18, 8), 1.0);                      // vacuum
  EXPECT_DOUBLE_EQ(at(10, 5), 1 + 16.016 / 4);    // 5 shown as 5.004
  EXPECT_NEAR(at(15, 5), 0.0, 1e-12);              // eps 0: addition -1
}

TEST(HOutputs, FieldFrameHoldsTheLastTimeStep) {
  SolverFolder dir;
  CQorKVHRectNode kernel;
  ASSERT_EQ(RunTask(kernel, dir.Write("f.quz", MediaTask("FILE res;\nFIELDS;\n"))), "Error:no");
  ParsedFrame last;
  ASSERT_TRUE(ParseFrame(ReadBytes(dir.Path("res.ex")), last));
  EXPECT_EQ(last.nT, kernel.nT - 1);
  ASSERT_EQ(last.nX, kernel.nX);
  ASSERT_EQ(last.nY, kernel.nY);
  const int k = (kernel.nT - 1) % 2;
  double peak = 0;
  for (int n = 0; n < kernel.nX * kernel.nY; ++n) {
    ASSERT_EQ(last.values[n], kernel.pdNode[2 * n + k]);
    peak = std::max(peak, std::fabs(last.values[n]));
  }
  EXPECT_GT(peak, 0.0);
}

}  // namespace
