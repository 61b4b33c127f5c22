// Permittivity grid files of "FILE " blocks in the H kernel: the values land in the H node
// coefficients, float and double values, the step tolerance and records outside the box.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "hkernel_fixture.h"

namespace {

struct EpsFile {
  std::string kind = "RECT_STAT ";
  double delta = 1e-3, xmin = 0, ymin = 0;
  int nx = 3, ny = 2, accuracy = 8;
  int points = -1;  // default nx * ny
};

// Values 1 + column + 10 * row, node numbers row * nx + column.
void WriteEps(const std::string& path, const EpsFile& e) {
  const int points = e.points < 0 ? e.nx * e.ny : e.points;
  std::string text;
  char line[256];
  text += "#BorixKVH_planar_DistributionDielectricPermeability_File_V2.00 2000\r\n";
  text += "#TopologyPrimitiv " + e.kind + "\r\n";
  std::snprintf(line, sizeof line, "#dDelta %.17g\r\n#Xmin %lg\r\n#Ymin %lg\r\n#nX %d\r\n#nY %d\r\n#nPoint %d\r\n",
                e.delta, e.xmin, e.ymin, e.nx, e.ny, points);
  text += line;
  text += "#nAccuracy " + std::to_string(e.accuracy) + "\r\n#sNodeFormat NULL\r\n#sValueFormat NULL\r\n";
  for (int n = 0; n < points; ++n) {
    const double v = 1 + n % e.nx + 10 * (n / e.nx);
    if (e.accuracy == 4) {
      const float f = (float)v;
      text.append((const char*)&f, 4);
    } else {
      text.append((const char*)&v, 8);
    }
    const int32_t node = n;
    text.append((const char*)&node, 4);
  }
  std::ofstream(path, std::ios::binary) << text;
}

// A task whose block 1 reads `name`, linked at (5, 4) mm of the 20 x 10 mm box.
std::string FileTask(const std::string& name) {
  return OneStep(SmallParm(), "BLOCK 1;\nFILE " + name + ";\nEND_B\n", "T 1; 5; 4;\n", "FILE d;\n");
}

TEST(HEpsReader, ValuesOfARelativeFileNameComeFromTheTaskFolder) {
  SolverFolder dir;
  WriteEps(dir.Path("grid.eps"), EpsFile{});
  CQorKVHRectNode kernel;
  // The working folder is not the task folder.
  ASSERT_EQ(Prepare(kernel, dir.Write("d.quz", FileTask("grid"))), "Error:no");
  EXPECT_DOUBLE_EQ(CoefY(kernel, 5, 4), 4 * 1.0);
  EXPECT_DOUBLE_EQ(CoefY(kernel, 7, 4), 4 * 3.0);
  EXPECT_DOUBLE_EQ(CoefY(kernel, 6, 5), 4 * 12.0);
  EXPECT_EQ(CoefY(kernel, 8, 4), 0.0);
  EXPECT_EQ(kernel.cTiming.cur.nEpsRead, 1);
  // The block's extent is the file's.
  CQorKVH_BlockList* b = kernel.GetTopology()->GetBlockList();
  EXPECT_DOUBLE_EQ(b->GetXmax(), 2e-3);
  EXPECT_DOUBLE_EQ(b->GetYmax(), 1e-3);
}

TEST(HEpsReader, FloatValuesAreWidened) {
  SolverFolder dir;
  EpsFile e;
  e.accuracy = 4;
  WriteEps(dir.Path("grid.eps"), e);
  CQorKVHRectNode kernel;
  ASSERT_EQ(Prepare(kernel, dir.Write("d.quz", FileTask("grid.eps"))), "Error:no");
  EXPECT_DOUBLE_EQ(CoefY(kernel, 6, 5), 4 * 12.0);
}

TEST(HEpsReader, BadFilesAreRefusedWithTheirCause) {
  struct Case {
    EpsFile file;
    const char* message;  // %s the file, block 1
  };
  auto with = [](auto change) {
    EpsFile e;
    change(e);
    return e;
  };
  const Case cases[] = {
      {with([](EpsFile& e) { e.delta = 1e-3 * (1 + 2e-5); }),
       "bad {#PARAM delta = 0.001} != {delta = 0.00100002} in diel.data file {%s} for block 1"},
      {with([](EpsFile& e) { e.accuracy = 2; }), "nAccuracy = 2 != 4 and != 8 for block 1"},
      {with([](EpsFile& e) { e.xmin = 0.05; }), "Xmax < Xmin for block 1"},
      {with([](EpsFile& e) { e.ymin = -0.01; }), "nNumNode < 1 for block 1"},  // every record below the box
      {with([](EpsFile& e) { e.nx = 0; }), "nX = 0 < 1 for block 1"},
  };
  for (const Case& c : cases) {
    SolverFolder dir;
    WriteEps(dir.Path("grid.eps"), c.file);
    CQorKVHRectNode kernel;
    char expected[512];
    std::snprintf(expected, sizeof expected, c.message, dir.Path("grid.eps").c_str());
    EXPECT_EQ(Prepare(kernel, dir.Write("d.quz", FileTask("grid"))), expected);
  }
  // Within the step tolerance of 1e-5 a file is taken.
  SolverFolder dir;
  WriteEps(dir.Path("grid.eps"), with([](EpsFile& e) { e.delta = 1e-3 * (1 + 5e-6); }));
  CQorKVHRectNode kernel;
  EXPECT_EQ(Prepare(kernel, dir.Write("d.quz", FileTask("grid"))), "Error:no");
}

}  // namespace
