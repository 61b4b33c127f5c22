// Placement rules of expression, metal and absorber blocks on small grids.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "solver_fixture.h"

namespace {

const char* const kParm =
    "LONG_UNIT mm;\nX_MIN 0;\nX_MAX 29;\nY_MIN 0;\nY_MAX 19;\nDELTA 1;\nTIME_UNIT ns;\nTIME 0; 0.01;\n"
    "FREQ_UNIT GHz;\nFREQ 10;\n";

// Builds the grid of one block linked at (x0, y0) mm; the block model of it.
struct OneBlock {
  SolverFolder dir;
  CQorKVHRectNode kernel;
  std::string message;
  OneBlock(const std::string& body, int x0, int y0) {
    std::string task = dir.Write("t.quz", OneStep(kParm, "BLOCK 1;\n" + body + "END_B\n",
                                                  "T 1; " + std::to_string(x0) + "; " + std::to_string(y0) + ";\n",
                                                  "FILE res;\n"));
    kernel.ReadData(task.c_str(), 1);
    kernel.bRun = 1;
    kernel.InitKernel();
    message = kernel.GetErrorMessage();
  }
  const CQorKVHNodeDiel& d() const { return kernel.pcDiel[0]; }
  std::pair<int, int> At(int64_t i) const {
    return {(int)(d().pNode[i].nNode % kernel.nX), (int)(d().pNode[i].nNode / kernel.nX)};
  }
};

TEST(Placement, OneColumnRectangleWeights) {
  OneBlock b("RECT_MOVE 1; 0; 0.4; 0; 4;\n", 5, 5);
  ASSERT_EQ(b.message, "Error:no");
  ASSERT_EQ(b.d().nNumNode, 5);
  const double expected[5] = {0.125, 0.25, 0.25, 0.25, 0.125};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(b.At(i), std::make_pair(5, 5 + i));
    EXPECT_DOUBLE_EQ(b.d().pNode[i].dWeight, expected[i]);
  }
  // The moving block keeps its records; its value went into the input array with them.
  EXPECT_DOUBLE_EQ(b.kernel.pdCoef[6 * (7 * b.kernel.nX + 5) + 1], 4 * 0.25);
}

TEST(Placement, FullRingSectorTakesEveryAngle) {
  OneBlock b("CIRCLE_MOVE 1; 0; 3; 0; 6.283185307;\n", 10, 10);
  ASSERT_EQ(b.message, "Error:no");
  EXPECT_EQ(b.d().nNumNode, 29);  // grid points with x^2 + y^2 <= 9
  std::set<std::pair<int, int>> nodes;
  for (int64_t i = 0; i < b.d().nNumNode; ++i) nodes.insert(b.At(i));
  EXPECT_TRUE(nodes.count({12, 9}));  // angle just below 2 pi after the correction
}

TEST(Placement, MetalPolygonOutlineIsAnOpenStaircase) {
  for (const char* body : {"POLYGON_STAT METAL;\nL 0; 0;\nL 3; 1;\nL 3; 4;\n",
                           "POLYGON_STAT METAL;\nL 0; 0;\nL 3; 1;\nL 3; 1;\nL 3; 4;\n"}) {
    OneBlock b(body, 5, 5);
    ASSERT_EQ(b.message, "Error:no") << body;
    std::vector<std::pair<int, int>> got;
    for (int64_t i = 0; i < b.d().nNumNode; ++i) got.push_back(b.At(i));
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{5, 5}, {6, 5}, {7, 5}, {8, 5}, {8, 6}, {8, 7}, {8, 8}}))
        << body;  // the end vertex (8, 9) is not listed: the outline is not closed
  }
}

TEST(Placement, MetalRectangleKeepsItsRepeatedCorners) {
  OneBlock b("RECT_STAT METAL; 0; 2; 0; 2;\n", 5, 5);
  ASSERT_EQ(b.message, "Error:no");
  EXPECT_EQ(b.d().nNumNode, 2 * (3 + 3 - 1));
}

TEST(Placement, SideCodesFromTheNeighbourhood) {
  CQorKVH_IndanParam parm;
  CQorLibError e;
  for (const char* line : {"X_MIN 0;", "X_MAX 9;", "Y_MIN 0;", "Y_MAX 9;", "DELTA 1;", "TIME 0; 1;", "FREQ 1;"}) {
    CString l = line;
    parm.Read(l, e);
  }
  parm.IsCorrectly(e);
  ASSERT_FALSE(e.IsError()) << e.GetErrorMessage();
  const int nX = parm.CalcnX();
  // A 3 x 3 square without its top-right node, and one node alone.
  std::vector<std::pair<int, int>> cells = {{2, 2}, {3, 2}, {4, 2}, {2, 3}, {3, 3}, {4, 3}, {2, 4}, {3, 4}, {7, 7}};
  CQorKVHNodeDiel d;
  d.nType = 100;
  d.nNumNode = (int64_t)cells.size();
  d.pNode = new sDielNode[cells.size()]{};
  for (size_t i = 0; i < cells.size(); ++i) d.pNode[i].nNode = cells[i].second * nX + cells[i].first;
  d.SetAbsorberNodeType(parm);
  std::map<std::pair<int, int>, int> code;
  for (size_t i = 0; i < cells.size(); ++i) code[cells[i]] = d.pNode[i].nType;
  EXPECT_EQ((code[{3, 3}]), 22);  // all four neighbours, no node at (x + 1, y + 1)
  EXPECT_EQ((code[{2, 2}]), 6);
  EXPECT_EQ((code[{3, 2}]), 7);
  EXPECT_EQ((code[{4, 3}]), 9);
  EXPECT_EQ((code[{7, 7}]), 16);
}

}  // namespace
