// The viewer's readers on the files a real kernel step writes: the last field frame and the
// topology file with its block list and medium grids.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../kernels/solver/solver_fixture.h"
#include "field_frame.h"
#include "field_frames.h"
#include "topology_file.h"

using namespace halvix;

namespace {

const char* const kParm =
    "LONG_UNIT mm;\nX_MIN 0;\nX_MAX 30;\nY_MIN 0;\nY_MAX 30;\nDELTA 1;\nTIME_UNIT ns;\nTIME 0; 0.02;\n"
    "FREQ_UNIT GHz;\nFREQ 10;\n";

// A guide between two metal walls fed by an input, a dielectric block of addition 1.5 on the
// nodes x = 12 ... 18 mm, y = 8 ... 12 mm, and a metal polyline.
const char* const kTopology =
    "BLOCK 1;\nRECT_STAT METAL; 0; 30; 0; 0.4;\nEND_B\n"
    "BLOCK 2;\nRECT_STAT METAL; 0; 30; 0; 0.4;\nEND_B\n"
    "BLOCK 3;\nINPUT_X ; -100; 100; 0; 1e6; 1; 0; 0;\nEND_B\n"
    "BLOCK 4;\nRECT_STAT 1.5; 0; 6; 0; 4;\nEND_B\n"
    "BLOCK 5;\nPOLYGON_STAT METAL;\nL 0; 0;\nL 4; 0;\nL 4; 3;\nEND_B\n";
const char* const kLinks = "T 1; 0; 2;\nT 2; 0; 25;\nT 3; 5; 0;\nT 4; 12; 8;\nT 5; 20; 14;\n";

TEST(KernelFiles, FrameAndTopologyOfAStep) {
  SolverFolder dir;
  const std::string task = dir.Write("t.quz", OneStep(kParm, kTopology, kLinks, "FILE res;\nTOPOLOGY;\nFIELDS;\n"));
  CQorKVHRectNode kernel;
  ASSERT_EQ(RunTask(kernel, task), "Error:no");

  // The last frame holds the field of the last time step exactly as the kernel has it.
  FieldSeries series;
  QString error;
  ASSERT_TRUE(series.open(QString::fromStdString(dir.Path("res.ex")), &error)) << error.toStdString();
  ASSERT_EQ(series.entries.size(), 1u);
  FieldFrame frame;
  std::vector<double> exact;
  ASSERT_TRUE(series.readFrame(0, &frame, &error, &exact)) << error.toStdString();
  ASSERT_EQ(frame.nX, kernel.nX);
  ASSERT_EQ(frame.nY, kernel.nY);
  EXPECT_EQ(frame.nT, kernel.nT - 1);
  EXPECT_EQ(frame.accuracy, 8);
  // Lengths and times in SI, shown in the task's units by the factors.
  EXPECT_EQ(frame.longUnit, "mm");
  EXPECT_EQ(frame.timeUnit, "ns");
  EXPECT_DOUBLE_EQ(frame.Delta / frame.longFactor, 1.0);
  const int k = (kernel.nT - 1) % 4;
  double peak = 0;
  for (int n = 0; n < kernel.nX * kernel.nY; ++n) {
    ASSERT_EQ(exact[n], kernel.pdNode[6 * n + k]) << n;
    ASSERT_EQ(frame.values[n], (float)exact[n]) << n;
    peak = std::max(peak, std::fabs(exact[n]));
  }
  EXPECT_GT(peak, 0.0);
  EXPECT_EQ(frame.maxAbs, peak);
  EXPECT_EQ(frame.bad, 0);

  TopologyFile topo;
  ASSERT_TRUE(topo.read(QString::fromStdString(dir.Path("res.tt")), &error)) << error.toStdString();
  EXPECT_TRUE(topo.plasmaGrids);  // the X kernel writes all four grids
  EXPECT_EQ(topo.nX, frame.nX);
  EXPECT_EQ(topo.nY, frame.nY);
  // The grid of both files in the same units.
  EXPECT_DOUBLE_EQ(topo.Delta, frame.Delta);
  EXPECT_DOUBLE_EQ(topo.Xmin, frame.Xmin);
  EXPECT_DOUBLE_EQ(topo.Ymin, frame.Ymin);
  const double d = topo.Delta;
  auto eps = [&](int x, int y) { return topo.grid(0)[(size_t)y * topo.nX + x]; };
  EXPECT_EQ(eps(15, 10), 2.5);
  EXPECT_EQ(eps(12, 10), 1.75);
  EXPECT_EQ(eps(12, 8), 1.375);
  EXPECT_EQ(eps(20, 20), 1.0);
  for (int type = 1; type < 4; ++type) EXPECT_EQ(topo.grid(type)[(size_t)10 * topo.nX + 15], 0.0) << type;

  ASSERT_EQ(topo.blocks.size(), 5u);
  const std::vector<BlockBoundary> outlines = buildBoundaries(topo.blocks, frame.Delta, true);
  ASSERT_EQ(outlines.size(), 5u);
  EXPECT_EQ(outlines[0].kind, 101);
  EXPECT_EQ(outlines[2].kind, 102);  // in the lower half along X
  EXPECT_EQ(outlines[2].input, 1);
  EXPECT_EQ(outlines[3].kind, 0);
  EXPECT_EQ(outlines[4].kind, 101);

  // The dielectric's outline runs through the nodes that carry half its addition.
  const BlockBoundary& diel = outlines[3];
  ASSERT_EQ(diel.quads.size(), 4u);
  auto node = [&](double x, double origin) { return (x - origin) / d; };
  const TopQuad& left = diel.quads[0];
  EXPECT_NEAR(node((left.x[0] + left.x[2]) / 2, topo.Xmin), 12, 1e-9);
  EXPECT_NEAR(node(left.y[0] + d / 2, topo.Ymin), 8, 1e-9);
  EXPECT_NEAR(node(left.y[1] - d / 2, topo.Ymin), 12, 1e-9);
  const TopQuad& right = diel.quads[2];
  EXPECT_NEAR(node((right.x[0] + right.x[2]) / 2, topo.Xmin), 18, 1e-9);
  ASSERT_EQ(diel.sizes.size(), 2u);
  EXPECT_NEAR(diel.sizes[0].length / d, 4, 1e-9);
  EXPECT_NEAR(diel.sizes[1].length / d, 6, 1e-9);
  EXPECT_NEAR(diel.linkX.length / d, 12, 1e-9);

  // The metal wall at y = 2 mm, along the whole guide.
  const TopQuad& bottom = outlines[0].quads[3];
  EXPECT_NEAR(node((bottom.y[0] + bottom.y[1]) / 2, topo.Ymin), 2, 1e-9);
  EXPECT_NEAR(node(bottom.x[2] - d / 2, topo.Xmin), 30, 1e-9);

  // The metal polyline: open, so two strips, and a size for every edge and the closing one.
  const BlockBoundary& wall = outlines[4];
  EXPECT_EQ(wall.quads.size(), 2u);
  ASSERT_EQ(wall.sizes.size(), 3u);
  EXPECT_NEAR(wall.sizes[0].length / d, 4, 1e-9);
  EXPECT_NEAR(wall.sizes[1].length / d, 3, 1e-9);
  EXPECT_NEAR(wall.sizes[2].length / d, 5, 1e-9);
  EXPECT_NEAR(node(wall.sizes[1].x1, topo.Xmin), 24, 1e-9);
  EXPECT_NEAR(node(wall.sizes[1].y2, topo.Ymin), 17, 1e-9);

  // The input's marker on the line x = 5 mm.
  std::vector<TopQuad> quads;
  std::vector<TopPort> ports;
  visibleTopology(outlines, frame.Xmin, frame.Xmin + (frame.nX - 1) * d, frame.Ymin,
                  frame.Ymin + (frame.nY - 1) * d, d, TopologyFilter(), &quads, &ports);
  ASSERT_EQ(ports.size(), 1u);
  EXPECT_EQ(ports[0].input, 1);
  EXPECT_NEAR(node(ports[0].x, topo.Xmin), 5, 1e-9);
  EXPECT_FALSE(quads.empty());
}

TEST(KernelFiles, WrittenFramesJoinIntoASeries) {
  SolverFolder dir;
  const std::vector<double> a = {1, -2, 3.5, 4, 5, 6e-300}, b = {-7, 8, 9, 10, 11, 1e300};
  QorFieldFrameHeader h = QorGridHeader(4, 2e-12, 0.002, -0.01, 0.02, 3, 2, nullptr);
  const std::string one = dir.Path("one.ex"), two = dir.Path("two.ex");
  ASSERT_TRUE(QorWriteFieldFrame(one.c_str(), h, a.data(), 1, ""));
  h.nT = 5;
  ASSERT_TRUE(QorWriteFieldFrame(two.c_str(), h, b.data(), 1, ""));
  const std::string series = dir.Write("s.frames", SolverFolder::Read(one) + SolverFolder::Read(two));

  FieldSeries s;
  QString error;
  ASSERT_TRUE(s.open(QString::fromStdString(series), &error)) << error.toStdString();
  ASSERT_EQ(s.entries.size(), 2u);
  FieldFrame f;
  std::vector<double> exact;
  ASSERT_TRUE(s.readFrame(1, &f, &error, &exact)) << error.toStdString();
  EXPECT_EQ(f.nT, 5);
  EXPECT_EQ(f.time, 2e-12);
  EXPECT_EQ(f.Delta, 0.002);
  EXPECT_EQ(f.Xmin, -0.01);
  EXPECT_EQ(f.Ymin, 0.02);
  EXPECT_EQ(exact, b);
  EXPECT_EQ(f.max, 1e300);
  EXPECT_EQ(f.bad, 0);
  ASSERT_TRUE(s.readFrame(0, &f, &error, &exact));
  EXPECT_EQ(exact, a);

  // A frame printed as text under the header's accuracy 8 is refused, not misread.
  ASSERT_TRUE(QorWriteFieldFrame(one.c_str(), h, b.data(), 1, "%g"));
  EXPECT_FALSE(readFieldFile(QString::fromStdString(one), &f, &error));
  EXPECT_EQ(error, "when read data file");
  ASSERT_TRUE(QorWriteFieldFrame(one.c_str(), h, b.data(), 1, "%14.6e"));
  EXPECT_FALSE(readFieldFile(QString::fromStdString(one), &f, &error));
  EXPECT_EQ(error, "bad data file: no CR LF after data row 1 of 2 (text format or damaged file)");
}

}  // namespace
