// The H node grid: node coefficients from the permittivity addition, the refusals of a step's
// set-up, and the processor pass of two time steps.
#include <gtest/gtest.h>

#include <cmath>

#include "hkernel_fixture.h"
#include "status_panes.h"

namespace {

// A dielectric rectangle 0..4 x 0..4 mm linked at (8, 3): node (10, 5) lies inside it.
std::string Dielectric(const std::string& addition, const char* freq = "10") {
  return OneStep(SmallParm(freq), "BLOCK 1;\nRECT_STAT " + addition + "; 0; 4; 0; 4;\nEND_B\n", "T 1; 8; 3;\n",
                 "FILE d;\n");
}

TEST(HGrid, PermittivityAdditionBecomesTheStubAdmittance) {
  struct Case {
    const char* addition;
    double y, g;
  };
  const double k = 2 * 3.141592653589 * 1e9 * 1e-3 / 299792458;
  const Case cases[] = {
      {"4", 16.016, 0.09992006394884094},  {"3.999", 15.984, 0.10008006405124098},
      {"4.005", 16.02, 2 / 20.02},          {"1", 4, 0.25},
      {"0", 0, 0.5},
  };
  for (const Case& c : cases) {
    SolverFolder dir;
    CQorKVHRectNode kernel;
    ASSERT_EQ(Prepare(kernel, dir.Write("d.quz", Dielectric(c.addition))), "Error:no") << c.addition;
    EXPECT_DOUBLE_EQ(CoefY(kernel, 10, 5), c.y) << c.addition;
    EXPECT_DOUBLE_EQ(CoefG(kernel, 10, 5), c.g) << c.addition;
    EXPECT_EQ(CoefY(kernel, 2, 8), 0.0);  // outside the block: vacuum
    EXPECT_EQ(CoefG(kernel, 2, 8), 0.5);
  }
  // A negative addition (a plasma below its frequency) scales with (k Delta)^2 / 2.
  SolverFolder dir;
  CQorKVHRectNode kernel;
  ASSERT_EQ(Prepare(kernel, dir.Write("d.quz", Dielectric("-1", "1"))), "Error:no");
  EXPECT_NEAR(CoefY(kernel, 10, 5), -k * k / 2, 1e-15);
  EXPECT_DOUBLE_EQ(CoefG(kernel, 10, 5), 2 / (k * k / 2 + 4));
}

TEST(HGrid, TwoDielectricsOnOneNodeAddUp) {
  SolverFolder dir;
  CQorKVHRectNode kernel;
  std::string task = OneStep(SmallParm(),
                             "BLOCK 1;\nRECT_STAT 1; 0; 4; 0; 4;\nEND_B\nBLOCK 2;\nRECT_STAT 0.5; 0; 4; 0; 4;\nEND_B\n",
                             "T 1; 8; 3;\nT 2; 9; 4;\n", "FILE d;\n");
  ASSERT_EQ(Prepare(kernel, dir.Write("d.quz", task)), "Error:no");
  EXPECT_DOUBLE_EQ(CoefY(kernel, 10, 5), 6.0);
}

TEST(HGrid, StepSetUpRefusals) {
  struct Case {
    std::string task, message;
  };
  const Case cases[] = {
      // FREQ 0 would make every load 0/0.
      {Dielectric("1", "0"), "Error : Section #PARM Freq(0) <= 0"},
      // The plasma kinds belong to the X-mode kernel.
      {OneStep(SmallParm(), "BLOCK 1;\nRECT_STAT_Y 0.1; 0; 4; 0; 4;\nEND_B\n", "T 1; 8; 3;\n", "FILE d;\n"),
       "Unknow type block 1 or for Block type RECT_STAT_Y  the non-authorized link 0.1"},
      {OneStep(SmallParm(), "BLOCK 1;\nFILE_N n;\nEND_B\n", "T 1; 8; 3;\n", "FILE d;\n"),
       "Unknow type block 1 or for Block type FILE_N  the non-authorized link DIR/n.eps"},
  };
  for (const Case& c : cases) {
    SolverFolder dir;
    CQorKVHRectNode kernel;
    std::string message = c.message;
    if (message.find("DIR") != std::string::npos) message.replace(message.find("DIR"), 3, dir.Path("").substr(0, dir.Path("").size() - 1));
    EXPECT_EQ(Prepare(kernel, dir.Write("d.quz", c.task)), message);
    EXPECT_EQ(kernel.pdNode, nullptr);  // a failed set-up leaves no half-built grid
  }
}

TEST(HGrid, PassAdvancesTwoTimeStepsAndKeepsTheBorderAtZero) {
  SolverFolder dir;
  CQorKVHRectNode kernel;
  std::string task = OneStep(SmallParm(), "BLOCK 1;\nINPUT_X MAGNETIC; -100; 100; 0; 1e6; 1; 0; 0;\nEND_B\n",
                             "T 1; 5; 0;\n", "FILE d;\n");
  ASSERT_EQ(Prepare(kernel, dir.Write("d.quz", task)), "Error:no");
  EXPECT_STREQ(kernel.cTiming.csTitle, "Lamvex_H (qor_kvh.exe)");
  const double dT = kernel.dT;
  kernel.RunKernel1T();
  ASSERT_EQ(std::string(kernel.GetErrorMessage()), "Error:no");
  EXPECT_EQ(kernel.nT, 2);
  EXPECT_DOUBLE_EQ(kernel.dTcurrent, 2 * dT);
  for (int i = 0; i < 20; ++i) kernel.RunKernel1T();
  double inside = 0;
  for (int y = 0; y < kernel.nY; ++y)
    for (int x = 0; x < kernel.nX; ++x) {
      const double* v = kernel.pdNode + 2 * ((int64_t)y * kernel.nX + x);
      if (x == 0 || y == 0 || x == kernel.nX - 1 || y == kernel.nY - 1) {
        EXPECT_EQ(v[0], 0.0);
        EXPECT_EQ(v[1], 0.0);
      } else {
        inside += std::fabs(v[0]);
      }
    }
  EXPECT_GT(inside, 0.0);
  // Each time step of the pass wrote its row of the port-signal file.
  kernel.RunStep();
  std::string t = SolverFolder::Read(dir.Path("d.t"));
  size_t rows = 0;
  for (size_t p = t.find("\r\n "); p != std::string::npos; p = t.find("\r\n ", p + 1)) ++rows;
  EXPECT_EQ((int)rows, kernel.nT);
}

TEST(HGrid, PortOfTwoNodesFailsAtItsFirstExcitation) {
  SolverFolder dir;
  CQorKVHRectNode kernel;
  std::string task = OneStep(SmallParm(), "BLOCK 1;\nINPUT_X MAGNETIC; 0; 1; 0; 1e6; 1; 0; 0;\nEND_B\n",
                             "T 1; 5; 4;\n", "FILE d;\n");
  EXPECT_EQ(RunTask(kernel, dir.Write("d.quz", task)), "Port block 1 has 2 nodes, need at least 3");
}

}  // namespace

namespace {

// Clears the kernel's run flag when a given status text appears: a user's stop at that point.
class StopAt : public QuietHost {
 public:
  StopAt(CQorKVHRectNode& k, const char* text) : m_k(k), m_text(text) {}
  void hostSetStatusText(int, const char* text) override {
    if (m_text == text) m_k.bRun = 0;
  }

 private:
  CQorKVHRectNode& m_k;
  std::string m_text;
};

TEST(HGrid, StopDuringTheSetUpBuildsItAgainOnTheNextRun) {
  SolverFolder dir;
  CQorKVHRectNode kernel;
  kernel.ReadData(dir.Write("d.quz", OneStep(SmallParm(), "BLOCK 1;\nRECT_STAT 1; 0; 4; 0; 4;\nEND_B\n",
                                              "T 1; 8; 3;\n", "FILE d;\n")).c_str(), 1);
  ASSERT_FALSE(kernel.IsError());
  StopAt stop(kernel, "nBlock:(1);");
  QorSetStatusPaneHost(&stop);
  kernel.bRun = 1;
  kernel.InitKernel();
  QorSetStatusPaneHost(nullptr);
  EXPECT_FALSE(kernel.IsError());
  EXPECT_EQ(kernel.pdNode, nullptr);  // nothing half built is kept
  kernel.bRun = 1;
  kernel.InitKernel();
  ASSERT_NE(kernel.pdCoef, nullptr);
  EXPECT_DOUBLE_EQ(CoefY(kernel, 10, 5), 4.0);
}

}  // namespace
