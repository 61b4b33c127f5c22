// Expression, FILE and magnetic-wall blocks placed through the block model, as a step places them.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "block_list.h"
#include "expr_eval.h"
#include "media_fixture.h"
#include "node_diel.h"
#include "test_folders.h"

namespace {

double Variable(const char* name) { return expr_get_per((char*)name, 1); }

const char* const kMixedBlocks[] = {
    "RECT_STAT 1+0.5*sin(x/3)*exp(-r/40); 1.3; 150.1; 0.2; 95.7;\n",
    "CIRCLE_STAT_N 2+cos(f)*r/50; 10; 70; 0.3; 5.5;\n",
    "POLYGON_STAT_B x*y/1000;\nL 0; 0;\nL 100; 5;\nL 90; 80;\nL 10; 95.5;\n",
    "RECT_STAT_S sqrt(2)+1; 20; 60; 10; 30;\n",
    "RECT_STAT_Y {a=x*2;return(a+y)}; 5; 40; 5; 40;\n",
    "CIRCLE_STAT 3; 0; 30; 1; 6.283185307178;\n",
};

}  // namespace

TEST(ExpressionBlocks, FastPathAndNodeListPathGiveTheSameBitsAndEvaluatorState) {
  ScopedEnv small("QOR_EPS_SMALL", "100");
  ScopedEnv threads("QOR_EPS_THREADS", "4");
  std::vector<double> arrays[2];
  double vars[2][4];
  std::vector<int> memory[2];
  for (int pass = 0; pass < 2; ++pass) {
    ScopedEnv fast("QOR_EPS_FAST", pass == 0 ? nullptr : "0");
    Step s(179, 139, 1);
    int n = 1;
    for (const char* body : kMixedBlocks) s.Add(n++, body, 0.0201, 0.0152);
    ASSERT_EQ(s.Place(&memory[pass]), "Error:no");
    arrays[pass] = s.input;
    for (int i = 0; i < 4; ++i) vars[pass][i] = Variable(&"xyrf"[i]);
  }
  ASSERT_EQ(arrays[0].size(), arrays[1].size());
  EXPECT_EQ(std::memcmp(arrays[0].data(), arrays[1].data(), arrays[0].size() * sizeof(double)), 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(vars[0][i], vars[1][i]) << "xyrf"[i];
  // The fast path keeps no node records.
  EXPECT_EQ(memory[0], std::vector<int>(6, 352));
  EXPECT_GT(memory[1][0], 352 + 88 * 10000);
  // Every word got its block: permittivity, N, Y, sigma and B.
  for (int w = 0; w < 5; ++w) {
    double sum = 0;
    for (size_t i = (size_t)w; i < arrays[0].size(); i += 6) sum += std::fabs(arrays[0][i]);
    EXPECT_GT(sum, 0) << w;
  }
}

TEST(ExpressionBlocks, AStopRequestAndABadExpressionEndTheBlock) {
  ScopedEnv small("QOR_EPS_SMALL", "10");
  for (const char* fast : {"1", "0"}) {
    ScopedEnv env("QOR_EPS_FAST", fast);
    Step s(99, 99, 1);
    s.Add(1, "RECT_STAT 1+x; 0; 90; 0; 90;\n", 0, 0);
    s.run = 0;
    EXPECT_EQ(s.Place(), "User cancel calculated eps array thread in Block 1") << fast;
    Step bad(99, 99, 1);
    bad.Add(2, "CIRCLE_STAT log(x-35); 0; 40; 0; 6;\n", 0.03, 0.03);
    std::string text = bad.Place();
    EXPECT_EQ(text.rfind("In{log(x-35)}", 0), 0u) << fast << ": " << text;
  }
}

TEST(GridFiles, ARectangleSavedAsAGridReadsBackAsTheSameMedia) {
  qortest::TempDir dir;
  std::string folder = dir.path().toStdString();
  const char* bodies[] = {"RECT_STAT_N [grid]1e3*(1+x/40+y*y/900); 2; 41; 3; 30;\n",
                          "RECT_STAT_N [grid]1e3*(1+x/40+y*y/900); 2; 41; 3; 30;\n"};
  // First the writing block alone, on both paths; then a FILE_N block at the same link point.
  std::vector<double> written;
  for (const char* fast : {"1", "0"}) {
    ScopedEnv env("QOR_EPS_FAST", fast);
    Step w(59, 49, 1, folder);
    w.Add(1, bodies[0], 0.004, 0.005);
    ASSERT_EQ(w.Place(), "Error:no");
    ASSERT_TRUE(QFile::exists(QString::fromStdString(folder + "/grid.eps")));
    if (written.empty()) written = w.input;
    EXPECT_EQ(std::memcmp(written.data(), w.input.data(), written.size() * sizeof(double)), 0) << fast;
  }
  Step r(59, 49, 1, folder);
  r.Add(1, "FILE_N grid;\n", 0.004, 0.005);
  ASSERT_EQ(r.Place(), "Error:no");
  for (size_t i = 0; i < written.size(); ++i) EXPECT_NEAR(r.input[i], written[i], 1e-9 * std::fabs(written[i])) << i;

  // A file of permittivity N is no induction; the grid name stays inside the task folder.
  Step b(59, 49, 1, folder);
  b.Add(1, "FILE_B grid;\n", 0.004, 0.005);
  EXPECT_NE(b.Place().find("it holds {RECT_STAT_N }, the block needs {RECT_STAT_B } or {RECT_STAT }"), std::string::npos);
  Step out(59, 49, 1, folder);
  out.Add(1, "FILE ../grid;\n", 0, 0);
  EXPECT_NE(out.Place().find("must be in the task folder"), std::string::npos);
}

TEST(GridFiles, WrittenNamesGetTheEpsExtensionAndStayInTheTaskFolder) {
  qortest::TempDir dir;
  std::string folder = dir.path().toStdString();
  WriteText(folder + "/keep.txt", "precious");
  struct Case {
    const char* name;
    const char* file;     // written file, relative to the folder
    const char* error;    // start of the error text
  } cases[] = {{"keep.txt", "keep.txt.eps", nullptr},
               {"g.EPS", "g.EPS", nullptr},
               {"../up", nullptr, "eps file {../up.eps} for block 1 must be in the task folder"},
               {"/tmp/abs", nullptr, "eps file {/tmp/abs.eps} for block 1 must be in the task folder"},
               {"C:\\x", nullptr, "eps file {C:\\x.eps} for block 1 must be in the task folder"}};
  for (const Case& c : cases) {
    Step w(19, 19, 1, folder);
    w.Add(1, std::string("RECT_STAT [") + c.name + "]2; 0; 5; 0; 5;\n", 0, 0);
    std::string result = w.Place();
    if (c.error) {
      EXPECT_EQ(result.rfind(c.error, 0), 0u) << result;
    } else {
      EXPECT_EQ(result, "Error:no");
      EXPECT_TRUE(QFile::exists(QString::fromStdString(folder + "/" + c.file))) << c.file;
    }
  }
  EXPECT_EQ(ReadAll(folder + "/keep.txt"), "precious");
}

TEST(MagneticWalls, APolylineBecomesWallNodesWithSideCodes) {
  Step s(20, 20, 1);
  // A horizontal wall from the left border to x = 8 mm at y = 5 mm: two rows of nodes.
  s.Add(1, "POLYGON_STAT MAGNETIC;\nL 0; 5;\nL 8; 5;\nL 8; 5;\n", 0, 0);
  CQorKVHNodeDiel model;
  CQorLibError& e = model.SetBlock(s.list.FindBlock(1), s.param, nullptr, nullptr, &s.run, "");
  ASSERT_EQ(e.IsError(), 0) << e.GetErrorMessage();
  int nx = s.param.CalcnX();
  std::map<std::pair<int, int>, int> codes;
  for (int64_t i = 0; i < model.nNumNode; ++i)
    codes[{(int)(model.pNode[i].nNode % nx), (int)(model.pNode[i].nNode / nx)}] = model.pNode[i].nType;
  // Columns 1 to 8 (column 0 is moved in; the wall ends on the column of its free end, as when
  // it is drawn from that end), rows 5 and 6.
  ASSERT_EQ(codes.size(), 2u * 8u);
  EXPECT_EQ((codes[{1, 5}]), 7);  // a corner at the left border continues through it
  EXPECT_EQ((codes[{1, 6}]), 13);
  EXPECT_EQ((codes[{4, 5}]), 1 + 2 + 4);
  EXPECT_EQ((codes[{4, 6}]), 1 + 4 + 8);
  EXPECT_EQ((codes[{8, 5}]), 1 + 2);
  EXPECT_EQ((codes[{8, 6}]), 1 + 8);
  EXPECT_EQ(model.pNode[0].dWeight, 0.0);
}

// Metal and absorber ring sectors walk their arcs from FImin to FImax: the arcs' last points lie
// on FImax and take its nodes, none beyond. Thin sectors of radius 6 mm on a 0.5 mm grid ending
// at 90 or 180 degrees, so that the arcs' ends are the block's leftmost or lowest nodes: a
// metal point takes its nearest node, an absorber point the square of four that reaches one
// step right and up from it. (The arcs' last points lay one angular step beyond FImax: half a
// grid step for metal, which reached the column or row before; a tenth for absorbers, which
// crossed into it from an end 0.55 steps past a node.)
TEST(RingSectors, MetalAndAbsorberArcsEndOnFImax) {
  Step s(60, 30, 0.5);
  const int nx = s.param.CalcnX();
  const struct {
    const char* kind;
    double x0, y0, fi0, fi1;  // mm, degrees
    bool lowestRow;           // the end is the lowest row, else the leftmost column
    int end;                  // the column or row of the end's nodes
  } sectors[] = {
      {"METAL", 30, 15, 0, 90, false, 60},         {"METAL", 30, 15, 90, 180, true, 30},
      {"ABSORBER", 30.275, 15, 0, 90, false, 61},  {"ABSORBER", 30, 15.275, 90, 180, true, 31},
  };
  for (const auto& c : sectors) {
    SCOPED_TRACE(std::string(c.kind) + " to " + std::to_string((int)c.fi1) + " degrees");
    char body[160];
    std::snprintf(body, sizeof body, "CIRCLE_STAT %s; 5.999; 6; %.9f; %.9f;\n", c.kind, c.fi0 * M_PI / 180,
                  c.fi1 * M_PI / 180);
    s.list.DeleteData();
    s.Add(1, body, c.x0 * 0.001, c.y0 * 0.001);
    s.input.assign((size_t)nx * s.param.CalcnY() * 6, 0.0);
    CQorKVHNodeDiel model;
    CQorLibError& e = model.SetBlock(s.list.FindBlock(1), s.param, nullptr, s.input.data(), &s.run, "");
    ASSERT_EQ(e.IsError(), 0) << e.GetErrorMessage();
    ASSERT_GT(model.nNumNode, 0);
    int lowest = 1 << 30;
    for (int64_t i = 0; i < model.nNumNode; ++i)
      lowest = std::min(lowest, (int)(c.lowestRow ? model.pNode[i].nNode / nx : model.pNode[i].nNode % nx));
    EXPECT_EQ(lowest, c.end);
  }
}

// A ring sector of every kind places the nodes of its outline: its nodes and those of the same
// annulus drawn as a closed polygon of that kind (out along FImin, round the outer arc, in along
// FImax, a vertex every 2 degrees) differ by no more than the arc's staircase: every node of
// either lies within one node of the other, and away from the arcs (more than 2.5 steps) the
// radial sides take the same nodes. Rings, pies and rings one step thin, spans from 3 to 350
// degrees starting in every quadrant and across 0, 90, 180 and 270 degrees (a sector across 0
// is written as two, one ending on 2 pi, each held against its own outline), centres on a node
// and between nodes, on a 0.5 mm grid. An absorber's band has no node where its squares meet
// only at a corner.
TEST(RingSectors, EverySectorPlacesTheNodesOfItsOutline) {
  Step s(60, 40, 0.5);
  const int64_t nx = s.param.CalcnX();
  auto place = [&](const std::string& body, double x0, double y0) {
    std::set<int64_t> nodes;
    s.list.DeleteData();
    s.Add(1, body, x0 * 0.001, y0 * 0.001);
    s.input.assign((size_t)nx * s.param.CalcnY() * 6, 0.0);
    CQorKVHNodeDiel model;
    CQorLibError& e = model.SetBlock(s.list.FindBlock(1), s.param, nullptr, s.input.data(), &s.run, "");
    EXPECT_EQ(e.IsError(), 0) << e.GetErrorMessage();
    for (int64_t i = 0; i < model.nNumNode; ++i) nodes.insert(model.pNode[i].nNode);
    return nodes;
  };
  auto show = [&](const std::vector<int64_t>& nodes) {
    std::string text;
    for (size_t k = 0; k < nodes.size() && k < 6; ++k)
      text += " (" + std::to_string(nodes[k] % nx) + ", " + std::to_string(nodes[k] / nx) + ")";
    return text + (nodes.size() > 6 ? " ..." : "");
  };
  const struct {
    double rmin, rmax;
  } shapes[] = {{3, 6}, {2, 7}, {0, 5}, {4.5, 5}};
  const double spans[] = {3, 10, 37, 90, 200, 350};
  const double starts[] = {0, 10, 85, 100, 175, 200, 265, 280, 330};
  int failed = 0;
  for (const char* kind : {"MAGNETIC", "METAL", "ABSORBER"})
    for (const auto& sh : shapes)
      for (double span : spans)
        for (double start : starts)
          for (const auto& [x0, y0] : std::vector<std::pair<double, double>>{{30, 20}, {30.27, 19.88}}) {
            std::vector<std::pair<double, double>> pieces{{start, start + span}};
            if (start + span > 360) pieces = {{start, 360}, {0, start + span - 360}};
            for (const auto& [fi0, fi1] : pieces) {
              if (failed >= 12) return;
              char sector[160];
              std::snprintf(sector, sizeof sector, "CIRCLE_STAT %s; %g; %g; %.12f; %.12f;\n", kind, sh.rmin, sh.rmax,
                            fi0 * M_PI / 180, fi1 * M_PI / 180);
              std::string outline = std::string("POLYGON_STAT ") + kind + ";\n";
              auto vertex = [&](double r, double fi) {
                char line[96];
                std::snprintf(line, sizeof line, "L %.9f; %.9f;\n", r * std::cos(fi * M_PI / 180), r * std::sin(fi * M_PI / 180));
                outline += line;
              };
              const int steps = std::max(1, (int)std::ceil((fi1 - fi0) / 2));
              for (int k = 0; k <= steps; ++k) vertex(sh.rmax, fi0 + (fi1 - fi0) * k / steps);
              for (int k = steps; k >= 0; --k) vertex(sh.rmin, fi0 + (fi1 - fi0) * k / steps);
              vertex(sh.rmax, fi0);
              const std::set<int64_t> drawn = place(sector, x0, y0), polygon = place(outline, x0, y0);
              // Within the arc's staircase: two and a half steps of either arc, whose squares
              // reach one step right and up from points rounded to their nodes.
              auto nearArc = [&](int64_t n) {
                const double px = (double)(n % nx) * 0.5 - x0, py = (double)(n / nx) * 0.5 - y0;
                double fi = std::atan2(py, px) * 180 / M_PI;
                if (fi < fi0) fi += 360;
                double d = 1e9;
                for (double r : {sh.rmin, sh.rmax}) {
                  if (fi <= fi1) d = std::min(d, std::fabs(std::hypot(px, py) - r));
                  for (double end : {fi0, fi1})
                    d = std::min(d, std::hypot(px - r * std::cos(end * M_PI / 180), py - r * std::sin(end * M_PI / 180)));
                }
                return d <= 1.25;
              };
              // Nodes of a with no node of b within one node, or, away from the arcs, not in b.
              auto apart = [&](const std::set<int64_t>& a, const std::set<int64_t>& b) {
                std::vector<int64_t> out;
                for (int64_t n : a) {
                  bool near = b.count(n) > 0;
                  for (int64_t dy = -nx; dy <= nx && !near && nearArc(n); dy += nx)
                    for (int64_t dx = -1; dx <= 1 && !near; ++dx) near = b.count(n + dy + dx) > 0;
                  if (!near) out.push_back(n);
                }
                return out;
              };
              const std::vector<int64_t> extra = apart(drawn, polygon), missing = apart(polygon, drawn);
              // An absorber band steps as its outline's staircase does: no node has all four
              // neighbours in the band yet lacks two opposite diagonal ones, where two squares
              // meet only at a corner. Its side code tells one inner corner; the update then
              // absorbs there unlike the outline, which never pinches so.
              std::vector<int64_t> pinched;
              if (std::strcmp(kind, "ABSORBER") == 0)
                for (int64_t n : drawn) {
                  auto in = [&](int64_t d) { return drawn.count(n + d) > 0; };
                  if (in(1) && in(-1) && in(nx) && in(-nx) &&
                      ((!in(nx - 1) && !in(1 - nx)) || (!in(nx + 1) && !in(-nx - 1))))
                    pinched.push_back(n);
                }
              if (!pinched.empty()) {
                ++failed;
                ADD_FAILURE() << kind << " r " << sh.rmin << "..." << sh.rmax << ", " << fi0 << " to " << fi1
                              << " degrees, centre (" << x0 << ", " << y0 << "): " << pinched.size()
                              << " nodes where the band's squares meet only at a corner" << show(pinched);
              }
              if (!extra.empty() || !missing.empty()) {
                ++failed;
                ADD_FAILURE() << kind << " r " << sh.rmin << "..." << sh.rmax << ", " << fi0 << " to " << fi1
                              << " degrees, centre (" << x0 << ", " << y0 << "): " << extra.size()
                              << " nodes off the outline" << show(extra) << "; " << missing.size()
                              << " of the outline's nodes not placed" << show(missing);
              }
            }
          }
}
