// Expression, FILE and magnetic-wall blocks placed through the block model, as a step places them.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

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
