// Node coefficients from the media, absorber and magnetic-wall frames with their side codes,
// the wall update and the port profile.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "solver_fixture.h"

namespace {

const char* const kParm =
    "LONG_UNIT mm;\nX_MIN 0;\nX_MAX 29;\nY_MIN 0;\nY_MAX 19;\nDELTA 1;\nTIME_UNIT ns;\nTIME 0; 0.01;\n"
    "FREQ_UNIT GHz;\nFREQ 10;\n";

// Reads a one-step task and builds its grid without running it.
struct Built {
  SolverFolder dir;
  CQorKVHRectNode kernel;
  std::string Build(const std::string& topo, const std::string& links) {
    std::string task = dir.Write("t.quz", OneStep(kParm, topo, links, "FILE res;\n"));
    kernel.ReadData(task.c_str(), 1);
    if (kernel.IsError()) return kernel.GetErrorMessage();
    kernel.bRun = 1;
    kernel.InitKernel();
    return kernel.GetErrorMessage();
  }
  const double* Coef(int column, int row) const { return kernel.pdCoef + 6 * ((size_t)row * kernel.nX + column); }
};

TEST(NodeCoefficients, DielectricStubsAvoidSixteen) {
  for (auto [eps, c1] : std::map<std::string, double>{{"3.999", 15.984}, {"4", 16.016}, {"4.003", 16.016}, {"3.9", 15.6}}) {
    Built b;
    ASSERT_EQ(b.Build("BLOCK 1;\nRECT_STAT " + eps + "; 0; 6; 0; 6;\nEND_B\n", "T 1; 10; 5;\n"), "Error:no");
    const double* c = b.Coef(13, 8);
    EXPECT_DOUBLE_EQ(c[1], c1) << eps;
    EXPECT_DOUBLE_EQ(c[0], 2 / (c1 + 4)) << eps;
    EXPECT_EQ(c[4], -2);
    EXPECT_EQ(b.Coef(2, 2)[0], 0.5);  // free space
  }
}

TEST(NodeCoefficients, NegativeAdditionIsAPlasmaAndNIsItsOwnSlot) {
  Built b;
  ASSERT_EQ(b.Build("BLOCK 1;\nRECT_STAT -1; 0; 6; 0; 6;\nEND_B\n"
                    "BLOCK 2;\nRECT_STAT_N 1e16; 0; 6; 0; 6;\nEND_B\n",
                    "T 1; 2; 2;\nT 2; 15; 5;\n"),
            "Error:no");
  const double* c = b.Coef(5, 5);
  EXPECT_LT(c[1], 0);      // omega_pe^2 = omega^2
  EXPECT_LT(c[4], 2);
  EXPECT_EQ(c[3], 0);      // B = 0: no gyrotropic coupling
  const double* p = b.Coef(18, 8);
  EXPECT_LT(p[1], 0);      // N went into the concentration slot, not into epsilon
  EXPECT_EQ(p[2], 0);
}

// Side codes of the records of one block, by (column, row).
std::map<std::pair<int, int>, int> Codes(const CQorKVHNodeDiel& d, int nX) {
  std::map<std::pair<int, int>, int> m;
  for (int64_t i = 0; i < d.nNumNode; ++i)
    m[{(int)(d.pNode[i].nNode % nX), (int)(d.pNode[i].nNode / nX)}] = d.pNode[i].nType;
  return m;
}

TEST(BoundaryBlocks, AbsorberFrameTwoStepsHigh) {
  Built b;
  ASSERT_EQ(b.Build("BLOCK 1;\nRECT_STAT ABSORBER; 0; 6; 0; 2;\nEND_B\n", "T 1; 10; 8;\n"), "Error:no");
  auto codes = Codes(b.kernel.pcDiel[0], b.kernel.nX);
  EXPECT_EQ(b.kernel.pcDiel[0].nNumNode, 7 * 3);  // repeats removed: every node once
  for (int x = 11; x <= 15; ++x) EXPECT_EQ((codes[{x, 9}]), 16);
  EXPECT_EQ((codes[{10, 8}]), 6);
  EXPECT_EQ((codes[{12, 8}]), 7);
  EXPECT_EQ((codes[{16, 8}]), 3);
  EXPECT_EQ((codes[{10, 10}]), 12);
  EXPECT_EQ((codes[{16, 10}]), 9);
  EXPECT_EQ((codes[{10, 9}]), 14);
  EXPECT_EQ((codes[{16, 9}]), 11);
  double theta = 4.442882938157244 * 1e-3 * 10e9 / 299792458;
  EXPECT_DOUBLE_EQ(b.kernel.pcDiel[0].pNode[0].dWeight, std::sin(std::acos(2 * std::cos(theta) - 1)) / std::sin(theta));
}

TEST(BoundaryBlocks, MagneticWallAlongTheBottomBorder) {
  Built b;
  ASSERT_EQ(b.Build("BLOCK 1;\nRECT_STAT MAGNETIC; 0; 10; 0; 3;\nEND_B\n", "T 1; 5; 0;\n"), "Error:no");
  auto codes = Codes(b.kernel.pcDiel[0], b.kernel.nX);
  // The frame keeps off the outermost row: its bottom row is row 1, next to the border.
  for (int x = 6; x <= 14; ++x) EXPECT_EQ((codes[{x, 1}]), 15) << x;
}

TEST(BoundaryBlocks, WallSideUpdateAndBadCodes) {
  // A magnetic side record (code 7) with load 0 in free space: (u4 + (u1 + u3) / 2) - prev.
  CQorKVHNodeDiel d;
  d.nType = 107;
  d.nNumNode = 1;
  d.pNode = new sDielNode[1]{};
  const int nX = 3;
  double state[6 * 9] = {};
  double coef[6 * 9] = {};
  const int n = 4, c = 3;  // centre node; phase 0 reads word 3
  state[6 * (n - 1) + c] = 1;
  state[6 * (n + 1) + c] = 3;
  state[6 * (n - nX) + c] = 5;
  state[6 * (n + nX) + c] = 100;  // inside the block: not used by code 7
  d.pNode[0].nNode = n;
  d.pNode[0].nType = 7;
  d.pNode[0].dState[0] = 0.5;
  d.RunBlockNode(state, coef, nX, 6 * 9);
  EXPECT_DOUBLE_EQ(state[6 * n + 0], 5 + 0.5 * (1 + 3) - 0.5);
  EXPECT_EQ(d.pNode[0].dState[0], state[6 * n + c]);
  d.pNode[0].nType = 5;
  d.RunBlockNode1(state, coef, nX, 6 * 9);
  EXPECT_STREQ(d.GetError()->GetErrorMessage(), "Bad Absorber or Magnetic Type 0101");
}

TEST(Ports, HalfSineProfileIsNormalised) {
  Built b;
  ASSERT_EQ(b.Build("BLOCK 1;\nINPUT_X ; -100; 100; 0; 1e6; 1; 0; 0;\nEND_B\n", "T 1; 5; 0;\n"), "Error:no");
  const CQorKVHNodeDiel& p = b.kernel.pcDiel[0];
  ASSERT_EQ(p.nNumNode, 17);  // rows 2 .. 18 of a box ending at 20 mm
  EXPECT_EQ(p.pNode[0].dWeight, 0.0);
  EXPECT_NEAR(p.pNode[16].dWeight, 0.0, 1e-9 * p.pNode[8].dWeight);
  double sum = 0;
  for (int j = 0; j < 17; ++j) sum += p.pNode[j].dWeight * p.pNode[j].dWeight;
  EXPECT_NEAR(sum * p.dYInput * 1e-6, 1.0, 1e-12);
  EXPECT_NEAR(p.pNode[4].dWeight / p.pNode[8].dWeight, std::sin(M_PI / 4), 1e-9);
}

}  // namespace
