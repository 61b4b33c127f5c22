// Magnetic walls along polygons and ring sectors: the walk, the two-by-two squares, the border clamps.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "magwall_raster.h"
#include "media_fixture.h"

namespace {

// A magnetic block placed as a step places it (link point x0, y0 mm): its wall nodes and side
// codes as a picture of the columns c0..c1 and rows r0..r1, top row first, a node's code or "."
// where there is no wall; a wall node outside the window fails.
std::vector<std::string> WallPicture(Step& s, const std::string& body, double x0, double y0, int c0, int c1, int r0,
                                     int r1) {
  s.list.DeleteData();
  s.Add(1, body, x0 * 0.001, y0 * 0.001);
  CQorKVHNodeDiel model;
  CQorLibError& e = model.SetBlock(s.list.FindBlock(1), s.param, nullptr, nullptr, &s.run, "");
  EXPECT_EQ(e.IsError(), 0) << e.GetErrorMessage();
  const int nx = s.param.CalcnX();
  std::map<std::pair<int, int>, int> codes;
  for (int64_t i = 0; i < model.nNumNode; ++i) {
    const int c = (int)(model.pNode[i].nNode % nx), r = (int)(model.pNode[i].nNode / nx);
    EXPECT_TRUE(c >= c0 && c <= c1 && r >= r0 && r <= r1) << "wall node (" << c << ", " << r << ") outside the picture";
    EXPECT_TRUE(codes.emplace(std::make_pair(c, r), model.pNode[i].nType).second) << "(" << c << ", " << r << ") twice";
  }
  std::vector<std::string> rows;
  for (int r = r1; r >= r0; --r) {
    std::string row;
    for (int c = c0; c <= c1; ++c) {
      const auto it = codes.find({c, r});
      char cell[8];
      std::snprintf(cell, sizeof cell, "%3s", it == codes.end() ? "." : std::to_string(it->second).c_str());
      row += cell;
    }
    rows.push_back(row);
  }
  return rows;
}

// A polygon block of vertices in mm.
std::string Polygon(const std::vector<double>& x, const std::vector<double>& y) {
  std::string text = "POLYGON_STAT MAGNETIC;\n";
  for (size_t i = 0; i < x.size(); ++i) text += "L " + std::to_string(x[i]) + "; " + std::to_string(y[i]) + ";\n";
  return text;
}

}  // namespace

// Each edge is walked from its left end (its lower end when upright) as a walk drawn that way
// places it, so a wall takes the same nodes whichever way its vertices run; a vertex where two
// edges meet takes its own square. A free end stops on its node: the squares of its edge that
// reach past it along the edge's major axis give up those nodes.
TEST(MagneticWall, TheWalkStepsAlongTheMajorAxisAndEndsWhereItWasDrawnWhicheverWayItIsDrawn) {
  Step s(20, 20, 1);  // millimetres
  struct Case {
    const char* name;
    std::vector<double> x, y;
    std::vector<std::string> picture;  // columns 1 to 10, rows 9 down to 2
  } cases[] = {
      // (2,2) to (7,4): five columns, two rows, seven points (2,2) (3,2) (4,2) (5,2) (5,3) (6,3)
      // (7,3), whose squares reach right and up; the free end (7,4) stops in its column, and the
      // repeated last vertex adds nothing.
      {"up to the right, x major",
       {2, 7, 7},
       {2, 4, 4},
       {"  .  .  .  .  .  .  .  .  .  .",
        "  .  .  .  .  .  .  .  .  .  .",
        "  .  .  .  .  .  .  .  .  .  .",
        "  .  .  .  .  .  .  .  .  .  .",
        "  .  .  .  .  .  .  .  .  .  .",
        "  .  .  .  . 12 13  9  .  .  .",
        "  . 12 13 13 21 23  3  .  .  .",
        "  .  6  7  7  7  3  .  .  .  ."}},
      // Drawn down and left: (6,9) to (5,5) is walked up from (5,5), its x step last, and the free
      // end stops in its row; then (2,5) to (5,5), and the corner (5,5).
      {"down to the left and on to the left",
       {6, 5, 2},
       {9, 5, 5},
       {"  .  .  .  . 12  9  .  .  .  .",
        "  .  .  .  . 14 11  .  .  .  .",
        "  .  .  .  . 14 11  .  .  .  .",
        "  . 12 13 13 21 11  .  .  .  .",
        "  .  6  7  7  7  3  .  .  .  .",
        "  .  .  .  .  .  .  .  .  .  .",
        "  .  .  .  .  .  .  .  .  .  .",
        "  .  .  .  .  .  .  .  .  .  ."}},
      // An open triangle: two segments and their corner; the third edge is not walked.
      {"open triangle",
       {3, 6, 6},
       {3, 3, 6},
       {"  .  .  .  .  .  .  .  .  .  .",
        "  .  .  .  .  .  .  .  .  .  .",
        "  .  .  .  .  .  .  .  .  .  .",
        "  .  .  .  .  . 12  9  .  .  .",
        "  .  .  .  .  . 14 11  .  .  .",
        "  .  . 12 13 13 21 11  .  .  .",
        "  .  .  6  7  7  7  3  .  .  .",
        "  .  .  .  .  .  .  .  .  .  ."}},
      // Down to the right, x major: walked from the left end down to the row above the end. Both
      // free ends stay inside the segment's box: the squares of the first row of points reach
      // down instead of above the start's row, those of the last row of points down onto the
      // end's row, and the last column's left instead of right of it.
      {"down to the right, x major",
       {2, 9, 9},
       {5, 2, 2},
       {"  .  .  .  .  .  .  .  .  .  .",
        "  .  .  .  .  .  .  .  .  .  .",
        "  .  .  .  .  .  .  .  .  .  .",
        "  .  .  .  .  .  .  .  .  .  .",
        "  . 12 13 13 13 13 13  9  .  .",
        "  .  6  7  7  7  7 24 11  .  .",
        "  .  .  .  .  .  . 14 22  9  .",
        "  .  .  .  .  .  .  6  7  3  ."}},
      // A closed square from its top left corner, clockwise: every corner takes its square.
      {"closed square",
       {2, 6, 6, 2, 2},
       {6, 6, 2, 2, 6},
       {"  .  .  .  .  .  .  .  .  .  .",
        "  .  .  .  .  .  .  .  .  .  .",
        "  . 12 13 13 13 13  9  .  .  .",
        "  . 14 23  7  7 24 11  .  .  .",
        "  . 14 11  .  . 14 11  .  .  .",
        "  . 14 11  .  . 14 11  .  .  .",
        "  . 14 22 13 13 21 11  .  .  .",
        "  .  6  7  7  7  7  3  .  .  ."}},
      // An open line whose end runs onto its own first edge takes the end's square there.
      {"end onto its own first edge",
       {2, 8, 8, 5, 5},
       {7, 7, 3, 3, 7},
       {"  .  .  .  .  .  .  .  .  .  .",
        "  . 12 13 13 13 13 13 13  9  .",
        "  .  6  7  7 24 23  7 24 11  .",
        "  .  .  .  . 14 11  . 14 11  .",
        "  .  .  .  . 14 11  . 14 11  .",
        "  .  .  .  . 14 22 13 21 11  .",
        "  .  .  .  .  6  7  7  7  3  .",
        "  .  .  .  .  .  .  .  .  .  ."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Vertices relative to a link point of (1 mm, 1 mm), drawn as listed and reversed.
    std::vector<double> x, y;
    for (size_t i = 0; i < c.x.size(); ++i) x.push_back(c.x[i] - 1), y.push_back(c.y[i] - 1);
    const std::vector<std::string> forward = WallPicture(s, Polygon(x, y), 1, 1, 1, 10, 2, 9);
    std::reverse(x.begin(), x.end());
    std::reverse(y.begin(), y.end());
    EXPECT_EQ(WallPicture(s, Polygon(x, y), 1, 1, 1, 10, 2, 9), forward);
    EXPECT_EQ(forward, c.picture);
  }
}

// On a grid of 22 x 12 nodes (X_MAX 21, Y_MAX 11 mm: one column and row beyond the written box)
// walls stop at column and row 1 and at the columns 19 and 20 and rows 9 and 10: points within
// two steps of X_MAX or Y_MAX move to the column or row nX - 3 or nY - 3, points within one step
// of X_MIN or Y_MIN to column or row 1, points more than half a step outside are dropped.
TEST(MagneticWall, PointsNearTheBorderAreClampedAndPointsOffTheGridDropped) {
  Step s(20, 10, 1);
  ASSERT_EQ(s.param.CalcnX(), 22);
  ASSERT_EQ(s.param.CalcnY(), 12);
  const struct {
    const char* name;
    std::vector<double> x, y;
    std::vector<std::string> picture;  // every column, rows 6 down to 0
  } cases[] = {
      // From one step left of the grid along the bottom row to its right edge, then up to a free
      // end at 3 mm: the corners at the borders become straight walls.
      {"along the bottom border and up the right one", {-1, 20, 20}, {-0.3, -0.3, 3},
       {"  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .",
        "  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .",
        "  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .",
        "  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  . 12 13  .",
        "  . 13 13 13 13 13 13 13 13 13 13 13 13 13 13 13 13 13 13 21 11  .",
        "  . 15  7  7  7  7  7  7  7  7  7  7  7  7  7  7  7  7  7  7 15  .",
        "  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  ."}},
      // Drawn to 19 mm, within two steps of X_MAX: the end runs into the border and takes the
      // clamped square, as a line drawn to the border does.
      {"into the right border", {2, 19, 19}, {5, 5, 5},
       {"  .  . 12 13 13 13 13 13 13 13 13 13 13 13 13 13 13 13 13 13 13  .",
        "  .  .  6  7  7  7  7  7  7  7  7  7  7  7  7  7  7  7  7  7  7  .",
        "  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .",
        "  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .",
        "  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .",
        "  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .",
        "  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  ."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> picture = WallPicture(s, Polygon(c.x, c.y), 0, 0, 0, 21, 0, 6);
    EXPECT_EQ(picture, c.picture);
  }
}

// On a grid of 22 x 22 nodes (X_MAX = Y_MAX = 20 mm) an end drawn onto any of the four borders
// runs into it and joins it: it is no free end, it holds its node and it takes the nodes an end
// joined on purpose takes (a free end would give up the nodes past it). Slanting walls at
// several slopes either way along each border, drawn out and drawn back.
TEST(MagneticWall, AnEndAtAnyBorderJoinsIt) {
  Step s(20, 20, 1);
  const int64_t nx = s.param.CalcnX();
  auto place = [&](double ax, double ay, double bx, double by, int joining, std::vector<QorWallEnd>* ends) {
    const double m = 0.001, x[] = {ax * m, bx * m, bx * m}, y[] = {ay * m, by * m, by * m};
    std::vector<int64_t> nodes;
    CQorLibError e;
    EXPECT_TRUE(QorMagneticWallPolyline(0, 0, x, y, 3, s.param, 1, nodes, e, ends, joining)) << e.GetErrorMessage();
    std::set<int64_t> set(nodes.begin(), nodes.end());
    set.erase(-1);
    return set;
  };
  const struct {
    const char* border;
    double x, y, inX, inY;  // the middle of the border, and the way into the box
  } borders[] = {{"left", 0, 10, 1, 0}, {"right", 20, 10, -1, 0}, {"bottom", 10, 0, 0, 1}, {"top", 10, 20, 0, -1}};
  for (const auto& b : borders)
    for (int depth : {3, 9})
      for (int along : {-7, -4, -2, -1, 0, 1, 2, 4, 7})
        for (const bool back : {false, true}) {
          // From a point `depth` into the box to the border, `along` it from the middle.
          const double ix = b.x + depth * b.inX, iy = b.y + depth * b.inY;
          const double ex = b.x + along * b.inY, ey = b.y + along * b.inX;
          SCOPED_TRACE(std::string(b.border) + " border, from (" + std::to_string(ix) + ", " + std::to_string(iy) +
                       ") to (" + std::to_string(ex) + ", " + std::to_string(ey) + ")" + (back ? " drawn back" : ""));
          std::vector<QorWallEnd> ends;
          const std::set<int64_t> wall =
              back ? place(ex, ey, ix, iy, 0, &ends) : place(ix, iy, ex, ey, 0, &ends);
          const int which = back ? 0 : 1;
          for (const QorWallEnd& e : ends) EXPECT_NE(e.which, which) << "the end at the border is free";
          EXPECT_EQ(wall, back ? place(ex, ey, ix, iy, 1, nullptr) : place(ix, iy, ex, ey, 2, nullptr));
          const int64_t i = std::min<int64_t>(std::max<int64_t>((int64_t)(ex + 0.5), 1), nx - 3);
          const int64_t j = std::min<int64_t>(std::max<int64_t>((int64_t)(ey + 0.5), 1), s.param.CalcnY() - 3);
          EXPECT_EQ(wall.count(j * nx + i), 1u) << "the end's node (" << i << ", " << j << ") is missing";
        }
}

// A ring sector is one closed outline whose arcs end on FImax. Rmin 0: the inner arc's ten
// points all sit on the centre (15, 15); the outer arc runs from (20, 15) to 0.1 rad at 5 mm,
// still in row 15 (one angular step further it reached row 16).
TEST(MagneticWall, RingSectorIsOneClosedOutlineWhoseArcsEndOnFImax) {
  Step s(30, 30, 1);
  const std::vector<std::string> picture =
      WallPicture(s, "CIRCLE_STAT MAGNETIC; 0; 5; 0; 0.1;\n", 15, 15, 13, 22, 13, 17);
  EXPECT_EQ(picture, (std::vector<std::string>{"  .  .  .  .  .  .  .  .  .  .",  // row 17
                                               "  .  . 12 13 13 13 13 13  9  .",
                                               "  .  .  6  7  7  7  7  7  3  .",  // row 15
                                               "  .  .  .  .  .  .  .  .  .  .",
                                               "  .  .  .  .  .  .  .  .  .  ."}));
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

// Every straight wall with free ends, of every slope up to 30 nodes either way from three start
// nodes (one off the nodes), drawn from either end and with the midpoint vertex the designer
// writes: the wall lies inside the node box of its segment (along an axis the segment does not
// run along, its square's second line), holds both end nodes, gets no side code the wall update
// refuses, and drawn any of these ways places the same nodes.
TEST(MagneticWall, AFreeEndStaysInsideItsSegmentsBoxAndHoldsItsNodeAtEverySlope) {
  Step s(100, 100, 1);  // millimetres
  const int64_t nx = s.param.CalcnX();
  auto place = [&](const std::vector<double>& x, const std::vector<double>& y) {
    std::vector<int64_t> nodes;
    CQorLibError e;
    EXPECT_TRUE(QorMagneticWallPolyline(0, 0, x.data(), y.data(), (int)x.size(), s.param, 1, nodes, e)) << e.GetErrorMessage();
    std::set<int64_t> set;
    for (int64_t n : nodes)
      if (n >= 0) set.insert(n);
    return set;
  };
  // Each fault: how many walls show it, and the first of them.
  std::map<std::string, std::pair<int, std::string>> faults;
  auto fault = [&](const std::string& kind, const std::string& wall) {
    auto& f = faults[kind];
    if (f.first++ == 0) f.second = wall;
  };
  for (const auto& [ax, ay] : std::vector<std::pair<double, double>>{{40, 40}, {47, 58}, {52.3, 44.8}})
    for (int dx = -30; dx <= 30; ++dx)
      for (int dy = -30; dy <= 30; ++dy) {
        if (dx == 0 && dy == 0) continue;
        const double bx = ax + dx, by = ay + dy;
        const double m = 0.001;
        const std::set<int64_t> wall = place({ax * m, bx * m, bx * m}, {ay * m, by * m, by * m});
        const int ai = (int)(ax + 0.5), aj = (int)(ay + 0.5), bi = ai + dx, bj = aj + dy;
        std::set<std::string> seen;  // the faults of this wall
        const std::string name = "(" + std::to_string(ax) + ", " + std::to_string(ay) + ") to (" + std::to_string(bx) + ", " +
                                 std::to_string(by) + ")";
        if (place({bx * m, ax * m, ax * m}, {by * m, ay * m, ay * m}) != wall) seen.insert("drawn back, other nodes");
        if (place({ax * m, (ax + bx) / 2 * m, bx * m}, {ay * m, (ay + by) / 2 * m, by * m}) != wall)
          seen.insert("drawn through its midpoint, other nodes");
        const int i0 = std::min(ai, bi), i1 = std::max(ai, bi) + (dx == 0), j0 = std::min(aj, bj), j1 = std::max(aj, bj) + (dy == 0);
        for (int64_t n : wall) {
          const int c = (int)(n % nx), r = (int)(n / nx);
          if (c < i0 || c > i1 || r < j0 || r > j1) seen.insert("a node outside the box");
          const int code = QorWallSideCode(n, nx, [&](int64_t k) { return wall.count(k) > 0; });
          if (code == 1 || code == 2 || code == 4 || code == 5 || code == 8 || code == 10)
            seen.insert("a side code the update refuses");
        }
        for (int64_t end : {(int64_t)aj * nx + ai, (int64_t)bj * nx + bi})
          if (!wall.count(end)) seen.insert("an end node missing");
        for (const std::string& kind : seen) fault(kind, name);
      }
  for (const auto& [kind, f] : faults) ADD_FAILURE() << kind << ": " << f.first << " walls, the first " << f.second;
}
