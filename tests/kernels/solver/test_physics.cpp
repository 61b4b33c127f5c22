// Whole steps on small guides, checked against the grid's own dispersion relation.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "solver_fixture.h"

namespace {

const double kC = 299792458.0;

// A parallel-plate guide 10 mm wide on a 1 mm grid (the box ends one step beyond Y_MAX, at
// 14 mm): metal rows at y = 2 and y = 12 mm, which
// are the end nodes of ports spanning the box (ports stop two steps inside the border).
std::string GuideParm(double freqGHz, double tmaxNs) {
  char text[512];
  std::snprintf(text, sizeof text,
                "LONG_UNIT mm;\nX_MIN 0;\nX_MAX 60;\nY_MIN 0;\nY_MAX 13;\nDELTA 1;\nTIME_UNIT ns;\nTIME 0; %g;\n"
                "FREQ_UNIT GHz;\nFREQ %g;\n",
                tmaxNs, freqGHz);
  return text;
}

const char* const kWalls =
    "BLOCK 1;\nRECT_STAT METAL; 0; 60; 0; 0.4;\nEND_B\n"
    "BLOCK 2;\nRECT_STAT METAL; 0; 60; 0; 0.4;\nEND_B\n";
const char* const kWallLinks = "T 1; 0; 2;\nT 2; 0; 12;\n";

// Phase constant of the guide's mode on the grid, filled with a permittivity addition u (stub
// Y = 4u): cos(beta D) = (Y / 2 + 2) cos(omega dT) - Y / 2 - cos(pi D / W).
double GridBeta(double freq, double delta, double width, double u = 0) {
  double theta = 4.442882938157244 * delta * freq / kC, y = 4 * u;
  return std::acos((y / 2 + 2) * std::cos(theta) - y / 2 - std::cos(M_PI * delta / width)) / delta;
}

double WrapPhase(double a) {
  while (a > M_PI) a -= 2 * M_PI;
  while (a < -M_PI) a += 2 * M_PI;
  return a;
}

TEST(SolverPhysics, MatchedGuidePassesTheWaveWithTheGridPhase) {
  SolverFolder dir;
  const double f = 22e9;
  std::string topo = std::string(kWalls) +
                     "BLOCK 3;\nINPUT_X ; -100; 100; 0; 1e6; 1; 0; 0;\nEND_B\n"
                     "BLOCK 4;\nINPUT_X ; -100; 100; 0; 1e6; 0; 0; 0;\nEND_B\n";
  std::string links = std::string(kWallLinks) + "T 3; 10; 0;\nT 4; 50; 0;\n";
  std::string out = "FILE guide;\nSMATRIX guide; 22; 2; 3;\n";
  std::string task = dir.Write("guide.quz", OneStep(GuideParm(22, 3), topo, links, out));
  CQorKVHRectNode kernel;
  ASSERT_EQ(RunTask(kernel, task), "Error:no");
  SResult s = ReadS(dir.Path("guide.s"));
  ASSERT_TRUE(s.ok);
  ASSERT_EQ(s.n, 2);
  std::complex<double> s11 = s.at(1, 1), s21 = s.at(2, 1);
  EXPECT_LT(std::abs(s11), 0.05);
  EXPECT_NEAR(std::abs(s21), 1.0, 0.02);
  double expected = -GridBeta(f, 1e-3, 10e-3) * 40e-3;
  EXPECT_NEAR(WrapPhase(std::arg(s21) - expected), 0.0, 0.05) << std::arg(s21) << " vs " << WrapPhase(expected);
}

TEST(SolverPhysics, MetalShortReflectsWithTheGridPhase) {
  SolverFolder dir;
  const double f = 22e9;
  const int d = 15;
  std::string topo = std::string(kWalls) +
                     "BLOCK 3;\nINPUT_X ; -100; 100; 0; 1e6; 1; 0; 0;\nEND_B\n"
                     "BLOCK 4;\nRECT_STAT METAL; 0; 0.4; 0; 14;\nEND_B\n";
  std::string links = std::string(kWallLinks) + "T 3; 10; 0;\nT 4; " + std::to_string(10 + d) + "; 0;\n";
  std::string out = "FILE short;\nSMATRIX short; 22; 2; 3;\n";
  std::string task = dir.Write("short.quz", OneStep(GuideParm(22, 3), topo, links, out));
  CQorKVHRectNode kernel;
  ASSERT_EQ(RunTask(kernel, task), "Error:no");
  SResult s = ReadS(dir.Path("short.s"));
  ASSERT_TRUE(s.ok);
  ASSERT_EQ(s.n, 1);
  std::complex<double> s11 = s.at(1, 1);
  EXPECT_NEAR(std::abs(s11), 1.0, 0.02);
  double expected = M_PI - 2 * GridBeta(f, 1e-3, 10e-3) * d * 1e-3;
  EXPECT_NEAR(WrapPhase(std::arg(s11) - expected), 0.0, 0.05) << std::arg(s11) << " vs " << WrapPhase(expected);
}

// The same guide filled with a dielectric (addition 1, eps 2), ports loaded for that medium.
TEST(SolverPhysics, DielectricGuidePassesTheWaveWithItsGridPhase) {
  SolverFolder dir;
  const double f = 22e9;
  std::string topo = std::string(kWalls) +
                     "BLOCK 3;\nINPUT_X ; -100; 100; 0; 1e6; 1; 0; 1;\nEND_B\n"
                     "BLOCK 4;\nINPUT_X ; -100; 100; 0; 1e6; 0; 0; 1;\nEND_B\n"
                     "BLOCK 5;\nRECT_STAT 1; 0; 60; 0; 10;\nEND_B\n";
  std::string links = std::string(kWallLinks) + "T 3; 10; 0;\nT 4; 50; 0;\nT 5; 0; 2;\n";
  std::string out = "FILE diel;\nSMATRIX diel; 22; 2; 3;\n";
  std::string task = dir.Write("diel.quz", OneStep(GuideParm(22, 3), topo, links, out));
  CQorKVHRectNode kernel;
  ASSERT_EQ(RunTask(kernel, task), "Error:no");
  SResult s = ReadS(dir.Path("diel.s"));
  ASSERT_TRUE(s.ok);
  std::complex<double> s11 = s.at(1, 1), s21 = s.at(2, 1);
  EXPECT_LT(std::abs(s11), 0.05);
  EXPECT_NEAR(std::abs(s21), 1.0, 0.02);
  double expected = -GridBeta(f, 1e-3, 10e-3, 1.0) * 40e-3;
  EXPECT_NEAR(WrapPhase(std::arg(s21) - expected), 0.0, 0.05) << std::arg(s21) << " vs " << WrapPhase(expected);
}

// A magnetic wall is an open circuit at its outer nodes: the wave comes back in phase there.
TEST(SolverPhysics, MagneticWallReflectsInPhase) {
  SolverFolder dir;
  const double f = 22e9;
  const int d = 15;
  // The wall comes first in the list, so that the metal rows win where both touch a node.
  std::string topo = "BLOCK 9;\nRECT_STAT MAGNETIC; 0; 10; 0; 13;\nEND_B\n" + std::string(kWalls) +
                     "BLOCK 3;\nINPUT_X ; -100; 100; 0; 1e6; 1; 0; 0;\nEND_B\n";
  std::string links = "T 9; " + std::to_string(10 + d) + "; 0;\n" + std::string(kWallLinks) + "T 3; 10; 0;\n";
  std::string out = "FILE open;\nSMATRIX open; 22; 2; 3;\n";
  std::string task = dir.Write("open.quz", OneStep(GuideParm(22, 3), topo, links, out));
  CQorKVHRectNode kernel;
  ASSERT_EQ(RunTask(kernel, task), "Error:no");
  SResult s = ReadS(dir.Path("open.s"));
  ASSERT_TRUE(s.ok);
  std::complex<double> s11 = s.at(1, 1);
  EXPECT_NEAR(std::abs(s11), 1.0, 0.02);
  double expected = -2 * GridBeta(f, 1e-3, 10e-3) * d * 1e-3;
  EXPECT_NEAR(WrapPhase(std::arg(s11) - expected), 0.0, 0.05) << std::arg(s11) << " vs " << WrapPhase(expected);
}

TEST(SolverPhysics, FrequencyBelowThePortCutoffStopsTheStep) {
  SolverFolder dir;
  std::string topo = std::string(kWalls) + "BLOCK 3;\nINPUT_X ; -100; 100; 0; 1e6; 1; 0; 0;\nEND_B\n";
  std::string links = std::string(kWallLinks) + "T 3; 10; 0;\n";
  std::string task = dir.Write("cut.quz", OneStep(GuideParm(10, 0.1), topo, links, "FILE cut;\n"));
  CQorKVHRectNode kernel;
  EXPECT_EQ(RunTask(kernel, task), "Frequency 1e+10 is below cutoff of port (width 0.01)");
  ASSERT_EQ(kernel.cTiming.list.size(), 1u);
  EXPECT_EQ(kernel.cTiming.list[0].nEndState, 4);
}

}  // namespace
