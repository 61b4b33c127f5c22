#include <gtest/gtest.h>


#include <cmath>

#include "field_frame.h"
#include "halvix_files.h"
#include "test_folders.h"
#include "topology_file.h"

using namespace halvix;

namespace {

const double kPi = 3.14159265358979323846;

// One block record as the kernel's block list writes it.
std::string Record(const std::string& type, const std::string& eps, const std::string& numbers,
                   const std::string& points = "") {
  return type + "\n" + eps + "\n\n\n\n" + numbers + "\n" + points;
}

std::string Grids(int nX, int nY, int count, double base) {
  std::string s;
  for (int g = 0; g < count; ++g)
    for (int y = 0; y < nY; ++y) {
      s += "\r\n";
      for (int x = 0; x < nX; ++x) {
        const double v = base * (g + 1) + y * nX + x;
        s.append(reinterpret_cast<const char*>(&v), 8);
      }
    }
  return s;
}

std::string Keys(int nX, int nY) {
  return "\r\n#QORGROFLD_nT 3\r\n#QORGROFLD_Time 2e-12\r\n#QORGROFLD_Delta 0.5\r\n#QORGROFLD_Xmin -1\r\n"
         "#QORGROFLD_Ymin 0.25\r\n#QORGROFLD_nX " +
         std::to_string(nX) + "\r\n#QORGROFLD_nY " + std::to_string(nY);
}

std::string TopText(const std::string& records, int nX = 3, int nY = 2, int grids = 4) {
  return "#QOR_TopologyOutputFile FormVer2.0 2000\r\n#BlockListBegin\n" + records + "#BlockListEnd" + Keys(nX, nY) +
         Grids(nX, nY, grids, 10);
}

const std::string kRecords = Record("RECT_STAT ", "METAL", "1 4 2 0.5 3 1 1 0 101 0") +
                             Record("POLYGON_STAT ", "2.5*x", "0 0 0 0 0 0 2 0 0 3", "0 0\n1 0\n1 2\n") +
                             Record("INPUT_X ", "", "0 1 -1 2 0 0 0 0 102 0") +  // block 0: dropped
                             Record("INPUT_Y ", "", "0 1 -1 2 0 0 3 0 104 0");

class TopologyTest : public ::testing::Test {
 protected:
  QString Write(const std::string& bytes) {
    const QString path = dir.filePath(QString("t%1.tt").arg(++count));
    EXPECT_TRUE(WriteFile(path, bytes));
    return path;
  }
  qortest::TempDir dir;
  int count = 0;
};

TEST_F(TopologyTest, BlocksKeysAndGrids) {
  TopologyFile t;
  QString error;
  ASSERT_TRUE(t.read(Write(TopText(kRecords)), &error)) << error.toStdString();
  ASSERT_EQ(t.blocks.size(), 3u);
  const TopBlock& r = t.blocks[0];
  EXPECT_EQ(r.csBlock, "RECT_STAT ");
  EXPECT_EQ(r.csEpsExpr, "METAL");
  EXPECT_EQ(r.csVx, "");
  EXPECT_EQ(r.X0, 1);
  EXPECT_EQ(r.Xmax, 4);
  EXPECT_EQ(r.Xmin, 2);
  EXPECT_EQ(r.Y0, 0.5);
  EXPECT_EQ(r.Ymax, 3);
  EXPECT_EQ(r.Ymin, 1);
  EXPECT_EQ(r.nBlock, 1);
  EXPECT_EQ(r.nType, 101);
  const TopBlock& p = t.blocks[1];
  EXPECT_EQ(p.csEpsExpr, "2.5*x");
  EXPECT_EQ(p.pX, (std::vector<double>{0, 1, 1}));
  EXPECT_EQ(p.pY, (std::vector<double>{0, 0, 2}));
  EXPECT_EQ(t.blocks[2].nBlock, 3);
  EXPECT_EQ(t.nT, 3);
  EXPECT_EQ(t.time, 2e-12);
  EXPECT_EQ(t.Delta, 0.5);
  EXPECT_EQ(t.Xmin, -1);
  EXPECT_EQ(t.Ymin, 0.25);
  EXPECT_EQ(t.nX, 3);
  EXPECT_EQ(t.nY, 2);
  EXPECT_TRUE(t.plasmaGrids);
  EXPECT_EQ(t.epsGrid, (std::vector<double>{10, 11, 12, 13, 14, 15}));
  for (int type = 0; type < 4; ++type) EXPECT_EQ(t.grid(type)[0], 10.0 * (type + 1)) << type;
  EXPECT_EQ(t.grid(7), t.epsGrid);

  // A file of the H kernel: the ε grid alone; the same for a short plasma grid.
  for (const std::string& tail : {std::string(), Grids(3, 2, 1, 20).substr(0, 20)}) {
    ASSERT_TRUE(t.read(Write(TopText(kRecords, 3, 2, 1) + tail), &error));
    EXPECT_FALSE(t.plasmaGrids);
    EXPECT_EQ(t.grid(2), t.epsGrid);
    EXPECT_TRUE(t.nGrid.empty() && t.yGrid.empty() && t.bGrid.empty());
  }
  // Text grids are taken byte for byte: only their length matters.
  ASSERT_TRUE(t.read(Write(TopText("", 2, 2, 0) + "\r\n1.0000000000001.0\r\n2.0000000000002.0"), &error));
  EXPECT_TRUE(t.blocks.empty());
  EXPECT_EQ(t.epsGrid.size(), 4u);
}

TEST_F(TopologyTest, Failures) {
  const std::string good = TopText(kRecords);
  const struct {
    std::string bytes;
    bool allocation;
  } cases[] = {
      {"", false},
      {With(good, "FormVer2.0", "FormVer2.1"), false},
      {With(good, "#BlockListBegin", "#BlockList"), false},
      {With(good, "0 0 0 0 0 0 2 0 0 3", "0 0 0 0 0 0 2 0 0"), false},  // nine numbers
      {With(good, "1 4 2 0.5 3 1 1 0 101 0", "nan 4 2 0.5 3 1 1 0 101 0"), false},
      {With(good, "1 4 2 0.5 3 1 1 0 101 0", "1 4 2 0.5 3 x 1 0 101 0"), false},  // Ymin
      {With(good, "1 0\n1 2\n", "1 0\n1 y\n"), false},
      {With(good, "1 0\n1 2\n", "1 0\n"), false},  // a point short: the next record is out of step
      {good.substr(0, good.find("#BlockListEnd")), false},
      {With(good, "#BlockListEnd\r\n", "#BlockListEnd\r\nstray\r\n"), false},
      {With(good, "#QORGROFLD_Xmin -1\r\n", ""), false},
      {TopText(kRecords, 3, 2, 0) + "\r\n" + std::string(49, '1'), false},  // ε grid a byte short
      {TopText(kRecords, 1, 5, 1), true},
      {TopText(kRecords, 5, 1, 1), true},
  };
  for (const auto& c : cases) {
    TopologyFile t;
    QString error;
    const QString path = Write(c.bytes);
    EXPECT_FALSE(t.read(path, &error)) << c.bytes;
    EXPECT_EQ(error, "Bad topology file " + path +
                         (c.allocation ? " - allocation memory error nX or nY < 2, or nX*nY < 4" : ""));
  }
  TopologyFile t;
  QString error;
  EXPECT_TRUE(t.read(Write(TopText(kRecords, 2, 2, 1)), &error));
  const QString missing = dir.filePath("none.tt");
  EXPECT_FALSE(t.read(missing, &error));
  EXPECT_EQ(error, "Can't open topology file " + missing);
  // A huge grid in a small file is refused without trying to allocate it.
  EXPECT_FALSE(t.read(Write(TopText(kRecords, 2000000000, 2000000000, 0)), &error));
  // A grid step that is not a positive number is refused.
  for (const char* delta : {"0", "-0.5", "inf", "nan"}) {
    const QString path = Write(With(good, "Delta 0.5", std::string("Delta ") + delta));
    EXPECT_FALSE(t.read(path, &error)) << delta;
    EXPECT_EQ(error, "Bad topology file " + path + " - grid step Delta = " + delta + " is not a positive number");
  }
}

// Outlines are bounded by the grid they are drawn on: a polygon's points are refused before they
// are read, against the field's grid or, with no field known, the file's own; circle strips are
// counted with the width they are built with, exactly as many as are built.
TEST_F(TopologyTest, OutlinesAreBoundedByTheGrid) {
  std::string points;
  for (int i = 0; i < 5000; ++i) points += std::to_string(i % 3) + " " + std::to_string(i % 2) + "\n";
  const std::string polygon = Record("POLYGON_STAT ", "METAL", "0 0 0 0 0 0 1 0 101 5000", points);
  for (const int field : {3, 0}) {
    TopologyFile t;
    QString error;
    const QString path = Write(TopText(polygon, 3, 2, 1));
    EXPECT_FALSE(t.read(path, &error, field, field ? 2 : 0));
    EXPECT_EQ(error, "Bad topology file " + path +
                         " - the outlines need 5000 strips, more than 4108 for a grid of 3 x 2 nodes");
  }
  TopologyFile t;
  QString error;
  EXPECT_TRUE(t.read(Write(TopText(polygon, 30, 30, 1)), &error, 30, 30)) << error.toStdString();

  const std::string ring = Record("CIRCLE_STAT ", "", "0 2 1 0 6.28 0 1 0 101 0");
  const QString path = Write(TopText(ring, 3, 2, 1));
  ASSERT_TRUE(t.read(path, &error)) << error.toStdString();
  for (const double width : {0.5, 0.001}) {
    size_t built = 0;
    for (const BlockBoundary& o : buildBoundaries(t.blocks, width, true)) built += o.quads.size();
    EXPECT_EQ(outlineStripCount(t.blocks, width), (qint64)built) << width;
  }
  EXPECT_TRUE(outlinesFitGrid(t.blocks, 0.5, 3, 2, path, &error));
  // The same ring drawn with a thousand times finer strips needs more than a 3 x 2 grid allows.
  EXPECT_FALSE(outlinesFitGrid(t.blocks, 0.001, 3, 2, path, &error));
  EXPECT_EQ(error,
            "Bad topology file " + path + " - the outlines need 18841 strips, more than 4108 for a grid of 3 x 2 nodes");
  // 40 records of radius 1e9 (2.5 KB) would ask for gigabytes of strips.
  std::string huge;
  for (int i = 0; i < 40; ++i) huge += Record(i % 2 ? "CIRCLE_STAT_N " : "CIRCLE_MOVE ", "", "0 1e9 0 0 6.28 0 1 0 101 0");
  ASSERT_TRUE(t.read(Write(TopText(huge, 3, 2, 1)), &error));
  EXPECT_FALSE(outlinesFitGrid(t.blocks, t.Delta, 3, 2, path, &error));

  // A /proc file reports no size and reads on for gigabytes: its first line ends the reading.
  const QString proc = dir.filePath("proc.tt");
  ASSERT_TRUE(QFile::link("/proc/self/pagemap", proc));
  QorUserFileDevice file;
  ASSERT_TRUE(file.Open(proc, topologyBytesBound(6, 2)));
  EXPECT_FALSE(t.read(&file, proc, &error));
  EXPECT_EQ(error, "Bad topology file " + proc);
  EXPECT_LE(file.BytesRead(), 1 << 16);
}

TopBlock Block(const char* type, int nType, double X0, double Y0, double Xmin, double Xmax, double Ymin, double Ymax,
               int number = 1) {
  TopBlock b;
  b.csBlock = type;
  b.nType = nType;
  b.X0 = X0;
  b.Y0 = Y0;
  b.Xmin = Xmin;
  b.Xmax = Xmax;
  b.Ymin = Ymin;
  b.Ymax = Ymax;
  b.nBlock = number;
  return b;
}

void ExpectQuad(const TopQuad& q, const std::vector<double>& xy) {
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(q.x[i], xy[2 * i], 1e-12) << "corner " << i;
    EXPECT_NEAR(q.y[i], xy[2 * i + 1], 1e-12) << "corner " << i;
  }
}

TEST(BlockOutlines, RectanglesInputsAndPlacement) {
  std::vector<TopBlock> blocks = {
      Block("RECT_STAT ", 101, 10, 20, 1, 3, 2, 6, 5), Block("INPUT_X ", 103, 4, 1, -1, 2, 0, 0),
      Block("FILE eps.dat", 55, 0, 0, 0, 1, 0, 1),     Block("INPUT_Y ", 105, 1, 4, 2, 5, 0, 0),
      Block("BEAM ", 7, 1, 1, 0, 1, 0, 1),
  };
  const std::vector<BlockBoundary> o = buildBoundaries(blocks, 0.2, true);
  ASSERT_EQ(o.size(), 5u);
  const BlockBoundary& r = o[0];
  EXPECT_EQ(r.kind, 101);
  EXPECT_EQ(r.number, 5);
  EXPECT_EQ(r.input, 0);
  ASSERT_EQ(r.quads.size(), 4u);
  ExpectQuad(r.quads[0], {10.9, 21.9, 10.9, 26.1, 11.1, 26.1, 11.1, 21.9});  // left
  ExpectQuad(r.quads[1], {10.9, 25.9, 10.9, 26.1, 13.1, 26.1, 13.1, 25.9});  // top
  ExpectQuad(r.quads[2], {12.9, 21.9, 12.9, 26.1, 13.1, 26.1, 13.1, 21.9});  // right
  ExpectQuad(r.quads[3], {10.9, 21.9, 10.9, 22.1, 13.1, 22.1, 13.1, 21.9});  // bottom
  EXPECT_EQ(r.quads[3].kind, 101);
  ASSERT_EQ(r.sizes.size(), 2u);
  EXPECT_EQ(r.sizes[0].x1, 11);
  EXPECT_EQ(r.sizes[0].y2, 26);
  EXPECT_EQ(r.sizes[0].length, 4);
  EXPECT_EQ(r.sizes[1].x2, 13);
  EXPECT_EQ(r.sizes[1].length, 2);
  // The placement lines stay where the placement puts them.
  EXPECT_EQ(r.linkX.x1, 0);
  EXPECT_EQ(r.linkX.y1, 20);
  EXPECT_EQ(r.linkX.x2, 10);
  EXPECT_EQ(r.linkX.length, 10);
  EXPECT_EQ(r.linkY.y2, 20);
  EXPECT_EQ(r.linkY.length, 20);

  const BlockBoundary& ix = o[1];
  EXPECT_EQ(ix.input, 1);
  ASSERT_EQ(ix.quads.size(), 1u);
  ExpectQuad(ix.quads[0], {3.9, -0.1, 3.9, 3.1, 4.1, 3.1, 4.1, -0.1});
  ASSERT_EQ(ix.sizes.size(), 1u);
  EXPECT_EQ(ix.sizes[0].y1, 0);
  EXPECT_EQ(ix.sizes[0].length, 3);
  EXPECT_EQ(o[2].kind, 0);  // file blocks are dielectrics
  EXPECT_EQ(o[2].quads.size(), 4u);
  EXPECT_EQ(o[3].input, 2);
  ExpectQuad(o[3].quads[0], {2.9, 3.9, 2.9, 4.1, 6.1, 4.1, 6.1, 3.9});
  EXPECT_EQ(o[4].kind, 7);
  EXPECT_TRUE(o[4].quads.empty() && o[4].sizes.empty());
}

TEST(BlockOutlines, PolygonsAndPlasma) {
  TopBlock open = Block("POLYGON_STAT ", 101, 1, 0, 0, 0, 0, 0);
  open.pX = {0, 0};
  open.pY = {4, 0};
  TopBlock closed = open;
  closed.nType = 0;
  TopBlock plasma = Block("POLYGON_STAT_N ", 0, 0, 0, 0, 0, 0, 0);
  plasma.pX = {0, 2, 2};
  plasma.pY = {0, 0, 1};
  TopBlock rectN = Block("RECT_STAT_B ", 0, 0, 0, 0, 1, 0, 1);
  const std::vector<BlockBoundary> o = buildBoundaries({open, closed, plasma, rectN}, 0.5, true);
  EXPECT_TRUE(o[0].quads.empty() && o[0].sizes.empty());
  ASSERT_EQ(o[1].sizes.size(), 2u);
  EXPECT_EQ(o[1].sizes[0].length, 4);
  ASSERT_EQ(o[1].quads.size(), 2u);
  // Downwards the strip is shorter than its edge by the width; upwards longer.
  ExpectQuad(o[1].quads[0], {0.75, 3.75, 0.75, 0.25, 1.25, 0.25, 1.25, 3.75});
  ExpectQuad(o[1].quads[1], {0.75, -0.25, 0.75, 4.25, 1.25, 4.25, 1.25, -0.25});
  EXPECT_EQ(o[2].kind, 1000);
  EXPECT_EQ(o[2].quads.size(), 3u);  // always closed
  EXPECT_TRUE(o[2].sizes.empty());
  EXPECT_EQ(o[3].kind, 1000);
  EXPECT_EQ(o[3].quads.size(), 4u);
  const std::vector<BlockBoundary> off = buildBoundaries({plasma, rectN}, 0.5, false);
  EXPECT_EQ(off[0].kind, 0);
  EXPECT_TRUE(off[0].quads.empty() && off[1].quads.empty());
}

TEST(BlockOutlines, RingSectors) {
  // A quarter disc of radius 2 with strips of 0.5: 6 boxes along the arc and one size.
  TopBlock disc = Block("CIRCLE_STAT ", 100, 1, 1, 0, 2, 0, kPi / 2);
  TopBlock ring = disc;
  ring.Xmin = 1;
  const std::vector<BlockBoundary> o = buildBoundaries({disc, ring}, 0.5, true);
  ASSERT_EQ(o[0].sizes.size(), 1u);
  EXPECT_EQ(o[0].sizes[0].y2, 3);
  ASSERT_EQ(o[0].quads.size(), 6u);
  const double d = kPi / 12;
  ExpectQuad(o[0].quads[0], {3, 1, 3, 1 + 2 * std::sin(d), 1 + 2 * std::cos(d), 1 + 2 * std::sin(d),
                             1 + 2 * std::cos(d), 1});
  EXPECT_NEAR(o[0].quads[5].x[2], 1, 1e-12);  // the arc ends on the Y axis
  EXPECT_NEAR(o[0].quads[5].y[2], 3, 1e-12);
  // With an inner radius: a second size, two radial strips and trunc(pi/2 / 0.5 + 0.5) - 1 = 2 inner boxes.
  ASSERT_EQ(o[1].sizes.size(), 2u);
  EXPECT_EQ(o[1].sizes[1].y1, 0);
  EXPECT_EQ(o[1].sizes[1].length, 1);
  ASSERT_EQ(o[1].quads.size(), 10u);
  // From R back to r: the strip is shorter than the segment by the width.
  ExpectQuad(o[1].quads[6], {2.75, 0.75, 2.75, 1.25, 2.25, 1.25, 2.25, 0.75});
  EXPECT_NEAR(o[1].quads[9].x[2], 1, 1e-12);
  EXPECT_NEAR(o[1].quads[9].y[2], 2, 1e-12);
}

TEST(BlockOutlines, WhatAWindowShows) {
  std::vector<TopBlock> blocks = {
      Block("RECT_STAT ", 101, 0, 0, 0, 10, 0, 10, 1),  Block("INPUT_X ", 102, 20, 2, 0, 4, 0, 0, 2),
      Block("RECT_STAT ", 0, 5, 5, 0, 1, 0, 1, 3),       Block("INPUT_Y ", 104, 2, 30, 0, 4, 0, 0, 4),
      Block("RECT_STAT ", 1234, 0, 0, 0, 1, 0, 1, 5),
  };
  const std::vector<BlockBoundary> o = buildBoundaries(blocks, 1, true);
  std::vector<TopQuad> quads;
  std::vector<TopPort> ports = {TopPort()};
  visibleTopology(o, 0, 10, 0, 10, 1, TopologyFilter(), &quads, &ports);
  // The metal square (4), the small dielectric (4); the inputs lie outside but still give their ports.
  EXPECT_EQ(quads.size(), 8u);
  ASSERT_EQ(ports.size(), 2u);
  EXPECT_EQ(ports[0].input, 1);
  EXPECT_EQ(ports[0].x, 20);
  EXPECT_EQ(ports[0].y, 4);
  EXPECT_EQ(ports[1].input, 2);
  EXPECT_EQ(ports[1].x, 4);
  EXPECT_EQ(ports[1].y, 30);
  TopologyFilter f;
  f.metal = false;
  f.input = false;
  visibleTopology(o, 0, 10, 0, 10, 1, f, &quads, &ports);
  EXPECT_EQ(quads.size(), 4u);
  EXPECT_TRUE(ports.empty());
  // A strip that crosses the window with every corner outside is not returned.
  // The metal square's bottom and top strips cross this window; only the dielectric shows.
  visibleTopology(o, 3, 7, 0, 10, 0.1, TopologyFilter(), &quads, &ports);
  ASSERT_EQ(quads.size(), 4u);
  for (const TopQuad& q : quads) EXPECT_EQ(q.kind, 0);
  // The margin is 1.1 steps: the input strip at x 19.5 shows from xb = 18.5.
  visibleTopology(o, 0, 18.5, 0, 10, 1, f, &quads, &ports);
  EXPECT_EQ(quads.size(), 4u);
  f.input = true;
  visibleTopology(o, 0, 18.5, 0, 10, 1, f, &quads, &ports);
  EXPECT_EQ(quads.size(), 5u);

  std::vector<TopSize> s = visibleSizes(o, 0, 10, 0, 10, 1, true, false);
  ASSERT_EQ(s.size(), 2u);  // the square's two sides; the small block's are too short
  EXPECT_EQ(s[0].length, 10);
  s = visibleSizes(o, 0, 10, 0, 10, 1, false, true);
  ASSERT_EQ(s.size(), 2u);  // the small block's placement lines (length 5); the square's have length 0
  EXPECT_EQ(s[0].x2, 5);
  EXPECT_EQ(visibleSizes(o, 0, 10, 0, 10, 1, false, false).size(), 0u);
  EXPECT_EQ(visibleSizes(o, 0, 10, 0, 10, 2.5, true, true).size(), 2u);  // longer than two steps only
}

}  // namespace
