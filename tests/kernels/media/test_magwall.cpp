// Magnetic walls along polygons and ring sectors: the walk, the two-by-two squares, the border clamps.
#include <algorithm>
#include <array>
#include <cmath>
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

// Each edge is walked from its left end (its lower end when upright) as a walk drawn that way
// places it, so a wall takes the same nodes whichever way its vertices run; a vertex where two
// edges meet takes its own square, a free end only what the square before it covers.
TEST(MagneticWall, TheWalkStepsAlongTheMajorAxisAndEndsWhereItWasDrawnWhicheverWayItIsDrawn) {
  CQorKVH_IndanParam p;
  MakeGrid(p, 20, 20, 1);  // millimetres
  int nx = p.CalcnX();
  struct Case {
    std::vector<double> x, y;
    std::vector<std::pair<int, int>> points;
  } cases[] = {
      // (2,2) to (7,4): five columns, two rows, seven points; the end (7,4) is covered by the
      // square of (7,3), and the repeated last vertex adds nothing.
      {{2, 7, 7}, {2, 4, 4}, {{2, 2}, {3, 2}, {4, 2}, {5, 2}, {5, 3}, {6, 3}, {7, 3}}},
      // Drawn down and left: (6,9) to (5,5) is walked up from (5,5), its x step left to the
      // free end; then (2,5) to (5,5), and the corner (5,5).
      {{6, 5, 2}, {9, 5, 5}, {{5, 5}, {5, 6}, {5, 7}, {5, 8}, {5, 9}, {2, 5}, {3, 5}, {4, 5}, {5, 5}}},
      // An open triangle: two segments and their corner; the third edge is not walked.
      {{3, 6, 6}, {3, 3, 6}, {{3, 3}, {4, 3}, {5, 3}, {6, 3}, {6, 4}, {6, 5}, {6, 3}}},
      // Down to the right, x major: walked from the left end down to the row above the end.
      {{2, 9, 9}, {5, 2, 2}, {{2, 5}, {3, 5}, {4, 5}, {5, 5}, {5, 4}, {6, 4}, {7, 4}, {7, 3}, {8, 3}, {9, 3}}},
      // A closed square from its top left corner, clockwise: every corner takes its square.
      {{2, 6, 6, 2, 2},
       {6, 6, 2, 2, 6},
       {{2, 6}, {3, 6}, {4, 6}, {5, 6}, {6, 2}, {6, 3}, {6, 4}, {6, 5}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {2, 2},
        {2, 3}, {2, 4}, {2, 5}, {2, 6}, {6, 6}, {6, 2}, {2, 2}}},
      // An open line whose end runs onto its own first edge takes the end's square there.
      {{2, 8, 8, 5, 5},
       {7, 7, 3, 3, 7},
       {{2, 7}, {3, 7}, {4, 7}, {5, 7}, {6, 7}, {7, 7}, {8, 3}, {8, 4}, {8, 5}, {8, 6}, {5, 3}, {6, 3}, {7, 3}, {5, 3},
        {5, 4}, {5, 5}, {5, 6}, {8, 7}, {8, 3}, {5, 3}, {5, 7}}},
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
  ASSERT_EQ(pts.size(), 20u + 3u + 1u);  // x = -1 mm rounds to column 0; the corner's square
  EXPECT_EQ(pts[0], std::make_pair(-1, -1));       // one step outside: dropped
  EXPECT_EQ(pts[1], std::make_pair(1, 1));         // on the border row: moved in to column and row 1
  EXPECT_EQ(pts[19], std::make_pair(18, 1));
  // The grid's X_MAX is 21 mm (one column beyond the written box): 20 mm lies within two steps of
  // it and moves to X_MAX - 2.01 Delta, the column nX - 3. The free end at 3 mm is covered by the
  // square of the row below it.
  EXPECT_EQ(pts[20], std::make_pair(nx - 3, 1));
  EXPECT_EQ(pts[21], std::make_pair(nx - 3, 1));
  EXPECT_EQ(pts[22], std::make_pair(nx - 3, 2));
  EXPECT_EQ(pts[23], std::make_pair(nx - 3, 1));
  // A line drawn to 19 mm, within two steps of X_MAX, runs into the border: its end takes the
  // clamped square, as a line drawn to the border does, and the wall reaches the column nX - 2.
  double lx[] = {0.002, 0.019, 0.019}, ly[] = {0.005, 0.005, 0.005};
  ASSERT_TRUE(QorMagneticWallPolyline(0, 0, lx, ly, 3, p, 5, nodes, e)) << e.GetErrorMessage();
  pts = Points(nodes, nx);
  ASSERT_EQ(pts.size(), 17u + 1u);
  EXPECT_EQ(pts[16], std::make_pair(18, 5));
  EXPECT_EQ(pts[17], std::make_pair(nx - 3, 5));
  std::set<int64_t> all(nodes.begin(), nodes.end());
  for (int64_t n : all) {
    if (n < 0) continue;
    int c = (int)(n % nx), r = (int)(n / nx);
    EXPECT_TRUE(c >= 1 && c <= nx - 2 && r >= 1 && r <= p.CalcnY() - 2) << n;  // never on the outermost nodes
  }
}

TEST(MagneticWall, RingSectorIsOneClosedOutlineWhoseArcsEndOnFImax) {
  CQorKVH_IndanParam p;
  MakeGrid(p, 30, 30, 1);
  int nx = p.CalcnX();
  CQorLibError e;
  std::vector<int64_t> nodes;
  // Rmin 0: the inner arc's ten points all sit on the centre; the outer arc's on (20, 15).
  ASSERT_TRUE(QorMagneticWallSector(0.015, 0.015, 0, 0.005, 0, 0.1, p, 2, nodes, e)) << e.GetErrorMessage();
  // The radial edges at 0 and 0.1 rad, 5 columns each, and the squares of the two corners. The
  // outer arc ends on 0.1 rad at 5 mm, in row 15 (one angular step further it reached row 16).
  const std::vector<std::pair<int, int>> points = {{15, 15}, {16, 15}, {17, 15}, {18, 15}, {19, 15}, {15, 15},
                                                   {16, 15}, {17, 15}, {18, 15}, {19, 15}, {15, 15}, {20, 15}};
  EXPECT_EQ(Points(nodes, nx), points);
}

namespace {

// The four grid cells around a wall node as its side code counts them (true: wall), in the
// order up-left, up-right, down-right, down-left: a side or corner node counts a cell as wall
// when both its neighbours along the cell are wall nodes, codes 15 and 21 to 24 all but the
// cell of the missing diagonal.
std::array<bool, 4> CellsOf(int code) {
  if (code >= 21 && code <= 24) {
    std::array<bool, 4> all = {true, true, true, true};
    all[(size_t)(code - 21)] = false;
    return all;
  }
  const bool l = code & 1, u = code & 2, r = code & 4, d = code & 8;
  return {l && u, u && r, r && d, d && l};
}

// The cells that the wall's nodes do not count alike, as (column, row) of their lower left
// node: there the update of one node gives a link to a neighbour that the neighbour does not
// give back, and the wall loses or makes power.
std::vector<std::pair<int, int>> CellsCountedTwoWays(const std::set<int64_t>& wall, int64_t nx) {
  auto view = [&](int64_t n, size_t cell) {
    if (!wall.count(n)) return false;
    return CellsOf(QorWallSideCode(n, nx, [&](int64_t m) { return wall.count(m) > 0; }))[cell];
  };
  std::set<std::pair<int, int>> bad;
  for (int64_t n : wall)
    for (int64_t corner : {n, n - 1, n - nx, n - nx - 1}) {  // the cells that touch n
      const bool a = view(corner, 1), b = view(corner + 1, 0), c = view(corner + nx, 2), d = view(corner + nx + 1, 3);
      if (a != b || a != c || a != d) bad.insert({(int)(corner % nx), (int)(corner / nx)});
    }
  return {bad.begin(), bad.end()};
}

}  // namespace

// Ring sectors, alone and drawn in pieces that meet: every cell is wall or field for all its
// nodes alike, so the wall conserves power. (Arc points a diagonal step apart left nodes with two
// missing diagonal neighbours, which no side code describes.)
TEST(MagneticWall, RingSectorsAndTheirPiecesCountEveryCellOneWay) {
  CQorKVH_IndanParam p;
  MakeGrid(p, 30, 30, 0.5);
  const int64_t nx = p.CalcnX();
  struct Sector {
    double rmin, rmax, fi0, fi1;  // mm, degrees
  };
  const struct {
    const char* name;
    double x, y;  // centre, mm
    std::vector<Sector> pieces;
  } cases[] = {
      {"quarter", 15, 15, {{3, 6, 0, 90}}},
      {"half", 15, 15, {{3, 6, 0, 180}}},
      {"left half", 15, 15, {{3, 6, 90, 270}}},
      {"three quarters", 15, 15, {{3, 6, 0, 270}}},
      {"ring", 15, 15, {{3, 6, 0, 360}}},
      {"ring off the grid's nodes", 15.3, 14.8, {{2.6, 6.2, 0, 360}}},
      {"disc", 15, 15, {{0, 5, 0, 360}}},
      {"odd angles", 15.2, 15.1, {{1.3, 7.4, 17, 143}}},
      {"quarter in halves", 15, 15, {{3, 6, 0, 45}, {3, 6, 45, 90}}},
      {"crossing 0 as the designer writes it", 15, 15, {{3, 6, 270, 360}, {3, 6, 0, 90}}},
      {"ring in quarters", 15, 15, {{3, 6, 0, 90}, {3, 6, 90, 180}, {3, 6, 180, 270}, {3, 6, 270, 360}}},
      {"ring split at 330", 15, 15, {{3, 6, 330, 360}, {3, 6, 0, 330}}},
      {"ring split at 37 and 201", 15.3, 14.8, {{2.6, 6.2, 37, 201}, {2.6, 6.2, 201, 360}, {2.6, 6.2, 0, 37}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::set<int64_t> wall;
    for (const Sector& s : c.pieces) {
      CQorLibError e;
      std::vector<int64_t> nodes;
      // The angles as the designer writes them, nine decimals of a radian.
      auto rad = [](double deg) { return std::round(deg * M_PI / 180 * 1e9) / 1e9; };
      ASSERT_TRUE(QorMagneticWallSector(c.x * 0.001, c.y * 0.001, s.rmin * 0.001, s.rmax * 0.001, rad(s.fi0),
                                        rad(s.fi1), p, 1, nodes, e))
          << e.GetErrorMessage();
      wall.insert(nodes.begin(), nodes.end());
    }
    wall.erase(-1);
    EXPECT_EQ(CellsCountedTwoWays(wall, nx), (std::vector<std::pair<int, int>>{}));
  }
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
