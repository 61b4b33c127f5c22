// Magnetic walls along polygons and ring sectors: the walk, the two-by-two squares, the border clamps.
#include <algorithm>
#include <set>

#include "magwall_raster.h"
#include "media_fixture.h"

namespace {

// Wall points (column, row) of a node list: the lower-left node of each square of four entries.
std::vector<std::pair<int, int>> Points(const std::vector<int64_t>& nodes, int nx) {
  std::vector<std::pair<int, int>> out;
  for (size_t i = 0; i + 3 < nodes.size(); i += 4) {
    int64_t n = nodes[i];
    EXPECT_EQ(nodes[i + 1], n < 0 ? -1 : n + 1);
    EXPECT_EQ(nodes[i + 2], n < 0 ? -1 : n + nx);
    EXPECT_EQ(nodes[i + 3], n < 0 ? -1 : n + nx + 1);
    out.push_back(n < 0 ? std::make_pair(-1, -1) : std::make_pair((int)(n % nx), (int)(n / nx)));
  }
  return out;
}

}  // namespace

// Each edge is walked from its left end (its lower end when upright), both ends included, so a
// wall takes the same nodes whichever way its vertices run.
TEST(MagneticWall, TheWalkStepsAlongTheMajorAxisAndTakesBothEndsWhicheverWayItIsDrawn) {
  CQorKVH_IndanParam p;
  MakeGrid(p, 20, 20, 1);  // millimetres
  int nx = p.CalcnX();
  struct Case {
    std::vector<double> x, y;
    std::vector<std::pair<int, int>> points;
  } cases[] = {
      // (2,2) to (7,4): five columns, two rows, eight points; the repeated last vertex adds its own.
      {{2, 7, 7}, {2, 4, 4}, {{2, 2}, {3, 2}, {4, 2}, {5, 2}, {5, 3}, {6, 3}, {7, 3}, {7, 4}, {7, 4}}},
      // Drawn down and left: (6,9) to (5,5) is walked up from (5,5), its x step last; then (2,5) to (5,5).
      {{6, 5, 2}, {9, 5, 5}, {{5, 5}, {5, 6}, {5, 7}, {5, 8}, {5, 9}, {6, 9}, {2, 5}, {3, 5}, {4, 5}, {5, 5}}},
      // An open triangle: two segments; the third edge is not walked.
      {{3, 6, 6}, {3, 3, 6}, {{3, 3}, {4, 3}, {5, 3}, {6, 3}, {6, 3}, {6, 4}, {6, 5}, {6, 6}}},
      // Down to the right, x major: walked from the left end; the end (9,2) has its own square.
      {{2, 9, 9},
       {5, 2, 2},
       {{2, 5}, {3, 5}, {4, 5}, {5, 5}, {5, 4}, {6, 4}, {7, 4}, {7, 3}, {8, 3}, {9, 3}, {9, 2}, {9, 2}}},
  };
  auto walk = [&](std::vector<double> x, std::vector<double> y, bool reversed) {
    if (reversed) std::reverse(x.begin(), x.end()), std::reverse(y.begin(), y.end());
    CQorLibError e;
    std::vector<int64_t> nodes;
    // Vertices relative to a link point of (1 mm, 1 mm).
    std::vector<double> vx, vy;
    for (size_t i = 0; i < x.size(); ++i) vx.push_back((x[i] - 1) * 0.001), vy.push_back((y[i] - 1) * 0.001);
    EXPECT_TRUE(QorMagneticWallPolyline(0.001, 0.001, vx.data(), vy.data(), (int)vx.size(), p, 5, nodes, e))
        << e.GetErrorMessage();
    return nodes;
  };
  for (const Case& c : cases) {
    const std::vector<int64_t> forward = walk(c.x, c.y, false), backward = walk(c.x, c.y, true);
    EXPECT_EQ(Points(forward, nx), c.points);
    EXPECT_EQ(std::set<int64_t>(forward.begin(), forward.end()), std::set<int64_t>(backward.begin(), backward.end()));
  }
}

TEST(MagneticWall, PointsNearTheBorderAreClampedAndPointsOffTheGridDropped) {
  CQorKVH_IndanParam p;
  MakeGrid(p, 20, 10, 1);
  int nx = p.CalcnX();
  CQorLibError e;
  std::vector<int64_t> nodes;
  // From one step left of the grid along the bottom row to its right edge, then up.
  double vx[] = {-0.001, 0.020, 0.020};
  double vy[] = {-0.0003, -0.0003, 0.003};
  ASSERT_TRUE(QorMagneticWallPolyline(0, 0, vx, vy, 3, p, 5, nodes, e)) << e.GetErrorMessage();
  auto pts = Points(nodes, nx);
  ASSERT_EQ(pts.size(), 21u + 4u);  // x = -1 mm rounds to column 0; both ends of each edge
  EXPECT_EQ(pts[0], std::make_pair(-1, -1));       // one step outside: dropped
  EXPECT_EQ(pts[1], std::make_pair(1, 1));         // on the border row: moved in to column and row 1
  // The grid's X_MAX is 21 mm (one column beyond the written box): 20 mm lies within two steps of
  // it and moves to X_MAX - 2.01 Delta, the column nX - 3.
  EXPECT_EQ(pts[19], std::make_pair(18, 1));
  EXPECT_EQ(pts[20], std::make_pair(nx - 3, 1));
  EXPECT_EQ(pts[21], std::make_pair(nx - 3, 1));
  EXPECT_EQ(pts[23], std::make_pair(nx - 3, 2));
  std::set<int64_t> all(nodes.begin(), nodes.end());
  for (int64_t n : all) {
    if (n < 0) continue;
    int c = (int)(n % nx), r = (int)(n / nx);
    EXPECT_TRUE(c >= 1 && c <= nx - 2 && r >= 1 && r <= p.CalcnY() - 2) << n;  // never on the outermost nodes
  }
}

TEST(MagneticWall, RingSectorWalksBothRadialEdgesAndTenArcPointsAStep) {
  CQorKVH_IndanParam p;
  MakeGrid(p, 30, 30, 1);
  int nx = p.CalcnX();
  CQorLibError e;
  std::vector<int64_t> nodes;
  // Rmin 0: the inner arc's ten points all sit on the centre square.
  ASSERT_TRUE(QorMagneticWallSector(0.015, 0.015, 0, 0.005, 0, 0.1, p, 2, nodes, e)) << e.GetErrorMessage();
  auto pts = Points(nodes, nx);
  // Radial edge at 0: 5 columns, both ends -> 6 points; at 0.1 rad: 5 columns and no row -> 6;
  // arcs 10 and 10.
  ASSERT_EQ(pts.size(), 6u + 6u + 10u + 10u);
  for (size_t i = 12; i < 22; ++i) EXPECT_EQ(pts[i], std::make_pair(15, 15)) << i;
  EXPECT_EQ(pts[0], std::make_pair(15, 15));
  EXPECT_EQ(pts[5], std::make_pair(20, 15));
  // The outer arc ends one angular step past FImax: 0.1 * 10/8 rad at 5 mm.
  EXPECT_EQ(pts[31], std::make_pair(20, 16));
}

TEST(MagneticWall, SizesAndIndicesAreChecked) {
  CQorKVH_IndanParam p;
  MakeGrid(p, 20, 20, 1);
  double same[] = {0.002, 0.002, 0.002};
  double far[] = {0, 1e300, 0};
  struct Case {
    const double *x, *y;
    int count;
    const char* message;
  } cases[] = {{same, same, 3, "nNumNode <= 0 for block 6"},
               {same, same, 2, "Init nXY < 3 for block "},
               {nullptr, same, 3, "Init pointer pX is NULL for block "},
               {far, same, 3, "Very big Xmin for block 6"},
               {same, far, 3, "Very big Ymin for block 6"}};
  std::vector<int64_t> nodes;
  for (const Case& c : cases) {
    CQorLibError e;
    EXPECT_FALSE(QorMagneticWallPolyline(0, 0, c.x, c.y, c.count, p, 6, nodes, e));
    EXPECT_STREQ(e.GetErrorMessage(), c.message);
  }
  CQorLibError e;
  EXPECT_FALSE(QorMagneticWallSector(0.01, 0.01, 1, 2e4, 0, 6, p, 6, nodes, e));  // arcs beyond any memory
  EXPECT_EQ(std::string(e.GetErrorMessage()).rfind("Block 6 is too big", 0), 0u);
}

// On a grid of 21 x 21 nodes (X_MAX = Y_MAX = 20 mm, 1 mm steps) walls stop at column and row
// 1 and at the columns and rows 18 and 19.
TEST(MagneticWall, CornersRunningIntoABorderBecomeStraightWalls) {
  struct Case {
    int code;
    double x, y;
    int result;
  } cases[] = {{3, 18, 10, 7},  {3, 19, 10, 7},  {3, 17, 10, 3},  {9, 18, 10, 13},  {6, 1, 10, 7},   {12, 1, 10, 13},
               {12, 2, 10, 12}, {6, 18, 10, 6},  {15, 1, 10, 15}, {6, 10, 1, 14},   {3, 10, 1, 11},  {6, 10, 2, 6},
               {12, 10, 1, 12}, {12, 10, 19, 14}, {9, 10, 18, 11}, {9, 10, 17, 9},  {3, 10, 18, 3},  {6, 1, 1, 15},
               {13, 10, 1, 13}};
  for (const Case& c : cases)
    EXPECT_EQ(QorMagneticBorderCode(c.code, c.x * 0.001, c.y * 0.001, 0, 0.020, 0, 0.020, 0.001), c.result)
        << c.code << " at " << c.x << ", " << c.y;
}
