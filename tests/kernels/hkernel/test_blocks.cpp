// H block nodes on hand-made records: metal, absorber side codes, repeated records, and the
// absorber loads taken from the medium of their nodes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "hkernel_fixture.h"

namespace {

const int kNX = 6;

// A block model of the given type over hand-made records (node, side code, load, saved value).
struct Rec {
  int64_t node;
  int code;
  double load, saved;
};
void MakeBlock(CQorKVHNodeDiel& d, int type, const std::vector<Rec>& recs) {
  d.DeleteData();
  d.nType = type;
  d.nNumNode = (int64_t)recs.size();
  d.pNode = new sDielNode[recs.size()];
  std::memset(d.pNode, 0, sizeof(sDielNode) * recs.size());
  for (size_t i = 0; i < recs.size(); ++i) {
    d.pNode[i].nNode = recs[i].node;
    d.pNode[i].nType = recs[i].code;
    d.pNode[i].dWeight = recs[i].load;
    d.pNode[i].dState[0] = recs[i].saved;
  }
}

// A 6 x 6 grid of two values a node: value 0 = 100 + n, value 1 = n; vacuum coefficients.
struct Grid {
  std::vector<double> v = std::vector<double>(72), c = std::vector<double>(72);
  Grid() {
    for (int n = 0; n < 36; ++n) {
      v[2 * n] = 100 + n;
      v[2 * n + 1] = n;
      c[2 * n] = 0;
      c[2 * n + 1] = 0.5;
    }
  }
};

TEST(HBlocks, MetalClearsTheValueOfItsPhase) {
  Grid g;
  CQorKVHNodeDiel d;
  MakeBlock(d, 101, {{14, 101, 1, 0}, {15, 101, 1, 0}});
  d.RunBlockNode1(g.v.data(), g.c.data(), kNX, 72);
  EXPECT_EQ(g.v[2 * 14 + 1], 0.0);
  EXPECT_EQ(g.v[2 * 14], 114.0);
  d.RunBlockNode(g.v.data(), g.c.data(), kNX, 72);
  EXPECT_EQ(g.v[2 * 15], 0.0);
}

TEST(HBlocks, SideCodesWithoutAnUpdateAndThinLines) {
  Grid g;
  CQorKVHNodeDiel d;
  // 15 and 16 clear the node, 17 to 20 leave it as the sweep left it.
  MakeBlock(d, 100, {{14, 15, 1, 0}, {15, 16, 1, 0}, {20, 17, 1, 0}});
  d.RunBlockNode(g.v.data(), g.c.data(), kNX, 72);
  EXPECT_EQ(g.v[2 * 14], 0.0);
  EXPECT_EQ(g.v[2 * 15], 0.0);
  EXPECT_EQ(g.v[2 * 20], 120.0);
  EXPECT_EQ(d.pNode[2].dState[0], 20.0);  // the saved value is the other level's
  // A line one node thick (left and right neighbours only) cannot be an absorber.
  MakeBlock(d, 107, {{14, 5, 1, 0}});
  d.RunBlockNode(g.v.data(), g.c.data(), kNX, 72);
  EXPECT_STREQ(d.GetError()->GetErrorMessage(), "Bad Absorber or Magnetic Type 0101");
}

TEST(HBlocks, RepeatedRecordOfANodeLastOneWins) {
  Grid a, b;
  CQorKVHNodeDiel one, two;
  MakeBlock(one, 100, {{14, 7, 0.8, 3.0}});
  MakeBlock(two, 100, {{14, 7, 0.5, 1.0}, {14, 7, 0.8, 3.0}});
  one.RunBlockNode(a.v.data(), a.c.data(), kNX, 72);
  two.RunBlockNode(b.v.data(), b.c.data(), kNX, 72);
  EXPECT_EQ(a.v, b.v);
  EXPECT_NE(a.v[2 * 14], 114.0);
  EXPECT_EQ(two.pNode[0].dState[0], 14.0);
  EXPECT_EQ(two.pNode[1].dState[0], 14.0);
}

// The absorber load matches a plane wave in the node's own medium, when the wave propagates.
TEST(HBlocks, AbsorberLoadFollowsTheMedium) {
  SolverFolder dir;
  char parm[512];
  std::snprintf(parm, sizeof parm,
                "LONG_UNIT mm;\nX_MIN 0;\nX_MAX 20;\nY_MIN 0;\nY_MAX 10;\nDELTA 1;\nTIME_UNIT ns;\nTIME 0; 0.2;\n"
                "FREQ_UNIT Hz;\nFREQ %.17g;\n",
                0.1 * 299792458 / (4.442882938157244 * 1e-3));
  CQorKVHRectNode kernel;
  kernel.ReadData(dir.Write("a.quz", OneStep(parm, "BLOCK 1;\nRECT_STAT 1; 0; 4; 0; 4;\nEND_B\n", "T 1; 8; 3;\n",
                                              "FILE a;\n")).c_str(), 1);
  ASSERT_FALSE(kernel.IsError()) << kernel.GetErrorMessage();
  CQorKVH_IndanParam& parmModel = *kernel.GetParam();
  const double theta = 4.442882938157244 * parmModel.dGetDelta() * parmModel.dGetFreq() / 299792458;
  ASSERT_NEAR(theta, 0.1, 1e-12);
  std::vector<double> coef = {-1, 0, 16, 0, 0, 0};
  CQorKVHNodeDiel d;
  MakeBlock(d, 100, {{0, 7, 0.7, 0}, {1, 7, 0.7, 0}, {2, 7, 0.7, 0}});
  d.SetAbsorberLoadByMedium(parmModel, coef.data(), 2, 0, 3);
  EXPECT_EQ(d.nAbsorberNoWave, 1);
  EXPECT_EQ(d.pNode[0].dWeight, 0.7);  // Y = -1: no wave, the vacuum load stays
  EXPECT_NEAR(d.pNode[1].dWeight, std::sin(std::acos(10 * std::cos(theta) - 9)) / std::sin(theta), 1e-12);
  EXPECT_EQ(d.pNode[2].dWeight, 0.7);  // vacuum: the rasteriser's load
}

}  // namespace
