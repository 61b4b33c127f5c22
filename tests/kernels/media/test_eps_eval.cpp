// Evaluation of expression blocks into the input array: expression kinds, worker count, and the
// rows job on one thread or several.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "block_list.h"
#include "eps_eval.h"
#include "expr_eval.h"
#include "media_fixture.h"

namespace {

// One placed block of a one-block list.
struct Block {
  // The block list that parses and places the one block; `entry` is filled from it only after both
  // Add and SetLink have run.
  CQorKVH_BlockList list;
  CQorKVH_BlockList* entry = nullptr;
  Block(CQorKVH_IndanParam& p, const std::string& body, double x0, double y0) {
    CQorLibError e;
    // Prefixing "BLOCK 1;\n" gives the body the number 1, which SetLink and FindBlock then use.
    CString text = ("BLOCK 1;\n" + body).c_str();
    list.Add(text, e, &p);
    list.SetLink(1, x0, y0, e);
    // Add and SetLink share one error object, so a failure in either shows up in this single
    // check.
    EXPECT_EQ(e.IsError(), 0) << e.GetErrorMessage();
    entry = list.FindBlock(1);
  }
};

// Runs the rows job of a block with `threads` workers into a fresh input array.
std::vector<double> RunJob(CQorKVH_IndanParam& p, Block& b, int shape, unsigned threads, int64_t* count = nullptr) {
  // Six doubles per grid node; the job writes only slot 1 of each node, which the tests read back.
  std::vector<double> input((size_t)p.CalcnX() * p.CalcnY() * 6, 0.0);
  sEpsFastJob job;
  CQorEpsFastBox box;
  EXPECT_TRUE(EpsFastPrepare(job, box, b.entry, p, shape));
  // The expression is copied into a local string because job.szExpr keeps only a raw pointer; the
  // string lives until the workers have finished.
  std::string expr = b.entry->GetcsEpsExpr().GetString();
  job.szExpr = expr.c_str();
  job.pInput = input.data();
  job.nWord = 1;
  job.nKind = EpsFastExprKind(job.szExpr);
  // Kind 0 is a constant expression, so it is evaluated once here at (0, 0) into dConst rather
  // than at every node.
  if (job.nKind == 0) {
    std::vector<char> buffer(kEpsExprBuffer);
    EXPECT_EQ(QorEpsEvalAt(job.szExpr, 0, 0, p, buffer.data(), &job.dConst), 0);
  }
  EpsFastRunThreads(&job, threads, nullptr, nullptr);
  // The counters are read right after the call, so the workers must be done by the time it
  // returns.
  EXPECT_EQ(job.nFailed.load(), 0);
  if (count) *count = job.nCount.load();
  return input;
}

}  // namespace

TEST(EpsExprKind, ClassifiesConstantsPositionsAndStatements) {
  struct Case {
    const char* expr;
    int kind;
  } cases[] = {
      {"2.5", 0},          {"sqrt(2)+1", 0},    {"exp(-x)", 1},         {"1+y*y", 1},      {"r", 1},
      {"f/2", 1},          {"abs(a)+b", 0},     {"atan(x)", 1},         {"log10(3)", 0},  {"a=1;return(a)", 2},
      {"if(x==1)", 2},     {"cosh(2)*tanh(1)", 0}, {"X+Y", 0},
  };
  // Kind 0 uses none of x, y, r, f (other names such as a, b or the upper-case X, Y count as
  // constants), kind 1 uses at least one of them, and kind 2 holds a statement such as `;` or
  // `if`.
  for (const Case& c : cases) EXPECT_EQ(EpsFastExprKind(c.expr), c.kind) << c.expr;
}

TEST(EpsFastSwitches, ThreadCountSmallBlocksAndTheOffSwitch) {
  unsigned h = std::thread::hardware_concurrency();
  // One core is kept free per eight, rounded up: 8 cores give 8 - 1 = 7 workers, 16 give 14, and a
  // single core gives 1.
  unsigned byHardware = h > 1 ? h - (h + 7) / 8 : 1;
  struct Case {
    const char* value;
    unsigned threads;
  } cases[] = {{nullptr, byHardware}, {"1", 1}, {"3", 3}, {"100", 64}, {"200", 64},
               {"0", byHardware},    {"-4", byHardware}, {"abc", byHardware}};
  // Values above 64 are capped at 64; zero, negative and non-numeric values fall back to the
  // hardware count.
  for (const Case& c : cases) {
    ScopedEnv env("QOR_EPS_THREADS", c.value);
    EXPECT_EQ(EpsFastThreads(), c.threads) << (c.value ? c.value : "(unset)");
  }
  {
    ScopedEnv env("QOR_EPS_SMALL", nullptr);
    EXPECT_EQ(EpsFastSmall(), 1000.0);
  }
  {
    ScopedEnv env("QOR_EPS_SMALL", "2.5e3");
    EXPECT_EQ(EpsFastSmall(), 2500.0);
  }
  // "0", "00" and "0ff" turn the fast path off, while "1" and "no" leave it on.
  for (const char* v : {"0", "0ff", "00"}) {
    ScopedEnv env("QOR_EPS_FAST", v);
    EXPECT_FALSE(EpsFastEnabled()) << v;
  }
  for (const char* v : {"1", "", "no"}) {
    ScopedEnv env("QOR_EPS_FAST", v);
    EXPECT_TRUE(EpsFastEnabled()) << v;
  }
}

TEST(EpsFastJob, ARectangleOfThreeByThreeWeighsCornersEdgesAndCentre) {
  CQorKVH_IndanParam p;
  MakeGrid(p, 10, 10, 1);
  // A link point of (3 mm, 4 mm) on a 1 mm grid places the 2 x 2 rectangle on columns 3..5 and
  // rows 4..6, nine nodes in all.
  Block b(p, "RECT_STAT_N 4; 0; 2; 0; 2;\n", 0.003, 0.004);
  int64_t count = 0;
  std::vector<double> in = RunJob(p, b, 0, 1, &count);
  EXPECT_EQ(count, 9);
  int nx = p.CalcnX();
  auto at = [&](int c, int r) { return in[(size_t)(r * nx + c) * 6 + 1]; };
  // The constant 4 is scaled by each node's share of cells: a corner gets 4 x 0.25 = 1, an edge
  // node 4 x 0.5 = 2 and the centre 4 x 1 = 4.
  EXPECT_EQ(at(3, 4), 1.0);
  EXPECT_EQ(at(4, 4), 2.0);
  EXPECT_EQ(at(4, 5), 4.0);
  EXPECT_EQ(at(5, 6), 1.0);
  // Column 6 lies just past the rectangle's right side, so it gets nothing.
  EXPECT_EQ(at(6, 6), 0.0);
  double sum = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    if (i % 6 == 1)
      sum += in[i];
    else
      EXPECT_EQ(in[i], 0.0);
  }
  EXPECT_EQ(sum, 4.0 * 4);  // the weights of a block add up to its area in cells
}

TEST(EpsFastJob, ThreadsGiveTheSameBitsAsOneThreadAndAsNodeByNodeEvaluation) {
  CQorKVH_IndanParam p;
  MakeGrid(p, 239, 199, 1);
  struct Case {
    const char* body;
    int shape;
  } cases[] = {
      {"RECT_STAT_N 1+0.5*sin(x)*exp(-r/40)+y/7; 1.3; 230.1; 0.2; 195.7;\n", 0},
      {"CIRCLE_STAT_N 2+cos(f)*r/50; 10; 90; 0.3; 5.5;\n", 1},
      {"POLYGON_STAT_N x*y/1000;\nL 0; 0;\nL 100; 5;\nL 90; 80;\nL 10; 95.5;\n", 2},
      {"CIRCLE_STAT_N 3.5; 0; 60; 0; 6.283185307178;\n", 1},
  };
  for (const Case& c : cases) {
    Block b(p, c.body, 0.1203, 0.1001);
    // The rectangle's link is reset to zero, so its positions are absolute; the other shapes keep
    // the link point, which the reference below adds for them alone.
    if (c.shape == 0) b.list.SetX0(0), b.list.SetY0(0);
    int64_t n1 = 0, n4 = 0;
    std::vector<double> one = RunJob(p, b, c.shape, 1, &n1);
    std::vector<double> many = RunJob(p, b, c.shape, 5, &n4);
    // Every node of the block once, on one thread or five: no row is done twice.
    EXPECT_GT(n1, 1000) << c.body;
    EXPECT_LE(n1, (int64_t)p.CalcnX() * p.CalcnY()) << c.body;
    EXPECT_EQ(n1, n4);
    // Equal bits, not merely close values: each node must be summed in the same order whatever the
    // thread count.
    ASSERT_EQ(std::memcmp(one.data(), many.data(), one.size() * sizeof(double)), 0) << c.body;

    // Node by node, as the one-thread path over a node list adds the values.
    sEpsFastJob job;
    CQorEpsFastBox box;
    ASSERT_TRUE(EpsFastPrepare(job, box, b.entry, p, c.shape));
    std::vector<double> ref(one.size(), 0.0);
    std::vector<char> buffer(kEpsExprBuffer);
    std::string expr = b.entry->GetcsEpsExpr().GetString();
    for (int k = 0; k < job.nX; ++k)
      for (int m = 0; m < job.nY; ++m) {
        double w, v = 0;
        // EpsFastNode skips nodes outside the shape and gives the cell weight w of those inside.
        if (!EpsFastNode(&job, k, m, &w)) continue;
        int64_t n = p.CalcnNodeGlobal(c.shape == 0 ? job.pPosX[k] : b.entry->GetX0() + job.pPosX[k],
                                      c.shape == 0 ? job.pPosY[m] : b.entry->GetY0() + job.pPosY[m]);
        // The expression sees coordinates relative to the block's link point.
        ASSERT_EQ(QorEpsEvalAt(expr.c_str(), p.CalcX(n) - b.entry->GetX0(), p.CalcY(n) - b.entry->GetY0(), p,
                               buffer.data(), &v),
                  0);
        ref[(size_t)n * 6 + 1] = v * w + ref[(size_t)n * 6 + 1];
      }
    EXPECT_EQ(std::memcmp(one.data(), ref.data(), one.size() * sizeof(double)), 0) << c.body;
  }
}

TEST(EpsFastJob, DeclinesWhenTwoColumnsShareANodeOrNothingIsInside) {
  CQorKVH_IndanParam p;
  MakeGrid(p, 10, 10, 1);
  sEpsFastJob job;
  CQorEpsFastBox box;
  int k0, m0, k1, m1;
  {
    // A sector from -0.5 to 0.5 rad: FImin is turned into [0, 2pi) and passes FImax.
    Block b(p, "CIRCLE_STAT 1; 0; 4; 0; 0.5;\n", 0.005, 0.005);
    b.entry->SetYmin(-0.5);  // the task reader refuses this; the fast path stays safe with it
    ASSERT_TRUE(EpsFastPrepare(job, box, b.entry, p, 1));
    // FImin of -0.5 is wrapped to 2π - 0.5 ≈ 5.78, which now lies above FImax of 0.5.
    EXPECT_GT(job.dFiMin, 5.7);
    // With FImin past FImax no column holds a member node, so the job finds no first or last one.
    EXPECT_FALSE(EpsFastFirstLast(job, k0, m0, k1, m1));
  }
  {
    Block b(p, "CIRCLE_STAT 1; 0; 4; 0; 3;\n", 0.005, 0.005);
    ASSERT_TRUE(EpsFastPrepare(job, box, b.entry, p, 1));
    ASSERT_TRUE(EpsFastFirstLast(job, k0, m0, k1, m1));
    EXPECT_EQ(k0, 1);  // the leftmost member column holds the point at angle pi - 0.14 at most
    EXPECT_EQ(k1, job.nX - 1);
  }
  {
    // Outside the box in x: the clipped box is empty.
    Block b(p, "RECT_STAT 1; 20; 30; 0; 2;\n", 0, 0);
    // A rectangle from 20 to 30 mm lies wholly beyond the 10 mm grid.
    EXPECT_FALSE(EpsFastPrepare(job, box, b.entry, p, 0));
  }
}

TEST(EpsFastJob, AFailedEvaluationAndAStopRequestEndTheWorkers) {
  CQorKVH_IndanParam p;
  MakeGrid(p, 99, 99, 1);
  // The expression divides by zero in column 50, inside the block.
  Block b(p, "RECT_STAT 1/(x-50); 0; 99; 0; 99;\n", 0, 0);
  for (unsigned threads : {1u, 4u}) {
    std::vector<double> input((size_t)100 * 100 * 6, 0.0);
    sEpsFastJob job;
    CQorEpsFastBox box;
    ASSERT_TRUE(EpsFastPrepare(job, box, b.entry, p, 0));
    job.szExpr = "1/(x-50)";
    job.nKind = 1;
    job.pInput = input.data();
    EpsFastRunThreads(&job, threads, nullptr, nullptr);
    // Exactly one failure is recorded even with four workers, and the remaining nodes are left
    // undone.
    EXPECT_EQ(job.nFailed.load(), 1);
    EXPECT_LT(job.nCount.load(), 100 * 100);

    // A run flag of 0 asks the workers to stop before they start, so no node is counted.
    std::atomic<int> run{0};
    sEpsFastJob stop;
    ASSERT_TRUE(EpsFastPrepare(stop, box, b.entry, p, 0));
    stop.szExpr = "1";
    stop.pInput = input.data();
    stop.pRunFlag = &run;
    EpsFastRunThreads(&stop, threads, nullptr, nullptr);
    EXPECT_EQ(stop.nCancelled.load(), 1);
    EXPECT_EQ(stop.nCount.load(), 0);
  }
}
